// The shown, enabled and checked states of the room window's menu items and
// quick-bar buttons.
#include "room/room_menu_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using app::MenuItemState;

// The names of the shown items.
std::set<std::string> shown(const std::vector<MenuItemState>& states) {
    // A set forgets order and repeats, so the tests say which names are visible but not where they
    // stand in the menu.
    std::set<std::string> out;
    for (const MenuItemState& s : states)
        if (s.visible) out.insert(s.name);
    return out;
}

// Returns the first state of that name. A name that is absent fails the test through ADD_FAILURE,
// which does not stop it, and the all-false item lets the caller go on. So an expectation of false
// cannot pass unnoticed for an item that the rules left out.
MenuItemState find(const std::vector<MenuItemState>& states, const std::string& name) {
    for (const MenuItemState& s : states)
        if (s.name == name) return s;
    const MenuItemState missing{"<missing>", false, false, false};
    ADD_FAILURE() << name << " is not decided";
    return missing;
}

// Sets the three facts that the user menu tests share: the viewer's rank, a selected user and the
// right to moderate. Other facts keep the defaults of the struct until a test changes them.
app::UserMenuFacts onOther(int ownRank, bool canModerate) {
    app::UserMenuFacts f;
    f.ownRank = ownRank;
    f.selected = true;
    f.canModerate = canModerate;
    return f;
}

// Whole sets are compared, so an item that shows up without being expected fails just as a missing
// one does.
TEST(UserMenu, WhatEachViewerSees) {
    const std::set<std::string> onAnother = {"PrivateChat1", "N1", "mnuName", "mnuIgnore", "Mute1"};
    const std::set<std::string> adminOnGuest = {
        "PrivateChat1", "N1",           "mnuName",   "mnuIgnore",     "N2",
        "AdminMenu1",   "BanMachine1",  "Silent1",   "UnMuteUser1",   "mnuKick",
        "Mute1",        "SendWarning1", "SendVote1", "GetUsersInfo1", "BroadcastMessage1"};
    app::UserMenuFacts self = onOther(1, false);
    self.selectedIsSelf = true;
    app::UserMenuFacts masterOnMaster = onOther(4, false);  // canModerate refuses an equal rank
    // Derived from the admin's set to show the difference: of its 15 names four moderation items
    // go and Manage1 comes, which leaves 12. An item added for admins therefore has to hold for a
    // master on a master too, or be erased here.
    std::set<std::string> masterSees = adminOnGuest;
    for (const char* hidden : {"BanMachine1", "Silent1", "UnMuteUser1", "mnuKick"}) masterSees.erase(hidden);
    masterSees.insert("Manage1");
    struct Case {
        const char* what;
        app::UserMenuFacts facts;
        std::set<std::string> shown;
    } cases[] = {
        {"a member on another", onOther(1, false), onAnother},
        {"a member on itself", self, {"Status2", "Mute1"}},
        {"an admin on a guest", onOther(2, true), adminOnGuest},
        {"a master on a master", masterOnMaster, masterSees},
    };
    for (const Case& c : cases) EXPECT_EQ(shown(app::userMenuStates(c.facts)), c.shown) << c.what;
}

// Either condition is enough. Rank 1 with the right sees the item, rank 3 without it does not, and
// from rank 4 the rank alone suffices. Visible and enabled are checked against the same value, so
// the item is never expected to show greyed out.
TEST(UserMenu, ManageFollowsTheRightOrTheOwnerRank) {
    struct Case {
        int rank;
        bool right, shown;
    } cases[] = {{1, false, false}, {1, true, true}, {3, false, false}, {4, false, true}, {6, false, true}};
    for (const Case& c : cases) {
        app::UserMenuFacts f = onOther(c.rank, false);
        f.manageRoom = c.right;
        const MenuItemState manage = find(app::userMenuStates(f), "Manage1");
        EXPECT_EQ(manage.visible, c.shown) << c.rank;
        EXPECT_EQ(manage.enabled, c.shown) << c.rank;
    }
}

