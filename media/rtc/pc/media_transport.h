#pragma once
// The one transport of a bundled peer connection: UDP sockets on the I/O
// loop, the ICE agent, DTLS for the SRTP keys and SRTP/SRTCP, with the
// datagrams told apart by their first byte (RFC 7983).
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "media/rtc/configuration.h"
#include "media/rtc/dtls/dtls_transport.h"
#include "media/rtc/dtls/srtp_session.h"
#include "media/rtc/ice/agent.h"
#include "media/rtc/message.h"
#include "media/rtc/net/io_loop.h"
#include "media/rtc/net/udp_socket.h"

namespace rtc::impl {

class MediaTransport : public std::enable_shared_from_this<MediaTransport> {
public:
    // As the peer connection reports it.
    enum class State { New, Connecting, Connected, Disconnected, Failed, Closed };

    // Every callback runs on the loop thread, with no lock of the transport held.
    struct Callbacks {
        std::function<void(const ice::IceCandidate& candidate)> onLocalCandidate;
        std::function<void()> onGatheringDone;
        std::function<void(State state)> onStateChange;
        // One unprotected RTP or RTCP packet of the peer.
        std::function<void(message_ptr packet)> onPacket;
    };

    // A transport whose agent starts in the given role; its ICE credentials
    // are known at once. Nothing goes out on the network before gather().
    MediaTransport(std::shared_ptr<IoLoop> loop, const Configuration& config,
                   std::shared_ptr<Certificate> certificate, ice::IceRole role, Callbacks callbacks);
    ~MediaTransport();
    MediaTransport(const MediaTransport&) = delete;
    MediaTransport& operator=(const MediaTransport&) = delete;

    const std::string& localUfrag() const { return ufrag_; }
    const std::string& localPassword() const { return password_; }

    // Any thread: looks the servers' names up without blocking, then opens
    // the host sockets and starts gathering; once.
    void gather();
    // Any thread: the peer's ICE credentials, certificate fingerprint and
    // DTLS role; the first call counts for DTLS, a later one may only
    // change the ICE credentials (an ICE restart is not supported).
    void setRemote(const std::string& ufrag, const std::string& password, const std::string& fingerprint,
                   DtlsRole localRole);
    void addRemoteCandidate(const ice::IceCandidate& candidate);
    void setRemoteGatheringDone();
    // Any thread: protects one RTP or RTCP packet (in place) and sends it on
    // the selected pair. False before the keys are known or when it could
    // not go.
    bool send(message_ptr packet);
    // Any thread: ends everything; no callback runs after it has returned
    // on the loop thread (on another thread one already running finishes).
    void close();

private:
    using Deferred = std::vector<std::function<void()>>;
    void runAgent(const std::function<void(ice::IceAgent&)>& call);
    void drain(Deferred& later);
    void schedule();
    void onTimer();
    void resolveServers(size_t next);
    void addServer(const IceServer& server, const std::vector<SocketAddress>& found, const std::string& error);
    void startSockets();
    void onIceState(ice::IceState state);
    void onDatagram(std::vector<uint8_t> datagram);
    void startDtls();
    void onDtlsState(DtlsTransport::State state);
    void setState(State state);
    // Loop thread: work of the transport ended by an exception; it fails,
    // with the reason in the log.
    void fail(const std::string& reason);
    // The FailHandler of the transport's work on the loop.
    IoLoop::FailHandler failer();
    bool sendDatagram(const uint8_t* data, size_t size);

    const std::shared_ptr<IoLoop> loop_;
    const Configuration config_;
    const std::shared_ptr<Certificate> certificate_;
    Callbacks callbacks_;  // loop thread
    std::string ufrag_;
    std::string password_;

    std::mutex agentMutex_;  // the agent, deferred_, sockets_
    std::unique_ptr<ice::IceAgent> agent_;
    Deferred deferred_;
    std::map<int, std::shared_ptr<UdpSocket>> sockets_;

    // Loop thread only.
    bool gathering_ = false;
    std::vector<ice::IceServerAddress> servers_;  // resolved so far
    bool remoteSet_ = false;
    std::string remoteFingerprint_;
    DtlsRole dtlsRole_ = DtlsRole::Client;
    ice::IceState iceState_ = ice::IceState::New;
    std::unique_ptr<DtlsTransport> dtls_;
    std::vector<std::vector<uint8_t>> earlyDtls_;
    State state_ = State::New;
    IoLoop::TimerId timer_ = 0;
    int64_t timerAt_ = 0;

    std::atomic<bool> closed_{false};
    std::shared_ptr<SrtpSession> srtp_;  // under srtpMutex_
    std::mutex srtpMutex_;
};

}  // namespace rtc::impl
