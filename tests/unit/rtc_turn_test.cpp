/*
 * Plays a TURN server against a client whose clock and network are both faked, so lifetimes and
 * timeouts run without waiting. The client's send callback appends each datagram to a list; a test
 * parses the newest one, builds the answer around its method and transaction id, and feeds that
 * back through receive(). Time moves when a test assigns the clock, after which it must call
 * tick() for due work to happen. Later tests need an allocation first, so they start by running
 * the shared 401 exchange. The last two tests drive the retransmission table on its own.
 */
#include "media/rtc/ice/turn_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/rtc/ice/stun_crypto.h"

namespace {

using namespace rtc::ice;
using namespace std::chrono_literals;

const Address kServer = Address::v4(198, 51, 100, 1, 3478);
const Address kRelayed = Address::v4(198, 51, 100, 1, 50000);
const Address kMapped = Address::v4(203, 0, 113, 5, 40000);
const Address kPeer = Address::v4(192, 0, 2, 9, 7000);
const char kRealm[] = "zuna.test";
const char kUser[] = "user";
const char kPassword[] = "secret";

// Plays the server's side of one client, message by message.
class TurnScript : public ::testing::Test {
protected:
    // The clock the client reads through the lambda in makeClient. It starts an hour past the
    // epoch, which keeps it distinct from a default TimePoint.
    TimePoint now = TimePoint{} + std::chrono::hours(1);
    std::vector<Bytes> sent;
    std::vector<std::pair<Address, std::string>> received;
    std::string failure;
    bool ready = false;
    // The server's copy of the long-term key, derived from the right password. It signs the
    // scripted answers and checks the client's requests, whatever password the client itself was
    // given.
    std::string key = longTermKey(kUser, kRealm, kPassword);
    std::unique_ptr<TurnClient> client;

    void SetUp() override { client = makeClient(kPassword); }

    std::unique_ptr<TurnClient> makeClient(const std::string& password) {
        TurnClient::Callbacks cb;
        cb.send = [this](const Bytes& b) { sent.push_back(b); };
        cb.onReady = [this](const Address& relayed, const Address& mapped) {
            // Both addresses have to match, so a callback with a swapped or wrong address leaves
            // ready false and fails allocate().
            ready = relayed == kRelayed && mapped == kMapped;
        };
        cb.onFailed = [this](const std::string& reason) { failure = reason; };
        cb.onData = [this](const Address& peer, const std::uint8_t* d, std::size_t n) {
            received.emplace_back(peer, std::string(d, d + n));
        };
        // The callbacks and the clock capture this, so the client reads the fixture's members
        // directly. Calling makeClient again replaces the client but keeps what sent already
        // holds.
        return std::make_unique<TurnClient>(TurnClient::Config{kServer, kUser, password}, cb,
                                            [this] { return now; });
    }

    // The last datagram the client sent, as a STUN message.
    StunMessage lastRequest() {
        // Uses EXPECT because gtest's ASSERT macros need a function returning void. If nothing was
        // sent, the test is marked failed and a default message comes back.
        StunMessage m;
        EXPECT_FALSE(sent.empty());
        if (!sent.empty()) {
            EXPECT_TRUE(parseStun(sent.back().data(), sent.back().size(), m));
        }
        return m;
    }

    // Expects the client to recognise the message. Tests that deliver something it may refuse call
    // receive() themselves.
    void reply(const StunMessage& response, std::string_view signKey) {
        Bytes b = response.encode(signKey);
        EXPECT_TRUE(client->receive(b.data(), b.size()));
    }

    // Serves for both 401 and 438, since each hands the client a realm and a nonce to sign its
    // next attempt with. Method and transaction id are copied from the request so that the client
    // can match the answer.
    StunMessage challenge(const StunMessage& request, int code, const std::string& nonce) {
        StunMessage r(StunClass::Error, request.method, request.transactionId);
        r.addErrorCode(code, "challenge");
        r.addString(stun_attr::kRealm, kRealm);
        r.addString(stun_attr::kNonce, nonce);
        return r;
    }

