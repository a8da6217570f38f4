// Reads arbitrary bytes as the text of a room's vote message, the way a
// room user can send it: as a question or result packet to the room and as
// an answer to the own question. A packet read must be written back to the
// same text, and its bars must stay within their maximum.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "admin/vote_packets.h"
#include "core/text.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool isAscii(const std::string& id) {
    for (char c : id)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '?') return false;
    return true;
}

void checkBars(const app::VoteCounts& counts) {
    const app::VoteBars bars = app::voteBars(counts);
    require(bars.max >= 1);
    for (std::size_t i = 0; i < counts.size(); ++i)
        require(bars.positions[i] >= 0 && bars.positions[i] <= bars.max && bars.positions[i] <= counts[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::wstring text = app::utf8ToWide(std::string(reinterpret_cast<const char*>(data), size));

    const app::VotePacket packet = app::parseVotePacket(text);
    if (packet.kind == app::VotePacket::Kind::Question) {
        if (isAscii(packet.askerId))
            require(app::buildVoteQuestion(packet.askerId, packet.adminsOnly, packet.question,
                                           packet.options) == text);
    } else if (packet.kind == app::VotePacket::Kind::Result) {
        for (std::int32_t count : packet.counts) require(count >= 0 && count <= 999999999);
        checkBars(packet.counts);
        if (isAscii(packet.askerId)) {
            const app::VotePacket again = app::parseVotePacket(
                app::buildVoteResult(packet.askerId, packet.question, packet.options, packet.counts));
            require(again.kind == packet.kind && again.question == packet.question &&
                    again.options == packet.options && again.counts == packet.counts);
        }
    }

    app::VoteTally tally;
    tally.adminsOnly = size > 0 && (data[0] & 1) != 0;
    const bool counted = app::countVoteAnswer(tally, "voter", size > 1 ? (data[1] & 3) : 0, text);
    std::int32_t total = 0;
    for (std::int32_t count : tally.counts) total += count;
    require(total == (counted ? 1 : 0) && tally.voters.size() == static_cast<std::size_t>(total));
    checkBars(tally.counts);
    return 0;
}
