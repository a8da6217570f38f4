/*
 * Runs ICE agents against each other without sleeping: simulated time moves only when runUntil
 * sets the clock to the next due packet, task or agent tick. A datagram from an agent enters send,
 * which drops it by rule or queues it, and step later hands it to the handler attached to its
 * destination address. Signalling between peers takes a separate queue of delayed tasks. Add the
 * peers first, connect them with signal once per direction, then call runUntil or advance. The
 * callbacks keep raw pointers to the Sim and its peers, so the Sim must not move and must outlive
 * them.
 */
#pragma once

// An in-memory UDP network with a fake clock, for ICE agents in tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/rtc/ice/agent.h"

namespace rtc::ice::test {

class Sim {
public:
    using Deliver = std::function<void(const Address& from, const Bytes& data)>;
    using DropRule = std::function<bool(const Address& from, const Address& to, const Bytes& data)>;

    // Held by unique_ptr in peers_, so the pointers captured by the callbacks stay valid when that
    // vector grows.
    struct Peer {
        std::string name;
        std::unique_ptr<IceAgent> agent;
        std::map<IceAgent::SocketId, Address> sockets;
        std::vector<IceCandidate> candidates;
        bool gatheringDone = false;
        std::vector<IceState> states;
        std::vector<Bytes> received;
        // Called with each local candidate, then with nullptr at the end.
        std::vector<std::function<void(const IceCandidate*)>> listeners;

        // Looks through the history of states, so it also finds one the agent has already left;
        // connected() asks for the current state only.
        bool reached(IceState s) const { return std::find(states.begin(), states.end(), s) != states.end(); }
        bool connected() const {
            return agent->state() == IceState::Connected || agent->state() == IceState::Completed;
        }
        bool sendText(const std::string& text) {
            return agent->send(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        }
        bool receivedText(const std::string& text) const {
            return std::find(received.begin(), received.end(), Bytes(text.begin(), text.end())) !=
                   received.end();
        }
    };

    // Read when a packet is sent, so a change leaves packets already in flight as they are.
    Millis latency{5};
    DropRule drop;
    int delivered = 0;
    // Counts packets refused by the drop rule and those whose destination has no endpoint on
    // arrival.
    int dropped = 0;

    TimePoint now() const { return now_; }
    NowFn clock() {
        return [this] { return now_; };
    }

    // A peer with one socket per host address (ids 1, 2, ...), gathering at once.
    Peer& addPeer(const std::string& name, IceAgent::Config config, const std::vector<Address>& hosts) {
        auto owned = std::make_unique<Peer>();
        Peer* p = owned.get();
        p->name = name;
        IceAgent::Callbacks cb;
        // The socket id becomes the sender's address; an id that addSocket never registered makes
        // at() throw.
        cb.send = [this, p](IceAgent::SocketId socket, const Address& to, const std::uint8_t* data,
                            std::size_t length) { send(p->sockets.at(socket), to, data, length); };
        cb.onLocalCandidate = [p](const IceCandidate& c) {
            p->candidates.push_back(c);
            for (auto& l : p->listeners) l(&c);
        };
        cb.onGatheringDone = [p] {
            p->gatheringDone = true;
            for (auto& l : p->listeners) l(nullptr);
        };
        cb.onStateChange = [p](IceState s) { p->states.push_back(s); };
        cb.onData = [p](const std::uint8_t* data, std::size_t length) {
            p->received.emplace_back(data, data + length);
        };
        p->agent = std::make_unique<IceAgent>(std::move(config), std::move(cb), clock());
        // Candidates reported during these calls find no listeners yet; they stay in the peer's
        // list, from which signal replays them.
        for (const Address& a : hosts) addSocket(*p, a);
        peers_.push_back(std::move(owned));
        return *p;
    }

    // One more socket of the peer (ids 1, 2, ... in order).
    void addSocket(Peer& p, const Address& address) {
        IceAgent::SocketId id = static_cast<IceAgent::SocketId>(p.sockets.size()) + 1;
        // Stored before the agent hears of the socket, so a send made from inside addHostSocket
        // would already find its address.
        p.sockets[id] = address;
        EXPECT_TRUE(p.agent->addHostSocket(id, address));
        Peer* peer = &p;
        attach(address, [peer, id](const Address& from, const Bytes& data) {
            peer->agent->receive(id, from, data.data(), data.size());
        });
    }

    // Something else on the network (a server) that receives at `address`.
    void attach(const Address& address, Deliver deliver) { endpoints_[address] = std::move(deliver); }

    void send(const Address& from, const Address& to, const std::uint8_t* data, std::size_t length) {
        Bytes bytes(data, data + length);
        // The rule decides at sending time, so setting it later does not stop packets already
        // queued.
        if (drop && drop(from, to, bytes)) {
            ++dropped;
            return;
        }
        packets_.push_back(Packet{now_ + latency, from, to, std::move(bytes)});
    }

