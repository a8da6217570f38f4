#include "media/rtc/sdp/answer.h"

#include <algorithm>

#include "media/rtc/media_util.h"

namespace rtc {

namespace {

using Direction = Description::Direction;

struct Codec {
    const char* type;
    const char* format;
    int clockRate;
};

constexpr Codec kCodecs[] = {{"audio", "opus", 48000}, {"video", "vp8", 90000}};
const char* const kFeedback[] = {"nack", "nack pli", "ccm fir"};

bool sends(Direction d) {
    return d == Direction::SendOnly || d == Direction::SendRecv;
}
bool receives(Direction d) {
    return d == Direction::RecvOnly || d == Direction::SendRecv;
}

Direction makeDirection(bool send, bool receive) {
    if (send) return receive ? Direction::SendRecv : Direction::SendOnly;
    return receive ? Direction::RecvOnly : Direction::Inactive;
}

// The offered format of the codec the layer takes for this kind of section.
std::optional<Description::Media::RtpMap> chooseCodec(const Description::Media& offered) {
    auto codec = std::find_if(std::begin(kCodecs), std::end(kCodecs),
                              [&](const Codec& c) { return offered.type() == c.type; });
    if (codec == std::end(kCodecs)) return std::nullopt;
    for (int pt : offered.payloadTypes()) {
        auto map = offered.rtpMap(pt);
        if (map && impl::asciiLower(map->format) == codec->format && map->clockRate == codec->clockRate)
            return map;
    }
    return std::nullopt;
}

Description::Media rejected(const Description::Media& offered) {
    Description::Media answer = offered;
    answer.reject();
    answer.lines = {"c=IN IP4 0.0.0.0"};
    if (!offered.mid().empty()) answer.addAttribute("mid", offered.mid());
    return answer;
}

}  // namespace

Description::Media answerMedia(const Description::Media& offered, const Description::Media* local) {
    std::optional<Description::Media::RtpMap> codec = chooseCodec(offered);
    bool secure = offered.protocol().find("SAVP") != std::string::npos;
    if (!codec || !secure || offered.isRejected()) return rejected(offered);
    if (local && local->type() != offered.type()) local = nullptr;

    Direction theirs = offered.direction() == Direction::Unknown ? Direction::SendRecv : offered.direction();
    Direction ours = local ? local->direction() : Direction::RecvOnly;
    Direction direction = makeDirection(sends(ours) && receives(theirs), receives(ours) && sends(theirs));

    Description::Media answer(offered.type(), offered.mid(), direction);
    std::vector<std::string> feedback;
    for (const std::string& fb : codec->rtcpFbs) {
        if (std::find(std::begin(kFeedback), std::end(kFeedback), fb) != std::end(kFeedback))
            feedback.push_back(fb);
    }
    codec->rtcpFbs = feedback;
    answer.addRtpMap(*codec);
    if (local && sends(direction)) {
        for (const std::string& line : local->lines) {
            std::string_view name = impl::attributeName(line);
            if (name == "msid" || name == "ssrc" || name == "ssrc-group") answer.lines.push_back(line);
        }
    }
    return answer;
}

Description answerDescription(const Description& offer, const std::vector<Description::Media>& local) {
    Description answer(Description::Type::Answer);
    std::vector<std::string> offeredBundle = offer.bundleMids();
    std::vector<std::string> bundle;
    for (size_t i = 0; i < offer.mediaCount(); ++i) {
        const Description::Media& offered = offer.media(i);
        auto mine = std::find_if(local.begin(), local.end(),
                                 [&](const Description::Media& m) { return m.mid() == offered.mid(); });
        Description::Media section = answerMedia(offered, mine == local.end() ? nullptr : &*mine);
        bool bundled =
            std::find(offeredBundle.begin(), offeredBundle.end(), offered.mid()) != offeredBundle.end();
        if (!section.isRejected() && bundled) bundle.push_back(section.mid());
        answer.addMedia(std::move(section));
    }
    answer.setBundleMids(bundle);
    return answer;
}

}  // namespace rtc
