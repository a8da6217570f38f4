// The rights page P4 of TFRMPROFILE, shared by the "Me" dialog and the
// profile editor: the request for the own rights and the fifteen boxes
// c1..c15 in Panel1. UI thread only.
#pragma once

#include <array>

#include "core/net.h"
#include "profile/own_profile.h"

namespace vcl {
struct Form;
}

namespace app {

class RoomSession;

// GET of the room-manage reply that carries the rights.
void requestMyPermissions(const RoomSession& room, net::ReplyHandler handler, net::AliveToken alive);

// The rights of a reply: those of its "capabilities" when it is ok and
// parsed, else none.
std::array<bool, kProfileRights> repliedRights(const net::Reply& reply);

// The "Me" dialog's boxes: the first `count` shown, checked by their right,
// in their form places; Panel1 as high as the count asks.
void showCountedRights(vcl::Form& form, const std::array<bool, kProfileRights>& rights, int count);

// The editor's boxes: only the granted ones, stacked 16 apart from y 8;
// Panel1 fits them. Returns how many are shown.
int showGrantedRights(vcl::Form& form, const std::array<bool, kProfileRights>& rights);

}  // namespace app