    // Runs the allocation through the 401 challenge.
    void allocate() {
        // The first request goes out unsigned because the client does not know realm or nonce yet;
        // the 401 supplies them, and the second request must carry them under a new transaction
        // id.
        client->allocate();
        StunMessage first = lastRequest();
        EXPECT_EQ(first.method, StunMethod::Allocate);
        EXPECT_FALSE(first.hasIntegrity());
        std::uint32_t transport = 0;
        EXPECT_TRUE(first.getU32(stun_attr::kRequestedTransport, transport));
        // The protocol number sits in the top byte of the 32-bit value and the other three are
        // reserved: UDP is 17, so the attribute reads 0x11000000.
        EXPECT_EQ(transport, 17u << 24);
        reply(challenge(first, 401, "nonce-1"), {});

        StunMessage second = lastRequest();
        EXPECT_EQ(second.method, StunMethod::Allocate);
        EXPECT_NE(second.transactionId, first.transactionId);
        EXPECT_EQ(second.getString(stun_attr::kUsername), kUser);
        EXPECT_EQ(second.getString(stun_attr::kRealm), kRealm);
        EXPECT_EQ(second.getString(stun_attr::kNonce), "nonce-1");
        EXPECT_TRUE(second.checkIntegrity(key));
        StunMessage ok(StunClass::Success, StunMethod::Allocate, second.transactionId);
        ok.addAddress(stun_attr::kXorRelayedAddress, kRelayed);
        ok.addAddress(stun_attr::kXorMappedAddress, kMapped);
        // The refresh times expected further down follow from these 600 seconds.
        ok.addU32(stun_attr::kLifetime, 600);
        reply(ok, key);
        EXPECT_TRUE(ready);
        EXPECT_EQ(client->state(), TurnClient::State::Ready);
    }