TEST(UserMenu, VoiceItemsFollowTheFloorAndTheQueue) {
    // The flags say who holds the floor, who waits and who talks in duplex; participants is
    // written by hand and not counted from them, so a new row has to keep both in step. With one
    // participant the two LowerAllHands items stay hidden, and an unlimited floor takes away both
    // mic time items.
    struct Case {
        const char* what;
        bool commands, selHolds, selQueued, selDuplex, selfHolds, selfQueued, unlimited;
        int participants;
        std::set<std::string> voiceItems;
    } cases[] = {
        {"no voice commands", false, true, false, false, false, true, false, 2, {}},
        {"the selected speaks alone",
         true,
         true,
         false,
         false,
         false,
         false,
         false,
         1,
         {"UpdateMicTime1", "UnlimitedMicTime1", "LowerHand1"}},
        {"unlimited floor", true, true, false, false, false, false, true, 1, {"LowerHand1"}},
        {"the user speaks alone", true, false, false, false, true, false, false, 1, {}},
        {"the user speaks, the selected waits",
         true,
         false,
         true,
         false,
         true,
         false,
         false,
         2,
         {"LowerHand1", "LowerAllHandsButMe1", "LowerAllHandsButSelected1", "GiveMicToSelectedUser1",
          "DuplexTalk1"}},
        {"the selected talks in duplex", true, false, false, true, false, false, false, 2, {"LowerHand1"}},
        {"the user waits behind the selected",
         true,
         true,
         false,
         false,
         false,
         true,
         false,
         2,
         {"UpdateMicTime1", "UnlimitedMicTime1", "LowerHand1", "LowerAllHandsButMe1",
          "LowerAllHandsButSelected1"}},
    };
    // Works as a filter, since an admin's menu also holds items that do not depend on voice. A new
    // voice item has to be named here as well, or its state passes this test unseen.
    const std::set<std::string> voiceNames = {
        "UpdateMicTime1",      "UnlimitedMicTime1",         "LowerHand1",
        "LowerAllHandsButMe1", "LowerAllHandsButSelected1", "GiveMicToSelectedUser1",
        "DuplexTalk1"};
    for (const Case& c : cases) {
        // Rank 2 with canModerate stays fixed over the rows, so a difference between them comes
        // from the voice facts alone.
        app::UserMenuFacts f = onOther(2, true);
        f.voiceCommands = c.commands;
        f.selectedHoldsFloor = c.selHolds;
        f.selectedQueued = c.selQueued;
        f.selectedDuplex = c.selDuplex;
        f.selfHoldsFloor = c.selfHolds;
        f.selfQueued = c.selfQueued;
        // Derived from the two holder flags. In the duplex row neither is set, so the floor counts
        // as free although two participants are given, and LowerHand1 is still expected for the
        // selected user.
        f.floorHeld = c.selHolds || c.selfHolds;
        f.floorUnlimited = c.unlimited;
        f.voiceParticipants = c.participants;
        std::set<std::string> voice;
        for (const std::string& name : shown(app::userMenuStates(f)))
            if (voiceNames.count(name)) voice.insert(name);
        EXPECT_EQ(voice, c.voiceItems) << c.what;
    }
}

// The same facts are asked twice with the flag turned over, which shows that the check mark
// follows the flag and is not fixed by the rank, here 0.
TEST(UserMenu, IgnoreIsCheckedForAnIgnoredName) {
    app::UserMenuFacts f = onOther(0, false);
    f.ignored = true;
    EXPECT_TRUE(find(app::userMenuStates(f), "mnuIgnore").checked);
    f.ignored = false;
    EXPECT_FALSE(find(app::userMenuStates(f), "mnuIgnore").checked);
}

// MenuItem35 and Closeotherconversations1 depend on conversations besides the shown one. With one
// open, the public view offers MenuItem35, but the private view does not, because that one is
// already on screen; with two open it does.
TEST(ConversationMenus, PublicAndPrivateChat) {
    struct Case {
        const char* what;
        bool privateShown;
        int conversations;
        std::set<std::string> chat, tabs;
    } cases[] = {
        {"public, none open", false, 0, {"MenuItem8", "mnuCopyChat", "mnuClearTAll"}, {}},
        {"public, one open", false, 1, {"MenuItem8", "mnuCopyChat", "mnuClearTAll"}, {"MenuItem35"}},
        {"private, alone", true, 1, {"MenuItem8", "mnuCopyChat", "N6", "CloseConversation1"}, {"MenuItem34"}},
        {"private, two open",
         true,
         2,
         {"MenuItem8", "mnuCopyChat", "N6", "CloseConversation1", "Closeotherconversations1"},
         {"MenuItem34", "MenuItem35"}},
    };
    for (const Case& c : cases) {
        app::ConversationMenuFacts f;
        f.privateShown = c.privateShown;
        f.conversations = c.conversations;
        // Granted in each row, so that mnuClearTAll is missing from the private rows because of
        // the view and not for want of the right.
        f.clearText = true;
        EXPECT_EQ(shown(app::chatMenuStates(f)), c.chat) << c.what;
        EXPECT_EQ(shown(app::privateMenuStates(f)), c.tabs) << c.what;
    }
}

