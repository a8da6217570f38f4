/*
 * Translates between the signalling protocol's protobuf messages and the client's structs and
 * strings. The write functions build an inner message and, except for the bare ping, wrap it in
 * the request field that tells its kind. Incoming bytes go through readSignalResponse, which picks
 * a reader by the outer field number; the readers walk nested messages with forEachField, whose
 * payloads are views into the input. The remaining functions serve the connection set-up: the join
 * URL, the masking of its token, candidates as JSON and the choice of ICE servers. Nothing is kept
 * between calls.
 */
#include "media/lk/signal.h"

#include <algorithm>

#include "core/json.h"
#include "core/net.h"
#include "core/text.h"
#include "media/lk/proto.h"

namespace lk {

namespace {

// SignalRequest fields.
constexpr uint32_t kReqOffer = 1;
constexpr uint32_t kReqAnswer = 2;
constexpr uint32_t kReqTrickle = 3;
constexpr uint32_t kReqAddTrack = 4;
constexpr uint32_t kReqPing = 14;
constexpr uint32_t kReqPingReq = 16;

// AddTrackRequest sources.
constexpr uint64_t kSourceCamera = 1;
constexpr uint64_t kSourceMicrophone = 2;

constexpr uint64_t kMsPerSecond = 1000;

// Calls fn for each field of a message until its end or a malformed field.
template <typename F>
void forEachField(std::string_view bytes, F&& fn) {
    // A failure is not reported to the caller: the fields before the malformed one have already
    // reached fn, and the rest are dropped.
    ProtoReader reader(bytes);
    ProtoField field;
    while (reader.nextField(field)) fn(field);
}

// Returned without an outer field, so that writeOfferRequest can append more fields before
// wrapping it.
std::string writeSessionDescription(std::string_view type, std::string_view sdp, uint32_t id) {
    ProtoWriter w;
    w.writeBytes(1, type);
    w.writeBytes(2, sdp);
    w.writeVarintField(3, id);
    return w.take();
}

// The byte count goes in front of the payload, so inner must be complete before this call.
std::string wrap(uint32_t field, std::string_view inner) {
    ProtoWriter w;
    w.writeBytes(field, inner);
    return w.take();
}

bool isTrue(const ProtoField& f) {
    return f.value != 0;
}

uint32_t secondsToMs(uint64_t seconds) {
    // Cut to 32 bits first, so the product cannot overflow 64 bits. 15 seconds give 15000; 5000000
    // seconds would give 5000000000 and are capped at UINT32_MAX.
    uint64_t ms = (seconds & 0xFFFFFFFFu) * kMsPerSecond;
    return static_cast<uint32_t>(std::min<uint64_t>(ms, UINT32_MAX));
}

// The message itself does not tell whose entry it is; the caller knows that from the field it came
// in.
ParticipantInfo readParticipant(std::string_view bytes, bool local) {
    ParticipantInfo p;
    p.local = local;
    forEachField(bytes, [&](const ProtoField& f) {
        switch (f.number) {
            case 1:
                p.sid.assign(f.payload());
                break;
            case 2:
                p.identity.assign(f.payload());
                break;
            case 3:
                p.state = f.value;
                break;
            case 4: {
                forEachField(f.payload(), [&](const ProtoField& t) {
                    // Of each track message only field 1 is kept.
                    if (t.number == 1) p.trackSids.emplace_back(t.payload());
                });
                break;
            }
            case 11: {
                p.hasPermission = true;
                // Protobuf may omit a false boolean, so a permission message without field 2 means
                // no. hasPermission tells that apart from a participant sent without any
                // permission message.
                p.canPublish = false;
                forEachField(f.payload(), [&](const ProtoField& t) {
                    if (t.number == 2) p.canPublish = isTrue(t);
                });
                break;
            }
            default:
                break;
        }
    });
    return p;
}

IceServerInfo readIceServer(std::string_view bytes) {
    IceServerInfo s;
    forEachField(bytes, [&](const ProtoField& f) {
        if (f.number == 1) s.urls.emplace_back(f.payload());
        if (f.number == 2) s.username.assign(f.payload());
        if (f.number == 3) s.credential.assign(f.payload());
    });
    return s;
}

JoinResponse readJoin(std::string_view bytes) {
    JoinResponse j;
    forEachField(bytes, [&](const ProtoField& f) {
        switch (f.number) {
            case 2:
            case 3:
                // Field 2 holds the local participant and field 3 the others; both go into one
                // list, told apart by the local flag.
                j.participants.push_back(readParticipant(f.payload(), f.number == 2));
                break;
            case 5:
                j.iceServers.push_back(readIceServer(f.payload()));
                break;
            case 6:
                // The has flags here and below record that the server sent the field, so a sent
                // zero or false differs from an absent one.
                j.hasSubscriberPrimary = true;
                j.subscriberPrimary = isTrue(f);
                break;
            case 10:
                j.hasPingTimeout = true;
                j.pingTimeoutMs = secondsToMs(f.value);
                break;
            case 11:
                j.hasPingInterval = true;
                j.pingIntervalMs = secondsToMs(f.value);
                break;
            default:
                break;
        }
    });
    return j;
}

// Serves answers and offers alike. The type string in field 1 is skipped because the outer field
// number already tells which it is.
void readSessionDescription(std::string_view bytes, Response& out) {
    forEachField(bytes, [&](const ProtoField& f) {
        if (f.number == 2) out.sdp.assign(f.payload());
        if (f.number == 3) out.offerId = static_cast<uint32_t>(f.value);
    });
}

void readTrickle(std::string_view bytes, Response& out) {
    forEachField(bytes, [&](const ProtoField& f) {
        if (f.number == 1) out.candidateInit.assign(f.payload());
        // Zero is the publisher and any other value the subscriber. Without field 2 the target
        // keeps the default of Response.
        if (f.number == 2) out.target = f.value == 0 ? Target::Publisher : Target::Subscriber;
    });
}

std::vector<ParticipantInfo> readUpdate(std::string_view bytes) {
    std::vector<ParticipantInfo> list;
    forEachField(bytes, [&](const ProtoField& f) {
        if (f.number == 1) list.push_back(readParticipant(f.payload(), false));
    });
    return list;
}

std::string readTrackPublished(std::string_view bytes) {
    std::string cid;
    forEachField(bytes, [&](const ProtoField& f) {
        if (f.number == 1) cid.assign(f.payload());
    });
    return cid;
}

RequestResponse readRequestResponse(std::string_view bytes) {
    RequestResponse rr;
    forEachField(bytes, [&](const ProtoField& f) {
        if (f.number == 2) rr.reason = f.value;
        if (f.number == 3) rr.message.assign(f.payload());
        // From 4 upwards the field number itself tells which request the reply is about. Field 5
        // thus sets requestField to 5 and addTrack to true.
        if (f.number >= 4) rr.requestField = f.number;
        if (f.number == 5) rr.addTrack = true;
    });
    return rr;
}

}  // namespace

std::string writeOfferRequest(std::string_view sdp, uint32_t id, const MidTrackIds& midToTrackId) {
    std::string desc = writeSessionDescription("offer", sdp, id);
    // Protobuf encodes a map as a repeated message with the key in field 1 and the value in field
    // 2. Each pair becomes one field 4, and since fields delimit themselves, appending them to the
    // description yields a valid message.
    for (const auto& [mid, trackId] : midToTrackId) {
        ProtoWriter entry;
        entry.writeBytes(1, mid);
        entry.writeBytes(2, trackId);
        ProtoWriter w;
        w.writeBytes(4, entry.bytes());
        desc += w.bytes();
    }
    return wrap(kReqOffer, desc);
}

std::string writeAnswerRequest(std::string_view sdp, uint32_t id) {
    return wrap(kReqAnswer, writeSessionDescription("answer", sdp, id));
}

std::string writeTrickleRequest(std::string_view candidateJson, Target target) {
    ProtoWriter w;
    w.writeBytes(1, candidateJson);
    // The enumerator's number goes out as it is, so renumbering Target would change the wire
    // format.
    w.writeVarintField(2, static_cast<uint64_t>(target));
    return wrap(kReqTrickle, w.bytes());
}

std::string writeAddTrackRequest(std::string_view cid, Kind kind, int32_t width, int32_t height) {
    bool video = kind == Kind::Video;
    ProtoWriter w;
    w.writeBytes(1, cid);
    w.writeBytes(2, video ? "camera" : "microphone");
    w.writeVarintField(3, video ? 1 : 0);
    if (video) {
        // Widened with its sign first, as protobuf encodes a negative int32 as a 64-bit value of
        // ten bytes.
        w.writeVarintField(4, static_cast<uint64_t>(int64_t{width}));
        w.writeVarintField(5, static_cast<uint64_t>(int64_t{height}));
    }
    w.writeVarintField(8, video ? kSourceCamera : kSourceMicrophone);
    w.writeVarintField(13, 1);
    return wrap(kReqAddTrack, w.bytes());
}

// Gives the same time in two separate messages: first a bare varint in field 14, then a nested
// message in field 16. They must be sent in that form, not joined as inner and outer.
std::pair<std::string, std::string> writePingRequests(int64_t nowMs) {
    ProtoWriter ping;
    ping.writeVarintField(kReqPing, static_cast<uint64_t>(nowMs));
    ProtoWriter inner;
    inner.writeVarintField(1, static_cast<uint64_t>(nowMs));
    return {ping.take(), wrap(kReqPingReq, inner.bytes())};
}

// Yields one Response per recognised field, in wire order, so a message with none gives an empty
// list.
std::vector<Response> readSignalResponse(std::string_view message) {
    std::vector<Response> out;
    forEachField(message, [&](const ProtoField& f) {
        // The handled kinds are nested messages; a field of another wire type has no payload to
        // read.
        if (f.wireType != 2) return;
        Response resp;
        std::string_view body = f.payload();
        switch (f.number) {
            case 1:
                resp.kind = ResponseKind::Join;
                resp.join = readJoin(body);
                break;
            case 2:
                resp.kind = ResponseKind::Answer;
                readSessionDescription(body, resp);
                break;
            case 3:
                resp.kind = ResponseKind::Offer;
                readSessionDescription(body, resp);
                break;
            case 4:
                resp.kind = ResponseKind::Trickle;
                readTrickle(body, resp);
                break;
            case 5:
                resp.kind = ResponseKind::Update;
                resp.participants = readUpdate(body);
                break;
            case 6:
                resp.kind = ResponseKind::TrackPublished;
                resp.cid = readTrackPublished(body);
                break;
            case 8:
                resp.kind = ResponseKind::Leave;
                break;
            case 22:
                resp.kind = ResponseKind::RequestResponse;
                resp.request = readRequestResponse(body);
                break;
            default:
                // Leaves only the lambda: the unknown field is skipped before the push and the
                // walk goes on.
                return;
        }
        out.push_back(std::move(resp));
    });
    return out;
}

std::string urlEncode(std::string_view text) {
    return net::urlEncode(text);
}

std::string joinUrl(std::string_view serverUrl, std::string_view token, bool autoSubscribe) {
    // Trailing slashes go first so that the suffix test works: "host/", "host" and "host/rtc/" all
    // end up as "host/rtc".
    std::string url(serverUrl);
    while (!url.empty() && url.back() == '/') url.pop_back();
    if (url.size() < 4 || url.compare(url.size() - 4, 4, "/rtc") != 0) url += "/rtc";
    url += "?access_token=";
    // Encoding keeps characters such as & in the token from ending the parameter early.
    url += urlEncode(token);
    url += "&protocol=15&sdk=cpp&version=0.1.0&os=windows&auto_subscribe=";
    url += autoSubscribe ? "1" : "0";
    url += "&adaptive_stream=0";
    return url;
}

// "access_token=abc%2E&protocol=15" becomes "access_token=***&protocol=15". Each occurrence is
// masked, and an empty value gets no stars.
std::string redactToken(std::string_view text) {
    static constexpr std::string_view kKey = "access_token=";
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t hit = text.find(kKey, pos);
        if (hit == std::string_view::npos) break;
        size_t value = hit + kKey.size();
        size_t end = value;
        // The value runs over what URL encoding can produce, unreserved characters and percent
        // escapes, so it stops at the & of the next parameter.
        while (end < text.size() && (app::isUrlUnreserved(static_cast<unsigned char>(text[end])) || text[end] == '%'))
            ++end;
        out.append(text.substr(pos, value - pos));
        if (end > value) out += "***";
        pos = end;
    }
    out.append(text.substr(pos));
    return out;
}

