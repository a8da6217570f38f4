// The room's router of received camera video: which remote video track
// belongs to which participant and which viewer waits for it. One per room
// window, shared with the talk controller and the camera viewers; the camera
// layer's operations fill and read it under its lock.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace lk {
class Client;
}

namespace app {

struct VideoSink;

struct VideoRoute {
    std::mutex lock;
    std::shared_ptr<lk::Client> client;  // the voice connection; empty when none
    std::map<std::string, std::string> identityByMid;
    std::map<std::string, std::string> midByIdentity;
    std::map<std::string, std::weak_ptr<VideoSink>> sinks;  // by identity
};

}  // namespace app
