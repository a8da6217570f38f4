// The media client against the local service's media double, natively.
// Environment: MEDIA_URL (the plain service), MEDIA_TLS_URL with MEDIA_CA
// and MEDIA_WRONG_CA (the https one). Arguments name cases (all without).
// Prints "media: NAME passed" or "media: NAME FAILED: why" per case, then
// "media: P passed, F failed".
#ifdef _WIN32
#include <winsock2.h>
#endif

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/media/case_support.h"
#include "tests/media/page_case.h"

namespace {

using namespace mediacases;

// Checks a plain join: the event carries the identity and the primary mark, the first two log
// lines come in a fixed order, and the token is in none of them.
void caseJoin(Fixture& f) {
    control(f.base, "reset");
    // Declared before the client and so destroyed after it, because the callbacks point into the
    // recorder. The other cases keep this order too.
    Recorder r;
    Token t = token(f.base, "zuna-join");
    lk::Client c;
    joinOrFail(c, r, t);
    expect(r.event("joined ") == "joined zuna-join primary", r.events());
    std::vector<std::string> logs = r.logs();
    expect(!logs.empty() && logs[0] == "signalling open", "first log line: " + (logs.empty() ? "" : logs[0]));
    expect(logs.size() > 1 && logs[1] == "joined as zuna-join (subscriber primary)", "join log line");
    checkNoToken(r, t.token);
}

// Connects over TLS with the wrong CA and then with an empty caFile. Both rounds must end in a
// close that starts with "ws-error: ", without a join before it.
void caseWrongCa(Fixture& f) {
    for (const std::string& ca : {env("MEDIA_WRONG_CA"), std::string()}) {
        Recorder r;
        Token t = token(f.tlsBase, "zuna-wrong-ca");
        lk::Client c;
        c.connect(config(t, ca), r.callbacks());
        expect(r.waitFor("closed "), "no close with CA '" + ca + "': " + r.events());
        expect(r.event("closed ").rfind("closed ws-error: ", 0) == 0, r.events());
        expect(r.count("joined") == 0, "joined without trust");
        checkNoToken(r, t.token);
    }
    // The same service must accept a join with the right CA. This shows that the closes above came
    // from the trust check and not from a service that was out of reach.
    Recorder r;
    lk::Client c;
    joinOrFail(c, r, token(f.tlsBase, "zuna-right-ca"), env("MEDIA_CA"));
}

// The client closes, once, for this reason.
void expectClosedOnce(Recorder& r, const std::string& reason, std::chrono::milliseconds limit = 10s) {
    expect(r.waitFor("closed ", limit), "no close: " + r.events());
    // waitFor() returns at the first close, so this pause gives a second one time to arrive before
    // the events are counted.
    std::this_thread::sleep_for(300ms);
    expect(r.event("closed ") == "closed " + reason, r.events());
    expect(r.count("closed") == 1, "closed twice: " + r.events());
}

// The server ends the session on request, and the client must pass that on as a close with its own
// reason.
void caseLeave(Fixture& f) {
    Recorder r;
    lk::Client c;
    joinOrFail(c, r, token(f.base, "zuna-leave"));
    control(f.base, "leave", "{\"identity\":\"zuna-leave\"}");
    expectClosedOnce(r, "server-leave");
}

// Calls close() while the connection is probably still being set up, 20 times because the timing
// differs from round to round. close() must return within 2 s, must not report itself through
// onClosed, and must be followed by no further callback.
void caseCloseRightAfterConnect(Fixture& f) {
    for (int i = 0; i < 20; ++i) {
        Recorder r;
        lk::Client c;
        c.connect(config(token(f.base, "zuna-quick")), r.callbacks());
        auto start = Clock::now();
        c.close();
        expect(Clock::now() - start < 2s, "close took long");
        // A loaded machine may let the join through before close(); after it
        // returns, nothing more comes.
        const std::string atClose = r.events();
        expect(r.count("closed") == 0, "close() reported a close: " + atClose);
        std::this_thread::sleep_for(20ms);
        // A late callback would add an event within the 20 ms, and the list would then differ from
        // the text taken right after close().
        expect(r.events() == atClose, "callback after close: " + atClose + " then " + r.events());
    }
    // A client that was never connected must refuse to publish.
    lk::Client c;
    expect(!c.publishAudio(), "publish without connection");
}

// A server that stops talking, or never sends the join, is lost after 30 s.
void expectSilenceTimeout(Fixture& f, const std::string& identity, bool neverJoin) {
    Recorder r;
    lk::Client c;
    // Set in both directions, so the result does not depend on what an earlier case left behind:
    // when no close comes, the expect below throws before the switch is turned off.
    control(f.base, "never-join", neverJoin ? "{\"on\":true}" : "{\"on\":false}");
    Token t = token(f.base, identity);
    if (neverJoin) {
        // joinOrFail() cannot be used here, since it would fail for want of the join that this
        // variant holds back.
        c.connect(config(t), r.callbacks());
    } else {
        joinOrFail(c, r, t);
        control(f.base, "silent", "{\"identity\":\"" + identity + "\"}");
    }
    // The silence can begin a little before this clock starts, so a timeout of 30 s may measure
    // slightly less. That is why the lower bound below is 29 s; the wait of 40 s leaves 10 s to
    // spare above it.
    auto start = Clock::now();
    expect(r.waitFor("closed ", 40s), "no close: " + r.events());
    control(f.base, "never-join", "{\"on\":false}");
    expect(r.event("closed ") == "closed ping-timeout", r.events());
    expect(Clock::now() - start > 29s, "closed too early");
    // Compares two booleans: with neverJoin there must be no join event, and without it there must
    // be one.
    expect(neverJoin == (r.count("joined") == 0), r.events());
}

void caseSilent(Fixture& f) {
    expectSilenceTimeout(f, "zuna-silent", false);
}
void caseNeverJoin(Fixture& f) {
    expectSilenceTimeout(f, "zuna-never", true);
}

// Joins without the right to publish. The initial false must stay unreported, a later grant must
// be reported and make publishing work, and its withdrawal must be reported as well.
void casePermission(Fixture& f) {
    Recorder r;
    lk::Client c;
    joinOrFail(c, r, token(f.base, "zuna-perm", false));
    // The expected result is silence, which cannot be waited for, so a pause gives a wrong event
    // time to show up.
    std::this_thread::sleep_for(200ms);
    expect(r.count("permission") == 0, "a first false fired: " + r.events());
    control(f.base, "permission", "{\"identity\":\"zuna-perm\",\"canPublish\":true}");
    expect(r.waitFor("permission 1"), r.events());
    expect(c.publishAudio(), "publish");
    // The digit is the lk::Kind as a number; the cases here use 0 for audio and 1 for video.
    expect(r.waitFor("published 0"), "no audio published: " + r.events());
    control(f.base, "permission", "{\"identity\":\"zuna-perm\",\"canPublish\":false}");
    expect(r.waitFor("permission 0"), r.events());
}

// A refused publication must be reported and logged, and must leave the session usable: the second
// publishVideo() on the same client has to succeed.
void caseRejectedAddTrack(Fixture& f) {
    Recorder r;
    lk::Client c;
    joinOrFail(c, r, token(f.base, "zuna-reject"));
    control(f.base, "reject-add-track", "{\"identity\":\"zuna-reject\"}");
    // The return value is not looked at, because the refusal is expected as an event.
    c.publishVideo(320, 240);
    expect(r.waitFor("publish-failed 1"), r.events());
    bool logged = false;
    for (const std::string& line : r.logs())
        logged |= line.rfind("request rejected: reason 2 request-field 5 ", 0) == 0;
    expect(logged, "no rejection log line");
    expect(c.publishVideo(320, 240), "publish again");
    expect(r.waitFor("published 1"), "second try: " + r.events());
}

// A grant that repeats the granted permission is told again, after a
// refused publication as before it.
void casePermissionAgain(Fixture& f) {
    Recorder r;
    lk::Client c;
    joinOrFail(c, r, token(f.base, "zuna-regrant"));
    expect(r.waitFor("permission 1"), r.events());
    control(f.base, "reject-add-track", "{\"identity\":\"zuna-regrant\",\"regrant\":true}");
    c.publishAudio();
    expect(r.waitFor("publish-failed 0"), r.events());
    // waitFor("permission 1") would return at once on the event from the join, so the count is
    // polled until it reaches two, for about 100 x 20 ms = 2 s at most.
    for (int i = 0; i < 100 && r.count("permission 1") < 2; ++i) std::this_thread::sleep_for(20ms);
    // events() writes each event in brackets with nothing in between, so this text is found only
    // if the grant was recorded directly after the refusal.
    expect(r.events().find("[publish-failed 0][permission 1]") != std::string::npos,
           "no grant after the refusal: " + r.events());
}

// A subscriber connection that cannot connect (its offer names a wrong DTLS
// fingerprint) ends the session once with "subscriber-failed".
void caseSubscriberFailed(Fixture& f) {
    control(f.base, "reset");
    Recorder rx, tx;
    lk::Client receiver, sender;
    // Armed before the receiver joins and for its identity alone; the last check confirms that the
    // sender's session stays open.
    control(f.base, "break-subscriber", "{\"identity\":\"zuna-broken\"}");
    joinOrFail(receiver, rx, token(f.base, "zuna-broken"));
    joinOrFail(sender, tx, token(f.base, "zuna-tx"));
    sender.publishAudio();
    expect(tx.waitFor("published 0"), "audio: " + tx.events());
    expectClosedOnce(rx, "subscriber-failed", 20s);
    expect(tx.count("closed") == 0, "the sender closed: " + tx.events());
}

// A second connect() on one client ends the first session without a word
// to its callbacks, and the second joins.
void caseSecondConnect(Fixture& f) {
    control(f.base, "reset");
    Recorder first, second, watcher;
    lk::Client c, other;
    // The watcher joins first, so it is there to see the first session leave. Its event proves
    // that the old session really ended, which the silence of the first recorder alone would not.
    joinOrFail(other, watcher, token(f.base, "zuna-watcher"));
    joinOrFail(c, first, token(f.base, "zuna-first"));
    const std::string before = first.events();
    // The same client gets a new recorder, which keeps the events of the two sessions apart.
    joinOrFail(c, second, token(f.base, "zuna-second"));
    expect(watcher.waitFor("left zuna-first"), "the first session stayed: " + watcher.events());
    std::this_thread::sleep_for(300ms);
    expect(first.events() == before, "the first session spoke after: " + first.events());
    expect(second.count("closed") == 0, "second: " + second.events());
}

// A participant that leaves is told by identity, once; the client's own
// session is not.
void caseParticipantLeft(Fixture& f) {
    control(f.base, "reset");
    Recorder a, b;
    lk::Client ca, cb;
    joinOrFail(ca, a, token(f.base, "zuna-stays"));
    joinOrFail(cb, b, token(f.base, "zuna-goes"));
    cb.close();
    expect(a.waitFor("left "), "no leave: " + a.events());
    // Gives a repeated leave event, or one sent to the wrong client, time to arrive before the
    // counts are checked.
    std::this_thread::sleep_for(300ms);
    expect(a.event("left ") == "left zuna-goes", a.events());
    expect(a.count("left ") == 1, "told twice: " + a.events());
    expect(b.count("left ") == 0, "the one that left was told: " + b.events());
}

// Two clients: one publishes microphone and camera, the other receives them;
// a key-frame request goes back; when the sender leaves its tracks go.
void caseMedia(Fixture& f) {
    control(f.base, "reset");
    // With an interval of one second, the ping pair that is looked for near the end comes soon.
    control(f.base, "ping", "{\"timeout\":15,\"interval\":1}");
    f.rx = std::make_shared<Recorder>();
    f.receiver = std::make_shared<lk::Client>();
    f.sender = std::make_shared<lk::Client>();
    f.tx = std::make_shared<Recorder>();
    Recorder& rx = *f.rx;
    Recorder& tx = *f.tx;
    lk::Client& receiver = *f.receiver;
    auto& sender = f.sender;
    joinOrFail(receiver, rx, token(f.base, "zuna-rx"));
    joinOrFail(*sender, tx, token(f.base, "zuna-tx"));
    expect(!sender->sendAudio(reinterpret_cast<const uint8_t*>("x"), 1, 960),
           "audio before the track opened");
    // Audio is confirmed before video is started, which gives two offers in a known order. The
    // checks on "a1", "v2" and the number of offers below depend on this.
    sender->publishAudio();
    expect(tx.waitFor("published 0"), "audio: " + tx.events());
    sender->publishVideo(320, 240);
    expect(tx.waitFor("published 1"), "video: " + tx.events());
    expect(rx.waitFor("track "), "no remote track: " + rx.events());

    std::vector<uint8_t> opus(60, 0xF8);
    // 2500 bytes are more than a usual 1500-byte network packet holds, so a frame does not fit
    // into one.
    std::vector<uint8_t> frame(2500, 0x10);
    // Keeps sending until ten packets of each kind have arrived, for at most 100 rounds. The 1 ms
    // waits are just a quick look at the counters.
    for (int i = 0; i < 100 && !(rx.waitPackets(0, 10, 1ms) && rx.waitPackets(1, 10, 1ms)); ++i) {
        // 960 is how far the RTP time moves per packet: Opus counts at 48 kHz, and 0.020 s x 48000
        // = 960, which fits the 20 ms sleep below.
        sender->sendAudio(opus.data(), opus.size(), 960);
        sender->sendVideo(frame.data(), frame.size(), static_cast<uint32_t>(i * 3000));
        std::this_thread::sleep_for(20ms);
    }
    expect(rx.waitPackets(0, 10, 1ms), "no audio packets: " + rx.events());
    expect(rx.waitPackets(1, 10, 1ms), "no video packets: " + rx.events());
    // audioStep() skips neighbours with a gap in their sequence numbers, so a lost packet does no
    // harm, but at least one unbroken pair must have arrived.
    expect(rx.audioStep(960), "audio RTP time does not advance by 960 a packet");
    expect(rx.count("track ") >= 2, "tracks: " + rx.events());
    // The mid of the remote video section, from "track MID zuna-tx sid 1".
    std::string all = rx.events();
    size_t at = all.find(" zuna-tx sid 1]");
    expect(at != std::string::npos, "video owner: " + all);
    // Searching backwards from the owner finds the start of this same event, and 7 is the length
    // of "[track ". For "[track 3 zuna-tx sid 1]" start is 7 and at is 8, so the mid is "3".
    size_t start = all.rfind("[track ", at) + 7;
    std::string mid = all.substr(start, at - start);
    receiver.requestKeyFrame(mid);
    expect(tx.waitFor("keyframe-request"), "no key-frame request: " + tx.events());

    // The removal is queued: sending stops once it has run, without a word to the server.
    sender->unpublish(lk::Kind::Video);
    bool stopped = false;
    // A sendVideo() that returns false is the sign that the removal has run; it is awaited for
    // about 50 x 20 ms = 1 s.
    for (int i = 0; i < 50 && !stopped; ++i) {
        stopped = !sender->sendVideo(frame.data(), frame.size(), 0);
        if (!stopped) std::this_thread::sleep_for(20ms);
    }
    expect(stopped, "video still sent after unpublish");
    expect(sender->sendAudio(opus.data(), opus.size(), 960), "audio stopped with the video");

    // The server saw what the client sent, a first pair of pings of the
    // sender's included (every second; the receiver's pings don't count).
    auto loggedRequests = [&] {
        // The empty body is passed on purpose: it makes control() send a GET, while its default
        // "{}" would be a POST.
        app::JsonValue log = control(f.base, "log", "");
        const app::JsonValue* all = log.find("requests");
        // Returned as a copy, because the pointer leads into the local log, which is gone after
        // the return.
        return all ? all->items : std::vector<app::JsonValue>();
    };
    auto senderPinged = [](const std::vector<app::JsonValue>& entries) {
        for (const app::JsonValue& entry : entries) {
            const app::JsonValue* req = entry.find("request");
            if (entry.getString("identity") == "zuna-tx" && req && req->find("pingReq")) return true;
        }
        return false;
    };
    std::vector<app::JsonValue> requests = loggedRequests();
    // Each round fetches the whole log again and stops at the first one with a pingReq of the
    // sender. The counts below use that same snapshot, so pings sent later cannot upset them.
    for (int i = 0; i < 150 && !senderPinged(requests); ++i) {
        std::this_thread::sleep_for(100ms);
        requests = loggedRequests();
    }
    expect(!requests.empty(), "no log");
    int addTracks = 0, offers = 0, pings = 0, pingReqs = 0;
    for (const app::JsonValue& entry : requests) {
        const app::JsonValue* req = entry.find("request");
        // Stands before the identity filter, so it holds for the receiver's requests as well.
        expect(entry.getBool("afterJoin"), "a request before the join");
        if (entry.getString("identity") != "zuna-tx" || !req) continue;
        if (const app::JsonValue* a = req->find("addTrack")) {
            ++addTracks;
            bool videoTrack = a->getString("type") == "VIDEO";
            expect(a->getString("cid").rfind(videoTrack ? "zuna-v-" : "zuna-a-", 0) == 0, "cid");
            expect(a->getString("name") == (videoTrack ? "camera" : "microphone"), "name");
            expect(a->getString("source") == (videoTrack ? "CAMERA" : "MICROPHONE"), "source");
            expect(a->getBool("disableRed"), "disableRed");
            if (videoTrack) expect(a->getInt("width") == 320 && a->getInt("height") == 240, "size");
        }
        if (const app::JsonValue* o = req->find("offer")) {
            ++offers;
            // The counter was raised just above, so the ids must run 1, 2 without a gap.
            expect(o->getInt("id") == offers, "offer id " + std::to_string(o->getInt("id")));
            const app::JsonValue* mids = o->find("midToTrackId");
            // The microphone was published first, so "a1" must be named in both offers, but "v2"
            // is looked for only in the second.
            expect(mids != nullptr && mids->getString("a1").rfind("zuna-a-", 0) == 0,
                   "a1 in mid_to_track_id");
            if (offers == 2) expect(mids->getString("v2").rfind("zuna-v-", 0) == 0, "v2 in mid_to_track_id");
        }
        pings += req->find("ping") != nullptr;
        pingReqs += req->find("pingReq") != nullptr;
    }
    // The log was read after the video was unpublished, so a further offer caused by that would
    // show up here as a third.
    expect(addTracks == 2 && offers == 2,
           "AddTracks and offers: " + std::to_string(addTracks) + " " + std::to_string(offers));
    expect(pings > 0 && pings == pingReqs,
           "pings in pairs: " + std::to_string(pings) + "/" + std::to_string(pingReqs));

    // caseRemoteTrackGone waits for the end of the track with this mid.
    f.videoMid = mid;
}

// After "media": the sender leaves, the receiver's sections go.
void caseRemoteTrackGone(Fixture& f) {
    // Without the clients that the media case left in the fixture there is nothing to close, so
    // naming this case alone makes it fail with this text.
    expect(f.sender && f.rx, "needs the media case first");
    f.sender->close();
    // A track that is gone is recorded with an empty identity and with "-" for the empty sid,
    // hence the two spaces: for mid "3" the line is "track 3  - 1".
    expect(f.rx->waitFor("track " + f.videoMid + "  - 1", 20s), "video track not gone: " + f.rx->events());
    f.receiver->close();
}

// close() while a packet's callback is running on the media layer's thread:
// close returns only after that callback has ended, and none starts later.
void caseCloseDuringMedia(Fixture& f) {
    control(f.base, "reset");
    // Atomic because the tap runs on the library's thread while this one reads them. Declared
    // before the clients, so they still exist while the clients are destroyed.
    std::atomic<bool> entered{false}, inside{false}, closed{false};
    std::atomic<int> afterClose{0};
    Recorder rx, tx;
    rx.tap = [&](const std::string&, lk::Kind, const uint8_t*, unsigned) {
        // Counted before the early return below, so each packet that arrives after close() is
        // noticed and not just the first.
        if (closed) ++afterClose;
        // exchange() lets only the first packet through to the sleep; later ones return at once.
        if (entered.exchange(true)) return;
        inside = true;
        // Long enough for the sending loop, which looks at entered every 20 ms, to reach close()
        // while this callback is still running.
        std::this_thread::sleep_for(300ms);
        inside = false;
    };
    lk::Client receiver, sender;
    joinOrFail(receiver, rx, token(f.base, "zuna-rx"));
    joinOrFail(sender, tx, token(f.base, "zuna-tx"));
    sender.publishAudio();
    expect(tx.waitFor("published 0"), "audio: " + tx.events());
    std::vector<uint8_t> opus(60, 0xF8);
    for (int i = 0; i < 250 && !entered; ++i) {
        sender.sendAudio(opus.data(), opus.size(), 960);
        std::this_thread::sleep_for(20ms);
    }
    expect(entered, "no packet reached the receiver: " + rx.events());
    receiver.close();
    // Set only once close() has returned, so packets delivered while it was still waiting are not
    // counted as late.
    closed = true;
    // If close() did not wait for the callback, inside would still be true here, as the sleep
    // lasts 300 ms.
    expect(!inside, "a packet's callback was still running when close() returned");
    // Goes on sending for about 200 ms, so that there are packets which could set off a late
    // callback.
    for (int i = 0; i < 10; ++i) {
        sender.sendAudio(opus.data(), opus.size(), 960);
        std::this_thread::sleep_for(20ms);
    }
    expect(afterClose == 0, std::to_string(afterClose) + " callbacks after close()");
    sender.close();
}

// One row of the table in main(); the name is compared in full with the program's arguments.
struct Case {
    const char* name;
    std::function<void(Fixture&)> run;
    // Runs only when named (it needs the browser page in the room).
    bool onlyNamed = false;
};

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // Winsock must be started before the first socket call, and the cases open sockets as soon as
    // they ask for a token.
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
#endif
    // One fixture serves the whole run, which is how the media case hands its clients to the next
    // one.
    Fixture f;
    // Cases run in this order, whatever the order of the arguments. "media" must stand before
    // "remote-track-gone", and the two that each wait about 30 s come last.
    const Case cases[] = {
        {"page", casePage, true},
        {"join", caseJoin},
        {"wrong-ca", caseWrongCa},
        {"leave", caseLeave},
        {"close-right-after-connect", caseCloseRightAfterConnect},
        {"permission", casePermission},
        {"rejected-add-track", caseRejectedAddTrack},
        {"permission-again", casePermissionAgain},
        {"subscriber-failed", caseSubscriberFailed},
        {"second-connect", caseSecondConnect},
        {"participant-left", caseParticipantLeft},
        {"media", caseMedia},
        {"remote-track-gone", caseRemoteTrackGone},
        {"close-during-media", caseCloseDuringMedia},
        {"silent", caseSilent},
        {"never-join", caseNeverJoin},
    };
    int passed = 0, failed = 0;
    for (const Case& c : cases) {
        // Without arguments every case runs except those marked onlyNamed; with arguments only the
        // named ones do.
        bool wanted = argc < 2 && !c.onlyNamed;
        for (int i = 1; i < argc; ++i) wanted |= std::string(argv[i]) == c.name;
        if (!wanted) continue;
        try {
            c.run(f);
            std::printf("media: %s passed\n", c.name);
            ++passed;
        } catch (const Failure& e) {
            std::printf("media: %s FAILED: %s\n", c.name, e.why.c_str());
            ++failed;
        }
        // Written out after each case, so the results so far are visible even if a later case
        // hangs.
        std::fflush(stdout);
    }
    lk::cleanup(2000);
    std::printf("media: %d passed, %d failed\n", passed, failed);
    // A run in which no case was wanted, for example because of a misspelt name, also returns 1.
    return failed == 0 && passed > 0 ? 0 : 1;
}
