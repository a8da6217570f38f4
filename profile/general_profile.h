// The "Me" dialog: the general page of TFRMPROFILE as a modeless window over
// its room window, at most one per room. OK writes the drafts into the
// settings and sends the status and avatar; Cancel drops them. Its tab strip
// runs the modal editor, its "My Permissions" button shows the rights page.
// UI thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/net.h"
#include "forms/base/form.h"
#include "profile/general_page.h"

namespace app {

class GeneralProfile {
public:
    // A controller that knows its own shared pointer (self()).
    static std::shared_ptr<GeneralProfile> make(RoomHost& host);
    explicit GeneralProfile(RoomHost& host);
    GeneralProfile(const GeneralProfile&) = delete;
    GeneralProfile& operator=(const GeneralProfile&) = delete;

    std::shared_ptr<GeneralProfile> self() { return weakSelf_.lock(); }

    // Loads TFRMPROFILE over the room window and binds the page, the travel
    // statuses, the tabs, the buttons and the keys; false without the form.
    bool build();
    // Settings from the drafts (saved when `save`), the font and levels
    // applied, the status and avatar sent, the private state when it
    // changed; then the dialog closes.
    void commit(bool save);
    // Hides the dialog and drops it from the map through a posted task.
    void cancel();
    // The rights page over the general page; showing asks for the rights
    // unless a request is pending.
    void showPermissions(bool show);
    void onPermissionsReply(const net::Reply& reply);

    bool closed() const { return closed_; }
    bool permissionsShown() const { return permissionsShown_; }
    vcl::Form& form() { return form_; }
    GeneralPage& page() { return page_; }

private:
    void bindTabs();
    void bindButtons();
    void runEditorPage(int page);
    // A message over the dialog through the room window, so that a leave
    // asked for meanwhile waits until it has closed; the dialog outlives it.
    void tell(const std::wstring& text);

    RoomHost& host_;     // not owned
    RoomSession& room_;  // not owned: the host's session
    vcl::Form form_;
    GeneralPage page_;
    net::AliveToken alive_ = net::makeAliveToken();
    std::weak_ptr<GeneralProfile> weakSelf_;
    bool closed_ = false;
    bool permissionsShown_ = false;
    bool permissionsPending_ = false;
};

// The open dialog of each room window.
std::map<RoomHost*, std::shared_ptr<GeneralProfile>>& generalProfiles();

// --general-profile-selftest: the checks of the dialog on an offline room
// window, their lines and a picture at path + ".general.png"; 0 when all
// pass.
int runGeneralProfileSelfTest(const std::wstring& path);

}  // namespace app
