/*
 * Finds the boxes c1 to c15 by name and sets them from an array of rights, where index 0 belongs
 * to c1. A reply goes through repliedRights first, and its array then feeds one of the two show
 * functions, which also resize Panel1.
 */
#include "profile/permissions_page.h"

#include <string>

#include "admin/capabilities.h"
#include "forms/base/form.h"
#include "forms/controls/check_box.h"
#include "room/room_session.h"

namespace app {
namespace {

constexpr int kRowHeight = 16;
constexpr int kFirstRowTop = 8;

vcl::CheckBox* rightBox(vcl::Form& form, int index) {
    // Names count from 1 and indices from 0, so index 14 finds c15.
    return form.findChildAs<vcl::CheckBox>("c" + std::to_string(index + 1));
}

void setPanelHeight(vcl::Form& form, int height) {
    vcl::Ctl* panel = form.findChild("Panel1");
    if (!panel) return;
    panel->setBounds(panel->left, panel->top, panel->width, height);
    panel->invalidate();
}

}  // namespace

void requestMyPermissions(const RoomSession& room, net::ReplyHandler handler, net::AliveToken alive) {
    room.api().ownRights(std::move(handler), std::move(alive));
}

std::array<bool, kProfileRights> repliedRights(const net::Reply& reply) {
    // A failed or unparsed reply yields an array of all false, so an error grants nothing.
    if (!reply.ok() || !reply.parsed) return {};
    return profileRights(parseCapabilities(reply.json));
}

void showCountedRights(vcl::Form& form, const std::array<bool, kProfileRights>& rights, int count) {
    // Runs over all the boxes, not just the first count, so a later call with a smaller count
    // hides those shown before.
    for (int i = 0; i < kProfileRights; ++i) {
        vcl::CheckBox* box = rightBox(form, i);
        if (!box) continue;
        box->setVisible(i < count);
        box->setEnabled(false);
        box->setChecked(rights[i], false);
    }
    setPanelHeight(form, permissionPanelHeight(count));
}

int showGrantedRights(vcl::Form& form, const std::array<bool, kProfileRights>& rights) {
    int rows = 0;
    for (int i = 0; i < kProfileRights; ++i) {
        vcl::CheckBox* box = rightBox(form, i);
        if (!box) continue;
        box->setVisible(rights[i]);
        if (!rights[i]) continue;
        // The row number grows with granted rights alone, so refused ones leave no gap: with c1
        // and c4 granted, they sit at 8 and 24, and the panel becomes 48 high.
        box->setBounds(box->left, kFirstRowTop + kRowHeight * rows, box->width, box->height);
        ++rows;
    }
    setPanelHeight(form, rows * kRowHeight + kRowHeight);
    return rows;
}

}  // namespace app