    void after(Millis delay, std::function<void()> task) {
        tasks_.push_back(Task{now_ + delay, std::move(task)});
    }

    // Signalling from `from` to `to`: credentials after credentialsDelay;
    // each candidate (as text) and end-of-candidates after candidatesDelay.
    void signal(Peer& from, Peer& to, Millis credentialsDelay, Millis candidatesDelay,
                bool candidates = true) {
        // Credentials are read now, not when they arrive, so a later change in the sender is not
        // passed on.
        std::string ufrag = from.agent->localUfrag();
        std::string password = from.agent->localPassword();
        Peer* target = &to;
        after(credentialsDelay,
              [target, ufrag, password] { target->agent->setRemoteCredentials(ufrag, password); });
        if (!candidates) return;
        auto forward = [this, target, candidatesDelay](const IceCandidate* c) {
            if (!c) {
                after(candidatesDelay, [target] { target->agent->setRemoteGatheringDone(); });
                return;
            }
            std::string text = formatCandidate(*c);
            // The text form takes each candidate through both the formatter and the parser; a
            // parse failure ends only this task, not the test.
            after(candidatesDelay, [target, text] {
                IceCandidate parsed;
                ASSERT_TRUE(parseCandidate(text, parsed));
                target->agent->addRemoteCandidate(parsed);
            });
        };
        // Replays what was gathered before this call, with the end marker last; the listener then
        // covers whatever comes later.
        for (const IceCandidate& c : from.candidates) forward(&c);
        if (from.gatheringDone) forward(nullptr);
        from.listeners.push_back(forward);
    }

    // Runs the network and the agents until `done` holds or `limit` of
    // simulated time has passed; the value of `done` at the end.
    bool runUntil(const std::function<bool()>& done, Millis limit) {
        TimePoint deadline = now_ + limit;
        while (true) {
            // Everything due now, until nothing is; work that stays due is a busy loop.
            int rounds = 0;
            while (step()) {
                if (++rounds > 1000) {
                    ADD_FAILURE() << "work stays due at the same time";
                    return false;
                }
            }
            // Checked only once nothing is due, so a condition that holds briefly between two
            // steps of the same instant goes unseen.
            if (done()) return true;
            TimePoint next = TimePoint::max();
            for (const Packet& p : packets_) next = std::min(next, p.at);
            for (const Task& t : tasks_) next = std::min(next, t.at);
            for (auto& p : peers_) next = std::min(next, p->agent->nextTick());
            // Work due exactly at the deadline still runs. With a latency of 5 ms, a packet sent
            // at the start arrives under a limit of 5 ms; under 4 ms it stays queued for the next
            // run.
            if (next > deadline) {
                now_ = deadline;
                return done();
            }
            // All due work has run by here, so this would loop without progress. It also means
            // `done` must not queue work that is due at once.
            if (next <= now_) {
                ADD_FAILURE() << "a wake-up time in the past that does no work";
                return false;
            }
            now_ = next;
        }
    }

    void advance(Millis d) {
        runUntil([] { return false; }, d);
    }

private:
    struct Packet {
        TimePoint at;
        Address from;
        Address to;
        Bytes data;
    };
    struct Task {
        TimePoint at;
        std::function<void()> run;
    };

    // Removes due items before any of them runs, so handlers can queue more without disturbing the
    // iteration. The stable partition keeps sending order: at time 5, items due at 5, 7 and 5 give
    // back both fives in order and leave the 7.
    template <typename T>
    std::vector<T> takeDue(std::vector<T>& items) {
        std::vector<T> due;
        auto split =
            std::stable_partition(items.begin(), items.end(), [&](const T& t) { return t.at > now_; });
        std::move(split, items.end(), std::back_inserter(due));
        items.erase(split, items.end());
        return due;
    }

    // One pass at the current time: packets, then tasks, then agent ticks. Work queued meanwhile
    // with no delay waits for a later pass, which the true result makes runUntil start.
    bool step() {
        bool worked = false;
        for (const Packet& p : takeDue(packets_)) {
            worked = true;
            auto e = endpoints_.find(p.to);
            if (e == endpoints_.end()) {
                ++dropped;
                continue;
            }
            ++delivered;
            e->second(p.from, p.data);
        }
        for (Task& t : takeDue(tasks_)) {
            worked = true;
            t.run();
        }
        for (auto& p : peers_) {
            if (p->agent->nextTick() <= now_) {
                worked = true;
                p->agent->tick();
            }
        }
        return worked;
    }

    // Starting an hour in keeps the clock distinct from a default TimePoint and leaves room to
    // subtract from it.
    TimePoint now_ = TimePoint{} + std::chrono::hours(1);
    std::vector<std::unique_ptr<Peer>> peers_;
    std::map<Address, Deliver> endpoints_;
    std::vector<Packet> packets_;
    std::vector<Task> tasks_;
};

}  // namespace rtc::ice::test
