/*
 * Fills the table of functions through which a room session reaches the running program: network,
 * clock, image decoding, files, text and environment. Most entries only pass their arguments on,
 * so a session depends on this table instead of on the platform. An entry can be replaced or
 * emptied without touching the session's code.
 */
#include <windows.h>

#include "core/login_body.h"
#include "core/net.h"
#include "core/settings.h"
#include "core/text.h"
#include "forms/draw/image.h"
#include "room/room_session.h"

namespace app {

RoomServices programRoomServices() {
    RoomServices s;
    s.get = [](const std::string& path, net::ReplyHandler handler, net::AliveToken alive) {
        net::get(path, std::move(handler), std::move(alive));
    };
    s.post = [](const std::string& path, const std::string& body, net::ReplyHandler handler,
                net::AliveToken alive) { net::post(path, body, std::move(handler), std::move(alive)); };
    s.startRequest = [](const std::string& method, const std::string& path, const std::string& body,
                        const net::RequestOptions& options, net::ReplyHandler handler,
                        net::AliveToken alive) {
        net::startRequest(method, path, body, options, std::move(handler), std::move(alive));
    };
    s.isReady = [] { return net::isReady(); };
    s.postToUi = [](Task task) { net::postToUi(std::move(task)); };
    // The 64-bit tick does not wrap in practice, so session deadlines compare directly; code that
    // keeps only 32 bits must use wrapping differences.
    s.tickCount = [] { return static_cast<std::uint64_t>(GetTickCount64()); };
    s.decodeImage = [](const std::string& bytes, int maxWidth, int maxHeight) {
        DecodedPicture picture;
        picture.bitmap = vcl::decodeOutsideImage(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                 bytes.size(), maxWidth, maxHeight);
        // The size is that of the decoded pixels at four bytes each, not of the file: 100 by 50
        // gives 20,000. An undecodable image leaves the bitmap null.
        if (picture.bitmap)
            picture.bytes = static_cast<std::size_t>(picture.bitmap->width) * picture.bitmap->height * 4;
        return picture;
    };
    s.readFile = [](const std::wstring& path, std::size_t maxBytes, std::string& out) {
        return readFileLimited(path, maxBytes, out);
    };
    s.localTime = [](const std::string& iso) { return isoTimeToLocalHhMm(iso); };
    s.lowerCase = toLowerWide;
    s.environment = [](const char* name) {
        const std::wstring wide = utf8ToWide(name);
        wchar_t value[4096];
        const DWORD n = GetEnvironmentVariableW(wide.c_str(), value, 4096);
        // The call returns 0 for a missing variable and the needed size when the buffer is too
        // small, so a value that does not fit reads as empty, not cut off.
        return n > 0 && n < 4096 ? std::wstring(value, n) : std::wstring();
    };
    s.networkCountry = [] { return userNetworkCountry(); };
    s.talk = programTalkServices();
    return s;
}

}  // namespace app
