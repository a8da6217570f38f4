#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "media/rtc/candidate.h"
#include "media/rtc/sdp/sdp_block.h"

namespace rtc {

// A session description (RFC 8866) as JSEP (RFC 8829) uses it: the session
// part and the media sections in order. Every line read is kept, so a text
// written back holds all the lines of the text read; the accessors below read
// and change the ones the layer needs.
class Description {
public:
    enum class Type { Unspec, Offer, Answer, Pranswer, Rollback };
    // The DTLS role of a=setup (RFC 8842).
    enum class Role { ActPass, Passive, Active };
    enum class Direction { Unknown, SendOnly, RecvOnly, SendRecv, Inactive };

    // a=fingerprint: a hash function name ("sha-256") and the colon-separated
    // upper-case hex digest.
    struct Fingerprint {
        std::string algorithm;
        std::string value;
    };

    class Media;
    class Audio;
    class Video;

    // Reads an SDP text (CR LF or LF line ends). Throws std::invalid_argument
    // when it cannot be read: it does not begin with a v= line, a line is not
    // "x=...", or an m= line lacks its port or protocol.
    explicit Description(const std::string& sdp, Type type = Type::Unspec);
    // A new local description with its session lines and no media yet.
    explicit Description(Type type);

    Type type() const { return mType; }
    void hintType(Type type) { mType = type; }
    // "offer", "answer", "pranswer", "rollback" or "unspec".
    std::string typeString() const;

    // The text with every line ended by `eol`.
    std::string generateSdp(const std::string& eol = "\r\n") const;
    operator std::string() const { return generateSdp(); }

    // The session part's lines (v=, o=, s=, t=, session attributes).
    impl::SdpBlock& session() { return mSession; }
    const impl::SdpBlock& session() const { return mSession; }

    size_t mediaCount() const { return mMedia.size(); }
    // Throws std::out_of_range past the last section.
    Media& media(size_t index);
    const Media& media(size_t index) const;
    // The section with this mid; null when there is none.
    Media* findMedia(const std::string& mid);
    const Media* findMedia(const std::string& mid) const;
    void addMedia(Media media);

    // Transport attributes of the bundled transport: the session's when it
    // has them, otherwise those of the first section that is not rejected
    // and has them.
    std::optional<std::string> iceUfrag() const;
    std::optional<std::string> icePwd() const;
    std::optional<Fingerprint> fingerprint() const;
    std::optional<Role> role() const;
    // Write the attribute into every section and drop it from the session
    // part. setIceAttributes also announces trickle ICE.
    void setIceAttributes(const std::string& ufrag, const std::string& pwd);
    void setFingerprint(const Fingerprint& fingerprint);
    void setRole(Role role);

    // The mids of the a=group:BUNDLE line, in order; empty without one.
    std::vector<std::string> bundleMids() const;
    // Replaces the BUNDLE group; an empty list removes it.
    void setBundleMids(const std::vector<std::string>& mids);

    // Every candidate of every section, with that section's mid; lines that
    // are not valid candidates are left out.
    std::vector<Candidate> candidates() const;
    // Adds the candidate to the section of its mid, or to the first section
    // when no section has that mid.
    void addCandidate(const Candidate& candidate);
    // Marks the end of the candidates (a=end-of-candidates) in every section
    // that is not rejected.
    void endCandidates();
    bool candidatesEnded() const;

private:
    std::optional<std::string> transportAttribute(const char* name) const;
    void setTransportAttribute(const char* name, const std::string& value);

    Type mType;
    impl::SdpBlock mSession;
    std::vector<Media> mMedia;
};

// One media section: its m= line (kind, port, protocol, formats) and the
// lines below it.
class Description::Media : public impl::SdpBlock {
public:
    // An a=rtpmap line of one payload type with its a=fmtp and a=rtcp-fb values.
    struct RtpMap {
        int payloadType = 0;
        std::string format;
        int clockRate = 0;
        std::string encodingParameters;
        std::vector<std::string> fmtps;
        std::vector<std::string> rtcpFbs;
    };

    // From an m= line ("m=" optional). Throws std::invalid_argument when it
    // has no kind, port and protocol, or the port is not a number.
    explicit Media(const std::string& mline);
    // A new section of the kind ("audio", "video") for DTLS-SRTP with
    // rtcp-mux, no formats yet, in the given direction.
    Media(const std::string& type, const std::string& mid, Direction direction);

    // "audio", "video", "application", ...
    std::string type() const { return mType; }
    std::string protocol() const { return mProtocol; }
    std::string mid() const;
    // The direction attribute; Unknown when the section has none.
    Direction direction() const;
    void setDirection(Direction direction);
    // Port 0 without a=bundle-only: the section is rejected or stopped.
    bool isRejected() const;
    // Sets the port to 0.
    void reject();

    // The m= line's formats that are numbers, in order.
    std::vector<int> payloadTypes() const;
    std::optional<RtpMap> rtpMap(int payloadType) const;
    // Appends the payload type to the m= line and writes its a=rtpmap,
    // a=fmtp and a=rtcp-fb lines.
    void addRtpMap(const RtpMap& map);

    // The SSRCs of the a=ssrc lines, each once, in order.
    std::vector<uint32_t> ssrcs() const;
    // Adds a=ssrc lines for the SSRC (cname, and msid when a stream id is
    // given) and, with a stream id, the section's a=msid line.
    void addSSRC(uint32_t ssrc, std::optional<std::string> cname,
                 std::optional<std::string> msid = std::nullopt,
                 std::optional<std::string> trackId = std::nullopt);

    // The m= line and the section's lines, each ended by `eol`.
    std::string generateSdp(const std::string& eol = "\r\n") const;

private:
    std::string mType;
    std::string mPort;
    std::string mProtocol;
    std::vector<std::string> mFormats;
};

class Description::Audio : public Description::Media {
public:
    explicit Audio(std::string mid = "audio", Direction direction = Direction::SendOnly);
    // Opus (RFC 7587): opus/48000/2, with `profile` as its a=fmtp when given.
    void addOpusCodec(int payloadType, std::optional<std::string> profile = std::nullopt);
};

class Description::Video : public Description::Media {
public:
    explicit Video(std::string mid = "video", Direction direction = Direction::SendOnly);
    // VP8 (RFC 7741): VP8/90000 with NACK, PLI and FIR feedback, with
    // `profile` as its a=fmtp when given.
    void addVP8Codec(int payloadType, std::optional<std::string> profile = std::nullopt);
};

}  // namespace rtc