    // A bare success without attributes, enough for permission, channel and refresh requests. An
    // Allocate answer needs addresses and a lifetime, so allocate() builds its own.
    void succeed(const StunMessage& request) {
        reply(StunMessage(StunClass::Success, request.method, request.transactionId), key);
    }
};

TEST_F(TurnScript, AllocatesThroughTheChallenge) {
    allocate();
}

TEST_F(TurnScript, WrongPasswordFails) {
    client = makeClient("wrong");
    client->allocate();
    reply(challenge(lastRequest(), 401, "n"), {});
    // The first 401 answers an unsigned request and is part of the normal exchange. This one
    // answers a signed request, so the credentials themselves were refused and the client gives up
    // instead of looping.
    reply(challenge(lastRequest(), 401, "n"), {});
    EXPECT_EQ(client->state(), TurnClient::State::Failed);
    EXPECT_NE(failure.find("401"), std::string::npos);
}

TEST_F(TurnScript, ForgedSuccessIsIgnoredAndTimesOut) {
    client->allocate();
    reply(challenge(lastRequest(), 401, "n"), {});
    StunMessage request = lastRequest();
    StunMessage forged(StunClass::Success, StunMethod::Allocate, request.transactionId);
    forged.addAddress(stun_attr::kXorRelayedAddress, kRelayed);
    // The transaction id is right but the signature is made with another key, so the integrity
    // check is what has to turn this answer away. The request must stay pending afterwards.
    Bytes b = forged.encode("not the key");
    client->receive(b.data(), b.size());
    EXPECT_FALSE(ready);
    std::size_t sends = sent.size();
    // Jumps from one deadline to the next. The bound of 40 ends the test even if the client never
    // leaves Allocating.
    for (int i = 0; i < 40 && client->state() == TurnClient::State::Allocating; ++i) {
        now = client->nextTick();
        client->tick();
    }
    EXPECT_EQ(client->state(), TurnClient::State::Failed);
    // The request's first transmission was counted in sends already; six repeats bring it to
    // seven, the same schedule the StunTransactions test spells out.
    EXPECT_EQ(sent.size() - sends, 6u);  // retransmissions of the request
}

// Data waits for the permission; a stale nonce is renewed; then a channel.
TEST_F(TurnScript, PermissionThenChannel) {
    allocate();
    const std::string one = "one";
    const std::string two = "two";
    ASSERT_TRUE(client->sendTo(kPeer, reinterpret_cast<const std::uint8_t*>(one.data()), one.size()));
    ASSERT_TRUE(client->sendTo(kPeer, reinterpret_cast<const std::uint8_t*>(two.data()), two.size()));
    StunMessage permission = lastRequest();
    EXPECT_EQ(permission.method, StunMethod::CreatePermission);
    // Two sendTo calls for one peer share a single CreatePermission request; a second request
    // would make this 4.
    EXPECT_EQ(sent.size(), 3u);  // the two allocations and this request; the data is held
    // 438 means the nonce is stale, not that the credentials are wrong. The client has to repeat
    // the request with the new nonce and stay usable.
    reply(challenge(permission, 438, "nonce-2"), {});
    StunMessage again = lastRequest();
    EXPECT_EQ(again.method, StunMethod::CreatePermission);
    EXPECT_EQ(again.getString(stun_attr::kNonce), "nonce-2");
    EXPECT_TRUE(again.checkIntegrity(key));
    Address peer;
    ASSERT_TRUE(again.getAddress(stun_attr::kXorPeerAddress, peer));
    // Permissions apply to a host and ignore the port, hence sameHost here, while the Send
    // indications below must name the full address.
    EXPECT_TRUE(peer.sameHost(kPeer));
    std::size_t before = sent.size();
    succeed(again);
    EXPECT_TRUE(client->hasPermission(kPeer));
    // The two held datagrams as Send indications, in order, and the channel request.
    ASSERT_EQ(sent.size(), before + 3);
    std::vector<std::string> indications;
    StunMessage bind;
    // Sorts the three datagrams by class, so the place of the channel request among them does not
    // matter here, while the order of the two data datagrams does.
    for (std::size_t i = before; i < sent.size(); ++i) {
        StunMessage m;
        ASSERT_TRUE(parseStun(sent[i].data(), sent[i].size(), m));
        if (m.cls == StunClass::Request) {
            bind = m;
            continue;
        }
        EXPECT_EQ(m.cls, StunClass::Indication);
        EXPECT_EQ(m.method, StunMethod::Send);
        ASSERT_TRUE(m.getAddress(stun_attr::kXorPeerAddress, peer));
        EXPECT_EQ(peer, kPeer);
        indications.push_back(m.getString(stun_attr::kData));
    }
    EXPECT_EQ(indications, (std::vector<std::string>{one, two}));
    EXPECT_EQ(bind.method, StunMethod::ChannelBind);
    std::uint32_t channel = 0;
    ASSERT_TRUE(bind.getU32(stun_attr::kChannelNumber, channel));
    // The channel number fills the upper 16 bits and the lower 16 are reserved. 0x4000 is the
    // first number of the channel range.
    EXPECT_EQ(channel, 0x4000u << 16);
    succeed(bind);
    EXPECT_TRUE(client->hasChannel(kPeer));
    ASSERT_TRUE(client->sendTo(kPeer, reinterpret_cast<const std::uint8_t*>(one.data()), one.size()));
    // With the channel bound, data goes out behind a four-byte header, channel 0x4000 and length
    // 3, in place of a Send indication. No padding follows the three bytes.
    EXPECT_EQ(sent.back(), (Bytes{0x40, 0x00, 0x00, 0x03, 'o', 'n', 'e'}));

    // Incoming: a Data indication and ChannelData from the peer.
    StunMessage data(StunClass::Indication, StunMethod::Data, newTransactionId());
    data.addAddress(stun_attr::kXorPeerAddress, kPeer);
    data.addString(stun_attr::kData, "hello");
    reply(data, {});
    Bytes framed = encodeChannelData(0x4000, reinterpret_cast<const std::uint8_t*>("bye"), 3);
    EXPECT_TRUE(client->receive(framed.data(), framed.size()));
    // 0x4001 was never bound, so there is no peer to credit the data to. receive() returns false
    // and the count of two below shows that nothing was delivered.
    Bytes unknownChannel = encodeChannelData(0x4001, reinterpret_cast<const std::uint8_t*>("x"), 1);
    EXPECT_FALSE(client->receive(unknownChannel.data(), unknownChannel.size()));
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], std::make_pair(kPeer, std::string("hello")));
    EXPECT_EQ(received[1], std::make_pair(kPeer, std::string("bye")));
}

