// Shared by the source files of the room session: calling hooks and
// services that may be empty, and the named texts the session shows.
#pragma once

#include <functional>
#include <utility>

namespace app {

// Calls the hook when it is bound.
template <typename F, typename... Args>
void fire(const F& hook, Args&&... args) {
    if (hook) hook(std::forward<Args>(args)...);
}

// The hook's answer; false when it is not bound.
template <typename F>
bool ask(const F& hook) {
    return hook && hook();
}

inline constexpr char kRsWarningFrom[] = "UnitMain_rsWrnFrom";
inline constexpr char kRsServerMessage[] = "UnitMain_rsNHDT";
inline constexpr char kRsJoined[] = "UnitMain_rsJND";
inline constexpr char kRsKickedBy[] = "UnitMain_rsKickedBy";
inline constexpr char kRsBannedBy[] = "UnitMain_rsBannedBy";
inline constexpr char kRsMutedBy[] = "UnitMain_rsMutedBy";
inline constexpr char kRsUnmutedBy[] = "UnitMain_rsUnMutedby";
inline constexpr char kRsSettingsUpdated[] = "UnitMain_rsRUpdated";
inline constexpr char kRsAddedMember[] = "UnitMain_rsAddedNM";
inline constexpr char kRsEditedMember[] = "UnitMain_rsEditedM";
inline constexpr char kRsDeletedMember[] = "UnitMain_rsDeletedM";
inline constexpr char kRsTextCleared[] = "UnitMain_rsTCleared";
inline constexpr char kRsYouWereKicked[] = "UnitMain_rsUKicked";
inline constexpr char kRsYouAreBanned[] = "UnitMain_rsURB";
inline constexpr char kRsNoPrivate[] = "UnitMain_rsNOPVT";
inline constexpr char kRsUnableToStartPrivate[] = "UnitMain_rsUTSP";

inline constexpr wchar_t kLeftRoomText[] = L" has left the room.";
inline constexpr wchar_t kAdminWarningPrefix[] = L"[Admin Warning] ";
inline constexpr wchar_t kNamePlaceholder[] = L"%name%";
inline constexpr wchar_t kServerDisconnectEnglish[] = L"You were disconnected from the room by SERVER";
inline constexpr wchar_t kServerDisconnectArabic[] =
    L"\x062A\x0645 \x0641\x0635\x0644\x0643 \x0645\x0646 \x0627\x0644\x063A\x0631\x0641\x0629 \x0645\x0646 "
    L"SERVER";

inline constexpr char kSessionExpiredCode[] = "room-session-expired";

}  // namespace app
