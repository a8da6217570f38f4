// Test-only: the records of a room session opened for tests and in-program
// self-tests, which set them directly to stage a room. The program writes
// them only through the session's operations and never includes this.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "room/room_session.h"

namespace app {

// Each accessor hands out a reference to the session's own member, not a copy, so a write takes
// effect in the room at once and skips whatever the session's operations do around the same
// change. Members that belong together must therefore be set together by the test.
class OpenRoomRecords {
public:
    // Keeps a reference, so the room must outlive this object. A temporary is enough for one
    // access, since what an accessor returns points into the room and not into the temporary.
    explicit OpenRoomRecords(RoomSession& room) : room_(room) {}

    RoomServices& services() { return room_.services_; }
    Session& session() { return room_.session_; }
    bool& ended() { return room_.ended_; }
    bool& welcomeShown() { return room_.welcomeShown_; }
    std::vector<UserRecord>& users() { return room_.users_; }
    // A separate container of records from users(): a user staged in one does not appear in the
    // other.
    std::map<std::string, UserRecord>& usersById() { return room_.usersById_; }
    PictureCache& imageCache() { return room_.imageCache_; }
    std::wstring& roomTitle() { return room_.roomTitle_; }
    std::wstring& roomName() { return room_.roomName_; }
    std::wstring& welcomeText() { return room_.welcomeText_; }
    std::string& roomLockMode() { return room_.roomLockMode_; }
    std::string& whoCanStartPrivate() { return room_.whoCanStartPrivate_; }
    std::string& voiceHolderId() { return room_.voiceHolderId_; }
    std::wstring& voiceHolderName() { return room_.voiceHolderName_; }
    bool& voiceUnlimited() { return room_.voiceUnlimited_; }
    bool& voiceCanManage() { return room_.voiceCanManage_; }
    bool& voiceAvailable() { return room_.voiceAvailable_; }
    bool& voiceTransition() { return room_.voiceTransition_; }
    std::int32_t& voiceRemainingSeconds() { return room_.voiceRemainingSeconds_; }
    std::uint32_t& voiceStateTick() { return room_.voiceStateTick_; }
    std::set<std::string>& voiceQueue() { return room_.voiceQueue_; }
    std::int32_t& pendingGateCount() { return room_.pendingGateCount_; }
    bool& joinRequestsOpen() { return room_.joinRequestsOpen_; }
    std::int32_t& modalDepth() { return room_.modalDepth_; }
    std::vector<ChatMsg>& publicLines() { return room_.publicLines_; }
    std::vector<std::unique_ptr<Conversation>>& conversations() { return room_.conversations_; }
    // A plain pointer that owns nothing; removing its conversation from conversations() leaves it
    // dangling unless it is reset as well.
    Conversation*& activeConversation() { return room_.activeConversation_; }
    std::map<std::string, std::uint64_t>& typingUntil() { return room_.typingUntil_; }
    std::vector<OutboxLine>& outbox() { return room_.outbox_; }
    OwnMuteState& ownMute() { return room_.ownMute_; }
    // Assigning through this reference destroys the talk object held before.
    std::unique_ptr<Talk>& talk() { return room_.talk_; }

private:
    RoomSession& room_;
};

}  // namespace app