TEST_F(TurnScript, RefreshesBeforeExpiryAndDeallocatesOnClose) {
    allocate();
    const std::string x = "x";
    client->sendTo(kPeer, reinterpret_cast<const std::uint8_t*>(x.data()), 1);
    succeed(lastRequest());  // permission
    // Answering the permission releases the held datagram and the channel request. This line works
    // because the channel request is the last of them.
    succeed(lastRequest());  // channel
    TimePoint start = now;
    std::vector<std::pair<Millis, StunMethod>> refreshes;
    // Each pass moves the clock to the client's next deadline and answers whatever it sends. The
    // pass that reaches 720 s is the one that ends the loop.
    while (now < start + 700s) {
        now = client->nextTick();
        std::size_t before = sent.size();
        client->tick();
        for (std::size_t i = before; i < sent.size(); ++i) {
            StunMessage m;
            ASSERT_TRUE(parseStun(sent[i].data(), sent[i].size(), m));
            refreshes.emplace_back(std::chrono::duration_cast<Millis>(now - start), m.method);
            succeed(m);
        }
    }
    // Permissions are renewed every 240 s, which is 60 s before their standard 300 s run out. The
    // allocation and the channel, 600 s each, follow at 540 s, allocation first. The comparison
    // below covers the first four entries.
    const std::vector<std::pair<Millis, StunMethod>> expected = {
        {240s, StunMethod::CreatePermission}, {480s, StunMethod::CreatePermission},
        {540s, StunMethod::Refresh},          {540s, StunMethod::ChannelBind},
        {720s, StunMethod::CreatePermission},
    };
    ASSERT_GE(refreshes.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(refreshes[i].first, expected[i].first) << i;
        EXPECT_EQ(refreshes[i].second, expected[i].second) << i;
    }
    client->close();
    StunMessage last = lastRequest();
    EXPECT_EQ(last.method, StunMethod::Refresh);
    // Starts at 1 so that an attribute that was not read cannot pass for the expected zero.
    std::uint32_t lifetime = 1;
    EXPECT_TRUE(last.getU32(stun_attr::kLifetime, lifetime));
    EXPECT_EQ(lifetime, 0u);
    EXPECT_TRUE(last.checkIntegrity(key));
    // A Refresh with lifetime 0 gives the allocation up. The client is Closed without waiting for
    // the answer, and TimePoint::max() means that no timer is left.
    EXPECT_EQ(client->state(), TurnClient::State::Closed);
    EXPECT_EQ(client->nextTick(), TimePoint::max());
}

TEST_F(TurnScript, LostAllocationIsReported) {
    allocate();
    // 600 s of lifetime less the 60 s margin. Without a permission or channel, the allocation's
    // refresh is the newest datagram.
    now += 540s;
    client->tick();
    StunMessage refresh = lastRequest();
    ASSERT_EQ(refresh.method, StunMethod::Refresh);
    StunMessage gone(StunClass::Error, StunMethod::Refresh, refresh.transactionId);
    gone.addErrorCode(437, "Allocation Mismatch");
    // Signed with the real key, so the client may believe it. Unlike 438, a 437 is not retried:
    // the allocation is gone, and sendTo refuses data from then on.
    reply(gone, key);
    EXPECT_EQ(client->state(), TurnClient::State::Failed);
    EXPECT_NE(failure.find("437"), std::string::npos);
    const std::string x = "x";
    EXPECT_FALSE(client->sendTo(kPeer, reinterpret_cast<const std::uint8_t*>(x.data()), 1));
}