TEST(ConversationMenus, PauseCheckAndCopyFollowTheView) {
    // Starts from the default facts: not paused, nothing selected and no right to clear. Hidden
    // items have to be in the list too, since find() reports a name that is absent as a failure.
    app::ConversationMenuFacts f;
    EXPECT_FALSE(find(app::chatMenuStates(f), "MenuItem8").checked);
    EXPECT_FALSE(find(app::chatMenuStates(f), "mnuCopyChat").enabled);
    EXPECT_FALSE(find(app::chatMenuStates(f), "mnuClearTAll").visible) << "without the clear-text right";
    f.paused = true;
    f.chatSelection = true;
    EXPECT_TRUE(find(app::chatMenuStates(f), "MenuItem8").checked);
    EXPECT_TRUE(find(app::chatMenuStates(f), "mnuCopyChat").enabled);
}

// The rows separate the conditions: cutting and deleting need a selection in a writable box,
// copying needs just the selection, and pasting just the writable box. The picture item and its
// separator need both the photo right and the public view.
TEST(ComposerMenu, EditingItemsAndThePicture) {
    struct Case {
        bool selected, readOnly, photo, publicShown;
        bool cut, copy, paste, picture;
    } cases[] = {
        {false, false, true, true, false, false, true, true},
        {true, false, false, true, true, true, true, false},
        {true, true, true, true, false, true, false, true},
        {true, false, true, false, true, true, true, false},
    };
    for (const Case& c : cases) {
        // The facts are given by position and are four bools, so a changed member order would
        // still compile and quietly swap their meaning.
        const auto states = app::composerMenuStates({c.selected, c.readOnly, c.photo, c.publicShown});
        EXPECT_EQ(find(states, "Cut1").enabled, c.cut);
        EXPECT_EQ(find(states, "Delete1").enabled, c.cut);
        EXPECT_EQ(find(states, "Copy1").enabled, c.copy);
        EXPECT_EQ(find(states, "Paste1").enabled, c.paste);
        EXPECT_EQ(find(states, "mnuSendPic").visible, c.picture);
        EXPECT_EQ(find(states, "mnuSendPicSep").visible, c.picture);
    }
}

TEST(OptionsMenu, ProfileItemsNeedAnIdentityAndThePasswordALogin) {
    EXPECT_EQ(shown(app::optionsMenuStates(false, 0)), std::set<std::string>{});
    // The outer parentheses keep the commas inside the braces from being read as further arguments
    // of the macro.
    EXPECT_EQ(shown(app::optionsMenuStates(true, 1)),
              (std::set<std::string>{"ZunaMyProfile", "ZunaEditMyProfile", "mnuChangePW"}));
    EXPECT_EQ(shown(app::optionsMenuStates(false, 2)), std::set<std::string>{"mnuChangePW"});
}

// Rank 1 gets no numbered button, and btnSettings needs either the right or a high enough rank:
// rank 2 lacks it, rank 4 has it without the right.
TEST(QuickBar, RankOneSeesNothingButSettingsWithTheRight) {
    struct Case {
        int rank;
        bool manage;
        std::set<std::string> shown;
    } cases[] = {
        {1, false, {}},
        {1, true, {"btnSettings"}},
        {2, false, {"btnQ1", "btnQ2", "btnQ3", "btnQ4", "btnQ5"}},
        {4, false, {"btnQ1", "btnQ2", "btnQ3", "btnQ4", "btnQ5", "btnSettings"}},
    };
    for (const Case& c : cases) {
        app::QuickBarFacts f;
        f.ownRank = c.rank;
        f.manageRoom = c.manage;
        EXPECT_EQ(shown(app::quickBarStates(f)), c.shown) << c.rank;
    }
    // Shown and enabled are separate answers. Rank 2 sees all five numbered buttons, yet with a
    // selected user and no further right btnQ1 and btnQ4 stay disabled.
    app::QuickBarFacts f;
    f.ownRank = 2;
    f.selected = true;
    const auto states = app::quickBarStates(f);
    EXPECT_FALSE(find(states, "btnQ1").enabled) << "kick needs canModerate";
    EXPECT_TRUE(find(states, "btnQ3").enabled);
    EXPECT_FALSE(find(states, "btnQ4").enabled) << "clear needs its right";
    EXPECT_TRUE(find(states, "btnQ5").enabled);
}

// A name counts when a digit directly follows a lower-case "fr"; what comes after that digit does
// not matter, so "fr0x" passes. "frx1" has its digit too late, and "fr" has none.
TEST(LogoMenu, FavouritePlaceholders) {
    struct Case {
        const char* name;
        bool placeholder;
    } cases[] = {{"fr1", true},   {"fr20", true},         {"fr0x", true}, {"fr", false},
                 {"frx1", false}, {"mnuaddtofav", false}, {"Fr1", false}, {"btnFavManage", false}};
    for (const Case& c : cases) EXPECT_EQ(app::isFavouritePlaceholder(c.name), c.placeholder) << c.name;
}

}  // namespace