std::string candidateToJson(std::string_view candidate, std::string_view mid) {
    // The JSON form carries the candidate without the SDP line prefix.
    if (candidate.substr(0, 2) == "a=") candidate.remove_prefix(2);
    if (mid.empty()) mid = "0";
    return "{\"candidate\":" + app::quoteJson(candidate) + ",\"sdpMid\":" + app::quoteJson(mid) +
           ",\"sdpMLineIndex\":0}";
}

// False for malformed JSON and for an empty candidate; in the second case out has already been
// written.
bool candidateFromJson(std::string_view json, RemoteCandidate& out) {
    app::JsonValue value;
    if (!app::parseJson(json, value)) return false;
    out.candidate = value.getString("candidate");
    out.mid = value.getString("sdpMid");
    return !out.candidate.empty();
}

std::vector<IceServerUrl> usableIceServers(const std::vector<IceServerInfo>& servers) {
    std::vector<IceServerUrl> out;
    for (const IceServerInfo& s : servers) {
        for (const std::string& url : s.urls) {
            // Skips TURN over TLS and URLs that ask for TCP. "turn:host?transport=udp" and
            // "turn:host" pass, each with its server's username and credential.
            if (url.rfind("turns:", 0) == 0 || url.find("transport=tcp") != std::string::npos) continue;
            out.push_back({url, s.username, s.credential});
        }
    }
    return out;
}

}  // namespace lk