TEST_F(TurnScript, BoundsWhatItHolds) {
    allocate();
    const Bytes small(10, 1);
    // The permission is never answered here, so all eight datagrams stay held and the ninth is
    // refused.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(client->sendTo(kPeer, small.data(), small.size()));
    EXPECT_FALSE(client->sendTo(kPeer, small.data(), small.size()));
    // Sent to a peer that holds nothing yet, so its size is what is being tested.
    const Bytes huge(65001, 1);
    EXPECT_FALSE(client->sendTo(Address::v4(192, 0, 2, 10, 1), huge.data(), huge.size()));
    Address v6;
    ASSERT_TRUE(Address::parse("2001:db8::1", 1, v6));
    // The relayed address is IPv4, and a peer of the other family is refused.
    EXPECT_FALSE(client->sendTo(v6, small.data(), small.size()));
}

}  // namespace

namespace {

using namespace rtc::ice;
using namespace std::chrono_literals;

// A request goes out at 0, 0.5, 1.5, 3.1, 4.7, 6.3 and 7.9 s and is given up at 9.5 s.
TEST(StunTransactions, RetransmitsWithBackoffThenGivesUp) {
    TimePoint start = TimePoint{} + std::chrono::hours(1);
    TimePoint now = start;
    StunTransactions table;
    std::vector<Millis> sends;
    bool timedOut = false;
    TransactionId id = newTransactionId();
    table.start(
        id, Address::v4(192, 0, 2, 1, 3478), Bytes{1},
        [&](const Bytes&) { sends.push_back(std::chrono::duration_cast<Millis>(now - start)); },
        [&](const StunMessage* r) { timedOut = r == nullptr; }, now);
    // The table reports TimePoint::max() once nothing is pending, which ends the loop after the
    // give-up.
    while (table.nextDue() != TimePoint::max()) {
        now = table.nextDue();
        table.tick(now);
    }
    // The gaps double from 500 to 1000 ms, then stay at 1600 ms instead of growing to 2000. One
    // more gap after the seventh send, 7900 + 1600, gives the 9500 ms at which the handler is
    // called with null.
    EXPECT_EQ(sends, (std::vector<Millis>{0ms, 500ms, 1500ms, 3100ms, 4700ms, 6300ms, 7900ms}));
    EXPECT_TRUE(timedOut);
    EXPECT_EQ(now - start, 9500ms);
}

TEST(StunTransactions, MatchesResponsesByIdAndSource) {
    TimePoint now = TimePoint{} + std::chrono::hours(1);
    StunTransactions table;
    const Address server = Address::v4(192, 0, 2, 1, 3478);
    TransactionId id = newTransactionId();
    int answers = 0;
    table.start(
        id, server, Bytes{1}, [](const Bytes&) {}, [&](const StunMessage* r) { answers += r != nullptr; },
        now);
    StunMessage other(StunClass::Success, StunMethod::Binding, newTransactionId());
    StunMessage response(StunClass::Success, StunMethod::Binding, id);
    EXPECT_FALSE(table.complete(other, server));
    // Same host and id, but port 3479 instead of 3478. A refused response must leave the
    // transaction pending, or the next line could not succeed.
    EXPECT_FALSE(table.complete(response, Address::v4(192, 0, 2, 1, 3479)));
    EXPECT_TRUE(table.complete(response, server));
    // A repeated answer finds nothing, because completing the transaction removed it; the handler
    // therefore ran once.
    EXPECT_FALSE(table.complete(response, server));
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(table.size(), 0u);
}

}  // namespace
