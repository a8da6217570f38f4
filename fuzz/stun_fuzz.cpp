// Parses arbitrary bytes as STUN and ChannelData; whatever parses must
// re-encode to the same message, and a datagram the ICE agent receives (also
// signed again so that it passes the integrity check) must never break it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "media/rtc/ice/agent.h"
#include "media/rtc/ice/stun.h"

namespace {

using namespace rtc::ice;

void require(bool condition) {
    if (!condition) std::abort();
}

// Starts an hour after the clock's zero point and moves only at the end of an input, so timing
// doesn't depend on the machine.
TimePoint fakeNow = TimePoint{} + std::chrono::hours(1);

// Built on first use and kept for the whole process, so its state carries over from one input to
// the next. A failure can therefore depend on the inputs that came before.
IceAgent& agent() {
    static std::unique_ptr<IceAgent> a = [] {
        IceAgent::Config config;
        config.role = IceRole::Controlled;
        config.tieBreaker = 1000;
        IceAgent::Callbacks cb;
        // Outgoing datagrams are dropped, so no network is touched.
        cb.send = [](IceAgent::SocketId, const Address&, const std::uint8_t*, std::size_t) {};
        auto made = std::make_unique<IceAgent>(config, cb, [] { return fakeNow; });
        // The host socket is added before gathering so that there is a local address to gather.
        made->addHostSocket(1, Address::v4(10, 0, 0, 1, 5000));
        made->gather();
        made->setRemoteCredentials("peer", "peer-password-0123456789");
        IceCandidate c;
        // This address and port are the ones the raw input is later said to come from, so the
        // agent sees it as sent by a known candidate.
        parseCandidate("candidate:1 1 udp 2122260223 10.0.0.2 6000 typ host", c);
        made->addRemoteCandidate(c);
        return made;
    }();
    return *a;
}

void checkGetters(const StunMessage& m) {
    Address a;
    for (std::uint16_t type : {stun_attr::kXorMappedAddress, stun_attr::kMappedAddress,
                               stun_attr::kXorPeerAddress, stun_attr::kXorRelayedAddress}) {
        // An address that was read must be IPv4 with 4 bytes or IPv6 with 16. After a failed read
        // nothing is checked, since the variable may still hold the previous one.
        if (m.getAddress(type, a)) require(a.valid() && (a.size() == 4 || a.size() == 16));
    }
    std::uint32_t u32 = 0;
    std::uint64_t u64 = 0;
    m.getU32(stun_attr::kPriority, u32);
    m.getU64(stun_attr::kIceControlling, u64);
    int code = m.errorCode();
    // 0 stands for no usable error code; others must lie in STUN's range of 300 to 699.
    require(code == 0 || (code >= 300 && code <= 699));
    m.getUnknownAttributes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint16_t channel = 0;
    const std::uint8_t* payload = nullptr;
    std::size_t payloadLength = 0;
    if (parseChannelData(data, size, channel, payload, payloadLength)) {
        require(isChannelNumber(channel) && payload + payloadLength <= data + size);
    }

    StunMessage m;
    if (parseStun(data, size, m)) {
        checkGetters(m);
        // The result is ignored because arbitrary input is seldom signed with this key; the check
        // only has to cope with the message.
        m.checkIntegrity("key");
        Bytes again = m.encode("key");
        StunMessage back;
        require(parseStun(again.data(), again.size(), back));
        require(back.cls == m.cls && back.method == m.method && back.transactionId == m.transactionId);
        // Encoding with a key signs the message, yet the counts must match, so the integrity value
        // may not show up as one more attribute.
        require(back.attributes.size() == m.attributes.size());
        for (std::size_t i = 0; i < m.attributes.size(); ++i) {
            require(back.attributes[i].type == m.attributes[i].type);
            require(back.attributes[i].value == m.attributes[i].value);
        }
        require(back.checkIntegrity("key"));
        if (m.cls == StunClass::Request) {
            // Signed for the agent, so the checks behind the integrity run too.
            Bytes forAgent = m.encode(agent().localPassword());
            // Comes from an address that was not added as a candidate, so the agent also meets a
            // correctly signed request from an unknown sender.
            agent().receive(1, Address::v4(10, 0, 0, 3, 7000), forAgent.data(), forAgent.size());
        }
    }
    // The unchanged bytes go to the agent even when they did not parse as STUN.
    agent().receive(1, Address::v4(10, 0, 0, 2, 6000), data, size);
    // The clock moves before tick, so timers see the new time; 100 inputs make one second.
    fakeNow += std::chrono::milliseconds(10);
    agent().tick();
    return 0;
}
