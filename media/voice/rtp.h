// The receive path's view of a voice packet: the RTP header read far enough
// to find the payload, and the key that tells speakers apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace voice {

// Reads a received voice packet with the one RTP header reader
// (rtc::impl::parseRtpHeader): its sequence number, SSRC and Opus payload.
// False for what that reader refuses and for an empty payload, which holds no
// voice frame; the outputs are then unspecified.
bool readVoicePacket(const std::uint8_t* data, std::size_t length, std::uint16_t& seq, std::uint32_t& ssrc,
                     const std::uint8_t*& payload, std::size_t& payloadLength);

// The playback key of a voice stream: at most the first 16 characters of the
// m-section's mid, "/", and the SSRC in 8 lower-case hexadecimal digits.
std::string speakerKey(const std::string& mid, std::uint32_t ssrc);

}  // namespace voice
