/*
 * Gives the shared automation state its storage; strings and the task start empty, the window
 * pointer null.
 */
#include "core/automation.h"

namespace app {

std::wstring Automation::roomSnapshotPath;
std::wstring Automation::camSnapPrefix;
std::wstring Automation::autoViewUser;
std::string Automation::autoDlgPage;
std::wstring Automation::lobbySnapPath;
std::wstring Automation::dialogSnapPath;
Task Automation::doneAction;
RoomWindow* Automation::roomWindow = nullptr;

}  // namespace app
