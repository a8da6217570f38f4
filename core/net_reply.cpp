/*
 * Judges a finished exchange by its transport result, then the HTTP status, then the JSON body,
 * and adds small helpers for liveness tokens and URL text.
 */
#include "core/net.h"

#include "core/text.h"

namespace net {

bool Reply::ok() const {
    if (!transportOk || status < 200 || status > 299) return false;
    // A 2xx reply still fails when its object says "ok": false; a missing or non-boolean member
    // leaves it successful.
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
    return app::percentEncode(text, app::isUrlUnreserved);
}

}  // namespace net
