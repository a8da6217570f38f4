/*
 * Turns plain facts about selection, rank, rights and voice into lists of item states, one
 * function for each menu or bar. A row reads name, visible, enabled, checked; values left out at
 * its end take the defaults, enabled and not checked. Nothing is remembered between calls, so the
 * caller gathers fresh facts each time and applies the rows by name.
 */
#include "room/room_menu_rules.h"

namespace app {

std::vector<MenuItemState> userMenuStates(const UserMenuFacts& f) {
    const bool other = f.selected && !f.selectedIsSelf;
    const bool manager = f.ownRank >= kManagerRank;
    const bool voice = f.voiceCommands;
    // Lowering the hands of all but one makes sense only with more than one voice participant.
    const bool several = f.voiceParticipants > 1;
    // Either the right or the rank is enough. Rank 3 without the right gets AdminMenu1 but not
    // Manage1; rank 1 with the right gets Manage1 only.
    const bool manages = f.manageRoom || f.ownRank >= kOwnerRank;
    // The time items need a selected user who holds the floor under a time limit.
    const bool timed = voice && f.selectedHoldsFloor && !f.floorUnlimited;
    return {
        {"Status2", f.selected && f.selectedIsSelf},
        {"PrivateChat1", other},
        {"N1", other},
        {"mnuViewWebCam", other && f.selectedHasCamera},
        {"ViewProfile1", f.selected && f.selectedHasIdentity},
        {"mnuName", other},
        {"mnuIgnore", other, true, other && f.ignored},
        {"N2", other && manager},
        {"AdminMenu1", manager},
        {"BanMachine1", f.canModerate},
        {"Silent1", f.canModerate},
        {"UnMuteUser1", f.canModerate},
        {"mnuKick", f.canModerate},
        {"Mute1", true},
        {"UpdateMicTime1", timed},
        {"UnlimitedMicTime1", timed},
        {"LowerHand1", voice && (f.selectedHoldsFloor || f.selectedQueued || f.selectedDuplex)},
        {"LowerAllHandsButMe1", voice && (f.selfHoldsFloor || f.selfQueued) && several},
        {"LowerAllHandsButSelected1", voice && (f.selectedHoldsFloor || f.selectedQueued) && several},
        {"GiveMicToSelectedUser1", voice && f.selectedQueued},
        {"DuplexTalk1", voice && f.selectedQueued && f.floorHeld},
        {"SendWarning1", other && manager},
        {"ClearTheTextChat1", f.clearText},
        {"SendVote1", manager},
        {"GetUsersInfo1", manager && f.selected},
        {"BroadcastMessage1", manager},
        {"Manage1", manages, manages},
    };
}

// The clear item is hidden while a private conversation is shown, as the clear-text right concerns
// the public chat.
std::vector<MenuItemState> chatMenuStates(const ConversationMenuFacts& f) {
    return {
        {"MenuItem8", true, true, f.paused},
        {"mnuCopyChat", true, f.chatSelection},
        {"mnuClearTAll", f.clearText && !f.privateShown},
        {"N6", f.privateShown},
        {"CloseConversation1", f.privateShown},
        {"Closeotherconversations1", f.privateShown && f.conversations >= 2},
    };
}

// MenuItem35 needs a conversation besides the one shown. With a single conversation it is hidden
// while that one is shown, but visible from the public chat.
std::vector<MenuItemState> privateMenuStates(const ConversationMenuFacts& f) {
    return {
        {"MenuItem34", f.privateShown},
        {"MenuItem35", f.conversations >= 2 || (f.conversations == 1 && !f.privateShown)},
    };
}

// Copying stays possible in a read-only composer; whatever changes the text does not. The picture
// item and its separator share one fact, so no separator is left alone.
std::vector<MenuItemState> composerMenuStates(const ComposerMenuFacts& f) {
    const bool editable = !f.readOnly;
    const bool picture = f.sendPhoto && f.publicShown;
    return {
        {"Cut1", true, f.textSelected && editable},
        {"Copy1", true, f.textSelected},
        {"Paste1", true, editable},
        {"Delete1", true, f.textSelected && editable},
        {"mnuSendPicSep", picture},
        {"mnuSendPic", picture},
    };
}

std::vector<MenuItemState> optionsMenuStates(bool hasIdentity, int loginMode) {
    return {
        {"MenuItem17", false},           {"mnuNoSoundAlerts", false},    {"ShowRoomNotices1", false},
        {"MnuNoSoundWTalk", false},      {"ZunaMyProfile", hasIdentity}, {"ZunaEditMyProfile", hasIdentity},
        {"mnuChangePW", loginMode >= 1},
    };
}

// Buttons 1 to 4 stay visible but disabled when their fact is missing. btnSettings follows its own
// condition, so it can show where the others do not.
std::vector<MenuItemState> quickBarStates(const QuickBarFacts& f) {
    const bool shown = f.ownRank >= kManagerRank;
    const bool manages = f.manageRoom || f.ownRank >= kOwnerRank;
    return {
        {"btnQ1", shown, f.canModerate}, {"btnQ2", shown, f.canModerate}, {"btnQ3", shown, f.selected},
        {"btnQ4", shown, f.clearText},   {"btnQ5", shown, true},          {"btnSettings", manages, manages},
    };
}

// Only the first character after "fr" is tested: "fr1" and "fr12" match, "free" does not. The
// length check comes first because it guards name[2].
bool isFavouritePlaceholder(const std::string& name) {
    return name.size() >= 3 && name[0] == 'f' && name[1] == 'r' && name[2] >= '0' && name[2] <= '9';
}

}  // namespace app
