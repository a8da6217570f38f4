// The signalling messages of the media server (LiveKit protocol 15): every
// request the client writes, every response field it reads, the join URL and
// the JSON text of ICE candidates. Pure functions over bytes and text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lk {

// Media kind of a track: 0 audio, 1 video.
enum class Kind : int { Audio = 0, Video = 1 };

// Peer connection a trickle candidate belongs to.
enum class Target : int { Publisher = 0, Subscriber = 1 };

using MidTrackIds = std::vector<std::pair<std::string, std::string>>;

// One SignalRequest each: the publisher's offer with its mid-to-track map,
// the subscriber's answer, a trickle candidate, an AddTrack (width and height
// only for video, even when 0).
std::string writeOfferRequest(std::string_view sdp, uint32_t id, const MidTrackIds& midToTrackId);
std::string writeAnswerRequest(std::string_view sdp, uint32_t id);
std::string writeTrickleRequest(std::string_view candidateJson, Target target);
std::string writeAddTrackRequest(std::string_view cid, Kind kind, int32_t width, int32_t height);
// The two requests of one ping: field 14 with the time, then a Ping message.
std::pair<std::string, std::string> writePingRequests(int64_t nowMs);

struct ParticipantInfo {
    bool local = false;  // the JoinResponse's own participant
    std::string sid;
    std::string identity;
    uint64_t state = 0;  // 3 is disconnected; absent counts as 0
    std::vector<std::string> trackSids;
    bool hasPermission = false;
    bool canPublish = false;
};

struct IceServerInfo {
    std::vector<std::string> urls;
    std::string username;
    std::string credential;
};

struct JoinResponse {
    // Local and other participants in message order.
    std::vector<ParticipantInfo> participants;
    std::vector<IceServerInfo> iceServers;
    bool hasSubscriberPrimary = false;
    bool subscriberPrimary = false;
    // Seconds already turned into milliseconds, clamped to 32 bits.
    bool hasPingTimeout = false;
    uint32_t pingTimeoutMs = 0;
    bool hasPingInterval = false;
    uint32_t pingIntervalMs = 0;
};

struct RequestResponse {
    uint64_t reason = 0;  // 0: accepted
    std::string message;
    uint32_t requestField = 0;  // the last field numbered 4 or more
    bool addTrack = false;      // field 5 was present
};

enum class ResponseKind {
    Join,
    Answer,
    Offer,
    Trickle,
    Update,
    TrackPublished,
    Leave,
    RequestResponse,
};

// One handled field of a SignalResponse; only the members of its kind are set.
struct Response {
    ResponseKind kind = ResponseKind::Leave;
    JoinResponse join;
    std::string sdp;            // answer, offer
    uint32_t offerId = 0;       // offer
    std::string candidateInit;  // trickle
    Target target = Target::Publisher;
    std::vector<ParticipantInfo> participants;  // update
    std::string cid;                            // track published
    RequestResponse request;
};

// The handled fields of one SignalResponse in message order. Fields of other
// numbers or wire types are skipped; a malformed field ends the reading and
// what came before it stays, a malformed nested message ends only its own.
std::vector<Response> readSignalResponse(std::string_view message);

// Percent-encoding: letters, digits and "-_.~" stay, every other byte is %XX.
std::string urlEncode(std::string_view text);
// The signalling URL for a configured server URL and token.
std::string joinUrl(std::string_view serverUrl, std::string_view token, bool autoSubscribe);
// The text with the value of every access_token parameter replaced by "***".
std::string redactToken(std::string_view text);

// The candidateInit JSON of a local candidate (line without "a=", mid "0"
// when empty, sdpMLineIndex 0).
std::string candidateToJson(std::string_view candidate, std::string_view mid);
struct RemoteCandidate {
    std::string candidate;
    std::string mid;  // empty when the JSON has none
};
// False for a text that does not parse or has no non-empty "candidate".
bool candidateFromJson(std::string_view json, RemoteCandidate& out);

struct IceServerUrl {
    std::string url;
    std::string username;  // empty: not set
    std::string credential;
};
// Every url of the join's ICE servers that is neither "turns:" nor TCP.
std::vector<IceServerUrl> usableIceServers(const std::vector<IceServerInfo>& servers);

}  // namespace lk
