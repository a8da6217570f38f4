// The account editor (form TFRMADDUSER) of the Room Manage window and of the
// dialog automation: name, password, account type, machine lock and the
// permission boxes, bounded by the manager's own rights. UI thread only.
#pragma once

#include <windows.h>

#include <string>

#include "admin/capabilities.h"
#include "admin/manage_accounts.h"

namespace vcl {
struct Form;
}

namespace app {

class RoomHost;

// Runs the editor modally over `owner` for the account (null: a new account
// with the name prefilled); true when it saved. `sessionExpired` is set when
// the save found the session expired.
bool showAccountEditor(RoomHost& host, HWND owner, const Capabilities& caps, const ManageAccount* account,
                       const std::wstring& prefill, bool& sessionExpired);

// The permission boxes of the editor for the role and the letters switched
// off: enabled and checked as permissionBoxes gives them.
void updatePermissionBoxes(vcl::Form& editor, int roleCode, const std::string& flags, const Capabilities& caps);

}  // namespace app
