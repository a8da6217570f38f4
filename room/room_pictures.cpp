// Clear text, pictures sent and shown, and the speaking-queue commands.
#include <algorithm>

#include "admin/admin_services.h"
#include "room/chat_layout.h"
#include "room/room_session.h"
#include "room/room_session_parts.h"

namespace app {

// Screens what the user sends, loads pictures for chat lines and filters voice-queue commands
// before they go out. A chat picture comes either from imageCache_ or from a download noted in
// pendingImages_; the reply is decoded, put in the cache and handed to the lines that carry its
// address. Lines hold raw pointers to bitmaps the cache shares ownership of, so whatever the cache
// gives up has to be cleared from the lines as well. Accepted sends end in pollState, which brings
// the room up to date from the server.
std::string pictureContentType(const std::wstring& fileName) {
    const std::size_t dot = fileName.rfind(L'.');
    if (dot == std::wstring::npos) return {};
    std::wstring extension = fileName.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](wchar_t c) {
        return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    });
    if (extension == L"jpg" || extension == L"jpeg") return "image/jpeg";
    if (extension == L"png") return "image/png";
    if (extension == L"gif") return "image/gif";
    if (extension == L"webp") return "image/webp";
    return {};
}

void RoomSession::requestClearText() {
    if (!session_.permissions.clearText) {
        reportError("clear-text-not-allowed");
        return;
    }
    api_.clearText([this](const net::Reply&) { pollState(); });
}

void RoomSession::sendPictureFile(const std::wstring& path) {
    if (closed_) return;
    if (!session_.permissions.sendPhoto) {
        reportError("image-sending-disabled");
        return;
    }
    // The type is judged by the extension alone, before the disk is touched: "a.JPG" gives
    // image/jpeg, while a name without a dot gives an empty type and stops here.
    const std::string contentType = pictureContentType(path);
    if (contentType.empty()) {
        reportError("invalid-image-type");
        return;
    }
    std::string bytes;
    // With no readFile service set, the file counts as Unreadable and ends in the
    // invalid-image-type report.
    const FileRead read =
        services_.readFile ? services_.readFile(path, kMaxPictureBytes, bytes) : FileRead::Unreadable;
    if (read == FileRead::TooLarge || (read == FileRead::Ok && bytes.empty())) {
        reportError("image-too-large");
        return;
    }
    if (read != FileRead::Ok) {
        reportError("invalid-image-type");
        return;
    }
    api_.picture(bytes, contentType, [this](const net::Reply&) { pollState(); });
}

void RoomSession::fetchChatImage(ChatMsg& line) {
    // The address comes from another user's event: anything but a path or
    // an http(s) URL is never requested.
    if (!isChatPictureAddress(line.picturePath)) {
        line.pictureRequested = true;
        return;
    }
    const std::string path = line.picturePath;
    if (imageCache_.contains(path)) {
        const BitmapPtr cached = imageCache_.picture(path);
        // A cached address can have no bitmap, because handlePictureReply also stores the empty
        // result of a failed download or decode. Such an address is not downloaded again while its
        // entry lasts.
        if (!cached) {
            line.pictureRequested = true;
            return;
        }
        imageCache_.touch(path);
        line.picture = cached.get();
        api_.later([this] { refreshChatImages(); });
        return;
    }
    // Lines sharing an address share one download; the reply reaches them through
    // forEachPictureLine.
    if (pendingImages_.count(path)) return;
    pendingImages_.insert(path);
    // The callback captures the address by value and not the line, which may have moved or gone by
    // the time the reply arrives.
    api_.downloadPicture(path, [this, path](const net::Reply& reply) { handlePictureReply(path, reply); });
}

void RoomSession::handlePictureReply(const std::string& path, const net::Reply& reply) {
    pendingImages_.erase(path);
    DecodedPicture picture;
    if (reply.ok() && !reply.body.empty() && services_.decodeImage)
        picture = services_.decodeImage(reply.body, kChatPictureMaxWidth, kChatPictureMaxHeight);
    // The cache takes its share of the bitmap before the lines get raw pointers, since the local
    // picture ends with this function.
    keepPicture(path, picture);
    forEachPictureLine(path, [&](ChatMsg& line) {
        if (picture.bitmap) {
            line.picture = picture.bitmap.get();
        } else {
            line.pictureRequested = true;
        }
    });
    refreshChatImages();
}

void RoomSession::keepPicture(const std::string& address, const DecodedPicture& picture) {
    bool shownGone = false;
    for (const PictureCache::Entry& gone : imageCache_.put(address, picture.bitmap, picture.bytes)) {
        forEachPictureLine(gone.first, [&](ChatMsg& line) {
            // Compares the bitmap, not just the address, so a line already showing another bitmap
            // for the same address keeps it.
            if (line.picture != gone.second.get()) return;
            line.picture = nullptr;
            line.pictureRequested = true;
            shownGone = true;
        });
    }
    if (shownGone) refreshChatImages();
}

// Covers public lines, private conversations and held lines. A new place that stores lines must be
// added here, or keepPicture would leave stale bitmap pointers in it.
void RoomSession::forEachPictureLine(const std::string& path, const std::function<void(ChatMsg&)>& visit) {
    const auto each = [&](ChatMsg& line) {
        if (line.kind == kChatPicture && line.picturePath == path) visit(line);
    };
    for (ChatMsg& line : publicLines_) each(line);
    for (const std::unique_ptr<Conversation>& conversation : conversations_)
        for (ChatMsg& line : conversation->lines) each(line);
    for (auto& held : heldLines_) each(held.second);
}

void RoomSession::sendVoiceCommand(const std::string& code, const std::string* userId) {
    if (!userId || userId->empty() || !voiceAvailable_ || !voiceCanManage_ || voiceTransition_) return;
    const std::string& id = *userId;
    const bool hasHolder = !voiceHolderId_.empty();
    const bool holder = hasHolder && voiceHolderId_ == id;
    const bool queued = voiceQueue_.count(id) > 0;
    const bool duplex = voiceDuplex_.count(id) > 0;
    // The holder counts as one beside the queue and the duplex set: a holder with one queued user
    // makes 2, enough for LAHB, while a lone holder makes 1 and is refused.
    const std::size_t active = (hasHolder ? 1 : 0) + voiceQueue_.size() + voiceDuplex_.size();
    bool allowed = false;
    if (code == "UPMT" || code == "UNMT") {
        allowed = holder && !voiceUnlimited_;
    } else if (code == "LWHD") {
        allowed = holder || queued || duplex;
    } else if (code == "LAHB") {
        allowed = (holder || queued) && active >= 2;
    } else if (code == "GVMC") {
        allowed = queued;
    } else if (code == "DPTK") {
        allowed = queued && hasHolder;
    }
    // An unknown code matches no branch, leaves allowed false and is dropped without a report.
    if (allowed) sendUserCommand(*this, code, id, 0);
}

}  // namespace app
