/*
 * Connects a room's voice state machine to the microphone, the speaker output, the media client
 * and the room's service calls. The machine decides what happens next and acts through the
 * callbacks built by host(); replies and client events come back to it as method calls. Client
 * events are first posted to the UI thread, while received audio and video go straight to the
 * output and the video route. Each connection has a generation number, by which late events of an
 * earlier one are dropped. After shutdown() the public actions that test closing() do nothing.
 */
#include "room/talk.h"

#include <algorithm>
#include <utility>

#include "core/json.h"
#include "core/settings.h"
#include "media/audio_devices.h"
#include "media/lk/client.h"
#include "media/media_services.h"
#include "media/video_route.h"
#include "media/voice/env.h"
#include "media/voice/log.h"
#include "media/voice/rtp.h"
#include "room/room_session.h"
#include "room/room_session_parts.h"
#include "room/talk_services.h"

namespace app {

namespace {
constexpr const char* kSecureScheme = "wss:";
constexpr int kLevelMax = 20;
}  // namespace

// The machine is declared last because members are built in declaration order: whatever its host
// callbacks use already exists when it is constructed. The callbacks keep a plain pointer to this
// object, which holds because the machine is a part of it.
struct Talk::Impl {
    RoomSession& room;
    // Shared with pending replies and posted tasks, which can outlive this object. shutdown() sets
    // it to false, and they test it before they touch anything here.
    net::AliveToken alive = std::make_shared<bool>(true);
    std::shared_ptr<lk::Client> client;
    // Stays null when the room offers no output factory, so each use tests it first.
    std::shared_ptr<VoiceOutput> playback;
    std::shared_ptr<VoiceInput> capture;
    std::shared_ptr<VideoRoute> route;
    bool playbackMuted = false;
    TalkMachine machine;

    // Uses the room's video route if there is one and otherwise makes its own, so that route is
    // not null in later code.
    explicit Impl(RoomSession& owner)
        : room(owner),
          route(owner.videoRoute() ? owner.videoRoute() : std::make_shared<VideoRoute>()),
          machine(host(), autoTalk()) {
        if (room.services().talk.makeOutput) playback = room.services().talk.makeOutput();
    }

    // The environment variables are read in test mode only; otherwise a default AutoTalk is used.
    static AutoTalk autoTalk() {
        if (!voice::isTestMode()) return AutoTalk();
        return parseAutoTalk(voice::envString("ZUNA_AUTO_TALK"), voice::envString("ZUNA_AUTO_REPEAT"));
    }

    // Keeps the low 32 bits of the tick count, so the value can wrap round to zero; without a
    // clock it is always 0.
    std::uint32_t now() const {
        return room.services().tickCount ? static_cast<std::uint32_t>(room.services().tickCount()) : 0;
    }

