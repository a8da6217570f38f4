#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace rtc {

using binary = std::vector<std::byte>;

// One packet on its way through a track's handler chain. Media is what the
// application sends or receives; Control marks RTCP that a handler made
// itself, which packetizers pass through untouched.
struct Message : binary {
    enum Type { Binary, Control };

    explicit Message(binary data, Type type = Binary) : binary(std::move(data)), type(type) {}

    Type type;
};

using message_ptr = std::shared_ptr<Message>;
using message_vector = std::vector<message_ptr>;
using message_callback = std::function<void(message_ptr)>;

inline message_ptr make_message(binary data, Message::Type type = Message::Binary) {
    return std::make_shared<Message>(std::move(data), type);
}

}  // namespace rtc
