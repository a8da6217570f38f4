// The service's REST paths, the service's web site and the pack entry of the
// extra certificate roots: each spelled once.
#pragma once

namespace app {

constexpr char kRoomsPath[] = "/api/v1/rooms";
constexpr char kRoomLoginPath[] = "/api/v1/room/login";
// Followed by the percent-encoded room key.
constexpr char kRoomLoginInfoPath[] = "/api/v1/room/login-info?roomKey=";
constexpr char kRoomGateCancelPath[] = "/api/v1/room/gate/cancel";
constexpr char kRoomGateRespondPath[] = "/api/v1/room/gate/respond";
// Followed by the percent-encoded session id (and "&after=" with the cursor).
constexpr char kRoomStatePath[] = "/api/v1/room/state?sessionId=";
constexpr char kRoomMessagePath[] = "/api/v1/room/message";
constexpr char kRoomTypingPath[] = "/api/v1/room/typing";
constexpr char kRoomStatusPath[] = "/api/v1/room/status";
constexpr char kRoomLeavePath[] = "/api/v1/room/leave";
constexpr char kRoomClearTextPath[] = "/api/v1/room/clear-text";
// Raw POST of a picture's bytes, the session id in the session header.
constexpr char kRoomImagePath[] = "/api/v1/room/image";
// Followed by the percent-encoded session id, "&userId=" and the user's id.
constexpr char kRoomUserProfilePath[] = "/api/v1/room/user/profile?sessionId=";
constexpr char kRoomProfilePath[] = "/api/v1/room/profile";
constexpr char kRoomProfilePasswordPath[] = "/api/v1/room/profile/password";
// Raw POST of a JPEG for the own album, the session, room key and caption in
// header lines.
constexpr char kRoomProfilePhotoPath[] = "/api/v1/room/profile/photo";
constexpr char kRoomUserActionPath[] = "/api/v1/room/user/action";
constexpr char kRoomBroadcastPath[] = "/api/v1/room/broadcast";
constexpr char kRoomPrivateStatePath[] = "/api/v1/room/private-state";
constexpr char kRoomVoiceRequestPath[] = "/api/v1/room/voice/request";
constexpr char kRoomVoiceReleasePath[] = "/api/v1/room/voice/release";
constexpr char kRoomVoiceTokenPath[] = "/api/v1/room/voice/token";
constexpr char kRoomVotePath[] = "/api/v1/room/vote";
constexpr char kRoomCameraRequestPath[] = "/api/v1/room/camera/request";
constexpr char kRoomCameraViewClosePath[] = "/api/v1/room/camera/view-close";
constexpr char kRoomCameraReportPath[] = "/api/v1/room/camera/report";
constexpr char kRoomVideoTokenPath[] = "/api/v1/room/video/token";
constexpr char kRoomVideoReadyPath[] = "/api/v1/room/video/ready";
constexpr char kRoomVideoStopPath[] = "/api/v1/room/video/stop";
// Followed by the percent-encoded session id.
constexpr char kRoomVideoStatePath[] = "/api/v1/room/video/state?sessionId=";
constexpr char kRoomCameraRespondPath[] = "/api/v1/room/camera/respond";
constexpr char kRoomCameraWatcherRemovePath[] = "/api/v1/room/camera/watcher-remove";
// Followed by the percent-encoded session id, "&loginPage=" and "&adminPage=".
constexpr char kRoomManagePath[] = "/api/v1/room/manage?sessionId=";
constexpr char kRoomManageAccountsPath[] = "/api/v1/room/manage/accounts";
constexpr char kRoomManageBanPath[] = "/api/v1/room/manage/ban";
constexpr char kRoomManageBackupsPath[] = "/api/v1/room/manage/backups";
constexpr char kRoomManageLogsPath[] = "/api/v1/room/manage/logs";
constexpr char kRoomSettingsPath[] = "/api/v1/room/settings";
// The profile window's: each GET path is followed by the percent-encoded
// session id and the rest of its query.
constexpr char kRoomUserAlbumPath[] = "/api/v1/room/user/album?sessionId=";
constexpr char kRoomPhotoCommentsQueryPath[] = "/api/v1/room/profile/photo/comments?sessionId=";
constexpr char kRoomPhotoCommentsPath[] = "/api/v1/room/profile/photo/comments";
constexpr char kRoomPhotoCommentsDeletePath[] = "/api/v1/room/profile/photo/comments/delete";
constexpr char kRoomPhotoDeletePath[] = "/api/v1/room/profile/photo/delete";
constexpr char kRoomPhotoSetPath[] = "/api/v1/room/profile/photo/set";
constexpr char kRoomReportPath[] = "/api/v1/room/report";

// The service's web site, where names and services are bought; opened in the
// default browser by the lobby's menu and the login window.
constexpr wchar_t kPurchaseSite[] = L"https://zuna.chat/store";

// The pack entry of the certificate roots that the TLS fallback trusts
// besides the system's.
constexpr char kPackRootsEntry[] = "L:CAROOTS";

}  // namespace app
