#include "core/net.h"

namespace net {

bool Reply::ok() const {
    if (!transportOk || status < 200 || status > 299) return false;
    if (parsed && json.kind == app::JsonKind::Object) {
        const app::JsonValue* okMember = json.find("ok");
        if (okMember && okMember->kind == app::JsonKind::Bool && !okMember->boolean) return false;
    }
    return true;
}

std::string Reply::errorCode() const {
    if (!transportOk) return "network-error";
    if (parsed && json.kind == app::JsonKind::Object) {
        std::string error = json.getString("error");
        if (!error.empty()) return error;
    }
    if (status < 400) return {};
    return "http-" + std::to_string(status);
}

AliveToken makeAliveToken() {
    return std::make_shared<bool>(true);
}

std::string urlEncode(std::string_view text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.' || c == '~';
        if (keep) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

}  // namespace net