    TalkHost host();
    bool openMicrophone(std::string& error);
    void closeMicrophone();
    void postRelease(ReleaseKind kind);
    void postToken(std::uint64_t generation);
    void connect(std::uint64_t generation, const std::string& url, const std::string& token);
    // Detaches the client from the route and closes it, and stops `output`
    // when given, on the voice closer.
    void dropClient(std::shared_ptr<VoiceOutput> output = nullptr);
    // Runs `task` later on the UI thread while the controller lives and the
    // connection generation is still `generation`.
    std::function<void(Task)> makeUiPoster(std::uint64_t generation);
    lk::Client::Callbacks callbacks(std::uint64_t generation);
};

TalkHost Talk::Impl::host() {
    TalkHost h;
    h.now = [this] { return now(); };
    h.log = [](const std::string& line) { voiceLog(line); };
    // Read anew on each call, so the machine sees the room's present voice state and permission
    // and not those at construction.
    h.roomVoice = [this] { return RoomVoice{room.voiceOpen(), room.session().permissions.sendVoice}; };
    h.openMicrophone = [this](std::string& error) { return openMicrophone(error); };
    h.closeMicrophone = [this] { closeMicrophone(); };
    h.microphoneError = [this] { return capture ? capture->lastError() : std::string(); };
    h.hasClient = [this] { return client != nullptr; };
    h.publishAudio = [this] {
        if (client) client->publishAudio();
    };
    h.unpublishAudio = [this] {
        if (client) client->unpublish(lk::Kind::Audio);
    };
    // The generation travels with the request and comes back with its reply, so the machine can
    // tell which request is being answered. The queued field is read only from a reply whose body
    // was parsed.
    h.postRequest = [this](std::uint32_t generation) {
        room.api().voiceRequest(
            [this, generation](const net::Reply& reply) {
                const bool queued = reply.parsed && reply.json.getBool("queued");
                machine.onRequestReply(generation, reply.ok(), queued, reply.status, reply.errorCode());
            },
            alive);
    };
    h.postRelease = [this](ReleaseKind kind) { postRelease(kind); };
    h.postToken = [this](std::uint64_t generation) { postToken(generation); };
    h.connect = [this](std::uint64_t generation, const std::string& url, const std::string& token) {
        connect(generation, url, token);
    };
    h.dropClient = [this] { dropClient(); };
    h.reportError = [this](const std::string& code) { room.reportError(code); };
    h.showVoiceDenied = [this] { room.showVoiceDenied(); };
    h.pollState = [this] { room.pollState(); };
    h.resync = [this] { room.resync(); };
    h.updateControls = [this] { room.refreshTalkButton(); };
    return h;
}

// Replaces any open microphone. Returns false with the error text untouched when no input can be
// made, and with the device's own text when it fails to start.
bool Talk::Impl::openMicrophone(std::string& error) {
    closeMicrophone();
    if (!room.services().talk.makeInput) return false;
    capture = room.services().talk.makeInput();
    if (!capture) return false;
    capture->setGainPercent(inputGainPercent(g_settings.inputVolume, g_settings.inputBoost));
    // The capture thread reaches the client only through this weak reference.
    std::weak_ptr<lk::Client> weak = client;
    // Bound to the client that exists now. A microphone opened before connect() would hold an
    // empty reference and its packets would be dropped, and one kept over a reconnect would not
    // reach the new client.
    const voice::PacketHandler onPacket = [weak](const std::uint8_t* data, unsigned length,
                                                 unsigned samples) {
        if (const std::shared_ptr<lk::Client> strong = weak.lock()) strong->sendAudio(data, length, samples);
    };
    if (capture->start(onPacket, voice::deviceFromSetting(g_settings.inputDevice))) return true;
    // The text has to be fetched before the reset, which gives up the object that holds it.
    error = capture->lastError();
    capture.reset();
    return false;
}

void Talk::Impl::closeMicrophone() {
    if (!capture) return;
    capture->stop();
    capture.reset();
}

void Talk::Impl::postRelease(ReleaseKind kind) {
    // Without a session there is nothing to send the release with, so the call ends here.
    if (!room.api().hasSession()) return;
    // The controller may be gone when a stale-floor or shutdown reply comes:
    // those are sent without the alive token and their replies unused.
    if (kind == ReleaseKind::User) {
        room.api().voiceRelease([this](const net::Reply&) { machine.onReleaseReply(); }, alive);
    } else {
        room.api().voiceRelease([](const net::Reply&) {}, nullptr);
    }
}

// On failure the machine gets an empty url and token with the error code, on success the two
// values with an empty code.
void Talk::Impl::postToken(std::uint64_t generation) {
    room.api().voiceToken(
        [this, generation](const net::Reply& reply) {
            const bool ok = reply.ok();
            machine.onTokenReply(generation, ok, ok ? reply.json.getString("url") : std::string(),
                                 ok ? reply.json.getString("token") : std::string(),
                                 ok ? std::string() : reply.errorCode());
        },
        alive);
}

// The returned function holds its own copies of the alive flag and of postToUi, so calling it does
// not touch the room. When the task runs, the flag is tested before the machine is, since this
// object may be gone by then. A task posted under generation 3 is dropped once the machine has
// reached generation 4.
std::function<void(Task)> Talk::Impl::makeUiPoster(std::uint64_t generation) {
    return [this, generation, alive = alive, postToUi = room.services().postToUi](Task task) {
        if (!postToUi) return;
        postToUi([this, generation, alive, task = std::move(task)] {
            if (alive && *alive && machine.connGeneration() == generation) task();
        });
    };
}

// Events that change the machine's state go through the UI poster. The track, media and log
// callbacks run directly where the client calls them, so they capture shared copies of what they
// need and not this object.
lk::Client::Callbacks Talk::Impl::callbacks(std::uint64_t generation) {
    const std::function<void(Task)> toUi = makeUiPoster(generation);
    lk::Client::Callbacks c;
    c.onJoined = [this, toUi](const std::string&, bool) { toUi([this] { machine.onJoined(); }); };
    c.onClosed = [this, toUi](const std::string& reason) {
        toUi([this, reason] { machine.onClosed(reason); });
    };
    c.onPermission = [this, toUi](bool canPublish) {
        toUi([this, canPublish] { machine.onPermission(canPublish); });
    };
    c.onPublished = [this, toUi](lk::Kind kind) {
        toUi([this, kind] { machine.onPublished(static_cast<int>(kind)); });
    };
    c.onPublishFailed = [this, toUi](lk::Kind kind) {
        toUi([this, kind] { machine.onPublishFailed(static_cast<int>(kind)); });
    };
    std::shared_ptr<VideoRoute> videoRoute = route;
    // Only video tracks are announced to the route. Audio needs no such step, as its packets are
    // told apart by mid and ssrc below.
    c.onTrack = [videoRoute](const std::string& mid, const std::string& identity, const std::string&,
                             lk::Kind kind) {
        if (kind == lk::Kind::Video) videoRoute->onTrack(mid, identity);
    };
    // Audio is dropped when there is no output or the packet cannot be read. The key joins mid and
    // ssrc, so that packets of different speakers are kept apart in the output.
    c.onMedia = [videoRoute, output = playback](const std::string& mid, lk::Kind kind,
                                                const std::uint8_t* data, unsigned length) {
        if (kind == lk::Kind::Video) {
            videoRoute->onVideo(mid, data, length);
            return;
        }
        std::uint16_t seq = 0;
        std::uint32_t ssrc = 0;
        const std::uint8_t* payload = nullptr;
        std::size_t payloadLength = 0;
        if (output && voice::readVoicePacket(data, length, seq, ssrc, payload, payloadLength))
            output->push(voice::speakerKey(mid, ssrc), seq, payload, payloadLength);
    };
    c.onLog = [ownId = room.api().ownId()](const std::string& line) { voiceLog(mediaLogLine(line, ownId)); };
    return c;
}

void Talk::Impl::connect(std::uint64_t generation, const std::string& url, const std::string& token) {
    client = std::make_shared<lk::Client>();
    lk::Client::Config config;
    config.url = url;
    config.token = token;
    config.autoSubscribe = true;
    if (url.compare(0, std::char_traits<char>::length(kSecureScheme), kSecureScheme) == 0 &&
        room.services().talk.caBundle) {
        config.caFile = room.services().talk.caBundle();
    }
    // The route gets the client before the connection starts, so it is in place when the first
    // track arrives.
    route->setClient(client);
    client->connect(config, callbacks(generation));
}

void Talk::Impl::dropClient(std::shared_ptr<VoiceOutput> output) {
    // Moving the pointer out makes hasClient() false at once, though the close itself happens
    // later on the closer.
    std::shared_ptr<lk::Client> taken = std::move(client);
    route->clearClient();
    if (!taken && !output) return;
    // The task owns both objects, so they stay alive until it has run even if this controller is
    // gone. The client is closed before the output it feeds is stopped. The lambda is mutable
    // because it resets its captures.
    voiceCloser().post([taken = std::move(taken), output = std::move(output)]() mutable {
        if (taken) {
            taken->close();
            taken.reset();
        }
        if (output) {
            output->stop();
            output.reset();
        }
    });
}

Talk::Talk(RoomSession& room) : impl_(std::make_unique<Impl>(room)) {}

Talk::~Talk() {
    shutdown();
}

// Starts the output and sets its volume before the token is asked for, so playback is ready when a
// connection comes up.
void Talk::start() {
    Impl& t = *impl_;
    if (t.machine.closing()) return;
    if (t.playback) t.playback->start(voice::deviceFromSetting(g_settings.outputDevice));
    applyVolumes();
    t.machine.fetchToken();
}

void Talk::tick() {
    impl_->machine.tick();
}

// Clears the alive flag first, so replies and tasks still on their way are ignored, then lets the
// machine finish through its host, and drops the client last. The output is handed over as a copy,
// so playback stays non-null afterwards; that is why applyVolumes and applyOutputDevice test
// closing() too. The same test covers the destructor's call after an explicit one.
void Talk::shutdown() {
    Impl& t = *impl_;
    if (t.machine.closing()) return;
    *t.alive = false;
    t.machine.shutdown();
    t.dropClient(t.playback);
}

void Talk::onTalkClick() {
    if (!impl_->machine.closing()) impl_->machine.request();
}

// Passes on whether this user holds the floor by the room's present records, which may also be
// yes; the machine draws the conclusion.
void Talk::onFloorLost() {
    const RoomSession& room = impl_->room;
    const std::vector<std::string> duplex(room.voiceDuplex().begin(), room.voiceDuplex().end());
    impl_->machine.onFloorSnapshot(holdsFloor(room.api().ownId(), room.voiceHolderId(), duplex));
}

// The flag flips even without an output, so the button still follows the click.
void Talk::togglePlaybackMute() {
    Impl& t = *impl_;
    t.playbackMuted = !t.playbackMuted;
    if (t.playback) t.playback->setMuted(t.playbackMuted);
    t.room.refreshTalkButton();
}

bool Talk::isPlaybackMuted() const {
    return impl_->playbackMuted;
}

bool Talk::isTalking() const {
    return impl_->machine.isTalking();
}

TalkState Talk::talkState() const {
    return impl_->machine.talkState();
}

VoiceConnState Talk::connState() const {
    return impl_->machine.connState();
}

// Divides by five, rounding up, so that a faint sound still shows: level 0 gives 0, 1 gives 1, 50
// gives 10 and 100 gives 20. Higher levels are held at 20, and no microphone gives 0.
int Talk::levelPosition() const {
    const Impl& t = *impl_;
    return t.capture ? std::clamp((t.capture->level() + 4) / 5, 0, kLevelMax) : 0;
}

bool Talk::showsLevel() const {
    return impl_->capture && impl_->machine.talkState() == TalkState::Live;
}

// Reaches only devices that exist now. A microphone opened later takes its gain from the same
// settings in openMicrophone().
void Talk::applyVolumes() {
    Impl& t = *impl_;
    if (t.machine.closing()) return;
    if (t.playback) t.playback->setVolumePercent(outputVolumePercent(g_settings.outputVolume));
    if (t.capture) t.capture->setGainPercent(inputGainPercent(g_settings.inputVolume, g_settings.inputBoost));
}

// The device is chosen in start(), so a new choice needs a stop and a restart. The input device
// has no such step: it is read each time the microphone opens.
void Talk::applyOutputDevice() {
    Impl& t = *impl_;
    if (t.machine.closing() || !t.playback) return;
    t.playback->stop();
    t.playback->start(voice::deviceFromSetting(g_settings.outputDevice));
}

}  // namespace app
