// The signalling coder as a line filter, for the cross-check against the
// generated protobuf code of the media server's protocol:
//   response HEX            -> the handled fields as one JSON line
//   offer|answer|trickle|addTrack|ping JSON -> the request bytes as HEX
//   (ping writes two lines).
#include <cstdio>
#include <iostream>
#include <string>

#include "core/json.h"
#include "core/text.h"
#include "media/lk/signal.h"

namespace {

// Each byte becomes two lowercase digits, high half first, so the output is exactly twice as long
// as the input and keeps zero bytes.
std::string toHex(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    // The loop variable is unsigned so that bytes from 0x80 up index the table correctly: 0xAF
    // gives 10 and 15, written "af". A signed char could shift to a negative index.
    for (unsigned char c : bytes) {
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
    return out;
}

// Appends to out without clearing it, so the caller passes an empty string. Empty hex is valid and
// yields no bytes. On a bad digit it returns false with the bytes decoded so far still in out, so
// out counts only after true.
bool fromHex(const std::string& hex, std::string& out) {
    if (hex.size() % 2) return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = app::hexDigitValue(hex[i]);
        int lo = app::hexDigitValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        // The high digit weighs 16: "7f" gives 7 * 16 + 15 = 127.
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

// JSON strings of arbitrary bytes: hex, so invalid UTF-8 survives.
std::string hexString(const std::string& bytes) {
    return app::quoteJson(toHex(bytes));
}

// Strings and track sids go out as quoted hex, the state as its plain number and the flags as JSON
// booleans, so the other side of the cross-check must hex-encode its own strings before comparing.
std::string participantJson(const lk::ParticipantInfo& p) {
    std::string out = "{\"local\":" + std::string(p.local ? "true" : "false") +
                      ",\"sid\":" + hexString(p.sid) + ",\"identity\":" + hexString(p.identity) +
                      ",\"state\":" + std::to_string(p.state) + ",\"tracks\":[";
    for (size_t i = 0; i < p.trackSids.size(); ++i) out += (i ? "," : "") + hexString(p.trackSids[i]);
    out += "],\"hasPermission\":" + std::string(p.hasPermission ? "true" : "false") +
           ",\"canPublish\":" + (p.canPublish ? "true" : "false") + "}";
    return out;
}

std::string participantsJson(const std::vector<lk::ParticipantInfo>& list) {
    std::string out = "[";
    for (size_t i = 0; i < list.size(); ++i) out += (i ? "," : "") + participantJson(list[i]);
    return out + "]";
}

// Reads only the fields that belong to r.kind. The switch has no default; a kind without a case
// falls through to the empty object at the end.
std::string responseJson(const lk::Response& r) {
    using K = lk::ResponseKind;
    switch (r.kind) {
        case K::Join: {
            const lk::JoinResponse& j = r.join;
            std::string ice = "[";
            for (size_t i = 0; i < j.iceServers.size(); ++i) {
                const lk::IceServerInfo& s = j.iceServers[i];
                ice += std::string(i ? "," : "") + "{\"urls\":[";
                for (size_t k = 0; k < s.urls.size(); ++k) ice += (k ? "," : "") + hexString(s.urls[k]);
                ice += "],\"username\":" + hexString(s.username) +
                       ",\"credential\":" + hexString(s.credential) + "}";
            }
            ice += "]";
            // The three optional fields print null when their has-flag is unset, so a field that
            // was not sent can be told from one sent as false or 0.
            return "{\"kind\":\"join\",\"participants\":" + participantsJson(j.participants) +
                   ",\"iceServers\":" + ice + ",\"subscriberPrimary\":" +
                   (j.hasSubscriberPrimary ? (j.subscriberPrimary ? "true" : "false") : "null") +
                   ",\"pingTimeoutMs\":" + (j.hasPingTimeout ? std::to_string(j.pingTimeoutMs) : "null") +
                   ",\"pingIntervalMs\":" + (j.hasPingInterval ? std::to_string(j.pingIntervalMs) : "null") +
                   "}";
        }
        case K::Answer:
            return "{\"kind\":\"answer\",\"sdp\":" + hexString(r.sdp) + "}";
        case K::Offer:
            return "{\"kind\":\"offer\",\"sdp\":" + hexString(r.sdp) +
                   ",\"id\":" + std::to_string(r.offerId) + "}";
        case K::Trickle:
            return "{\"kind\":\"trickle\",\"candidateInit\":" + hexString(r.candidateInit) +
                   ",\"target\":" + std::to_string(static_cast<int>(r.target)) + "}";
        case K::Update:
            return "{\"kind\":\"update\",\"participants\":" + participantsJson(r.participants) + "}";
        case K::TrackPublished:
            return "{\"kind\":\"trackPublished\",\"cid\":" + hexString(r.cid) + "}";
        case K::Leave:
            return "{\"kind\":\"leave\"}";
        case K::RequestResponse:
            return "{\"kind\":\"requestResponse\",\"reason\":" + std::to_string(r.request.reason) +
                   ",\"message\":" + hexString(r.request.message) +
                   ",\"requestField\":" + std::to_string(r.request.requestField) +
                   ",\"addTrack\":" + (r.request.addTrack ? "true" : "false") + "}";
    }
    return "{}";
}

// One request from its JSON arguments; false when they do not parse.
bool writeRequest(const std::string& kind, const std::string& args) {
    app::JsonValue v;
    if (!app::parseJson(args, v)) return false;
    auto u32 = [&](const char* name) { return static_cast<uint32_t>(v.getNumber(name)); };
    if (kind == "offer") {
        lk::MidTrackIds mids;
        // Without "mids" the offer is written with an empty list. An entry that does not have
        // exactly two items is skipped: [["0","a"],["1"]] yields one pair.
        if (const app::JsonValue* list = v.find("mids")) {
            for (const app::JsonValue& pair : list->items) {
                if (pair.items.size() == 2) mids.emplace_back(pair.items[0].text, pair.items[1].text);
            }
        }
        std::cout << toHex(lk::writeOfferRequest(v.getString("sdp"), u32("id"), mids)) << "\n";
    } else if (kind == "answer") {
        std::cout << toHex(lk::writeAnswerRequest(v.getString("sdp"), u32("id"))) << "\n";
    } else if (kind == "trickle") {
        // Only 1 selects the subscriber; every other number means the publisher.
        lk::Target target = v.getInt("target") == 1 ? lk::Target::Subscriber : lk::Target::Publisher;
        std::cout << toHex(lk::writeTrickleRequest(v.getString("candidateInit"), target)) << "\n";
    } else if (kind == "addTrack") {
        // The same convention for the kind: 1 is video, every other number audio.
        lk::Kind k = v.getInt("kind") == 1 ? lk::Kind::Video : lk::Kind::Audio;
        std::cout << toHex(lk::writeAddTrackRequest(v.getString("cid"), k, v.getInt("width"),
                                                    v.getInt("height")))
                  << "\n";
    } else if (kind == "ping") {
        // One call builds both messages from the same time; the reader must expect two lines, ping
        // first.
        auto [ping, pingReq] = lk::writePingRequests(static_cast<int64_t>(v.getNumber("now")));
        std::cout << toHex(ping) << "\n" << toHex(pingReq) << "\n";
    } else {
        // Nothing has been printed for an unknown verb, so main can answer with a single "error"
        // line.
        return false;
    }
    return true;
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        // Splits at the first space only, because the JSON after the verb may hold spaces itself.
        // With no space the whole line is the verb and the rest is empty.
        size_t space = line.find(' ');
        std::string kind = line.substr(0, space);
        std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (kind == "response") {
            std::string bytes;
            // A "response" with nothing after it passes this check, as empty hex is valid, and the
            // reader gets an empty message.
            if (!fromHex(rest, bytes)) {
                std::cout << "error\n";
                continue;
            }
            std::string out = "[";
            // One message may decode to several responses or to none, so the answer is an array in
            // every case; none prints as "[]".
            std::vector<lk::Response> rs = lk::readSignalResponse(bytes);
            for (size_t i = 0; i < rs.size(); ++i) out += (i ? "," : "") + responseJson(rs[i]);
            std::cout << out << "]\n";
        } else if (!writeRequest(kind, rest)) {
            std::cout << "error\n";
        }
        // Pushes the answer out at once, so that a driver which writes one line and waits for the
        // reply is not held up by a buffered pipe.
        std::cout.flush();
    }
    return 0;
}
