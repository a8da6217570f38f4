// Which items of the room window's menus and which buttons of its quick bar
// are shown, enabled and checked, from the facts of the moment a menu opens
// or the selection changes. No window: the room window gathers the facts and
// applies the states by name.
#pragma once

#include <string>
#include <vector>

namespace app {

// The rank from which the admin menu and the quick bar show.
constexpr int kManagerRank = 2;
// The rank that manages the room without the manage right.
constexpr int kOwnerRank = 4;

// One menu item or button by its component name.
struct MenuItemState {
    std::string name;
    bool visible = true;
    bool enabled = true;
    bool checked = false;
};

// What the user menu shows depends on.
struct UserMenuFacts {
    int ownRank = 0;
    bool selected = false;  // a user is selected
    bool selectedIsSelf = false;
    bool selectedHasCamera = false;  // publishing a camera
    bool selectedHasIdentity = false;
    bool canModerate = false;
    bool voiceCommands = false;  // voice available and manageable, no transition
    bool selectedHoldsFloor = false;
    bool selectedQueued = false;
    bool selectedDuplex = false;
    bool selfHoldsFloor = false;
    bool selfQueued = false;
    bool floorHeld = false;
    bool floorUnlimited = false;
    int voiceParticipants = 0;  // the floor holder, the queue and the duplex talkers
    bool ignored = false;       // the selected user's name is ignored
    bool clearText = false;     // the clear-text right
    bool manageRoom = false;    // the manage-room right
};

// The items of ULMenu that the facts decide; the separators "N4" and "N5"
// keep the form's state.
std::vector<MenuItemState> userMenuStates(const UserMenuFacts& facts);

// What the chat view's and the tab strip's menus depend on.
struct ConversationMenuFacts {
    bool privateShown = false;  // a private conversation is shown
    int conversations = 0;      // open private conversations
    bool clearText = false;
    bool paused = false;
    bool chatSelection = false;  // the chat view has a selection
};

std::vector<MenuItemState> chatMenuStates(const ConversationMenuFacts& facts);
std::vector<MenuItemState> privateMenuStates(const ConversationMenuFacts& facts);

// What the composer's menu depends on.
struct ComposerMenuFacts {
    bool textSelected = false;
    bool readOnly = false;
    bool sendPhoto = false;  // the send-photo right
    bool publicShown = false;
};

std::vector<MenuItemState> composerMenuStates(const ComposerMenuFacts& facts);

// The items of OptionsMenu that the session decides.
std::vector<MenuItemState> optionsMenuStates(bool hasIdentity, int loginMode);

// What the quick bar depends on.
struct QuickBarFacts {
    int ownRank = 0;
    bool canModerate = false;  // on the selected user
    bool selected = false;
    bool clearText = false;
    bool manageRoom = false;
};

// btnQ1 to btnQ5 and btnSettings; btnQ6 is shown like btnQ1 and enabled by
// the join-request rule.
std::vector<MenuItemState> quickBarStates(const QuickBarFacts& facts);

// An item of the favourites menu that stands for a favourite ("fr" and a
// digit): the logo menu does not copy it.
bool isFavouritePlaceholder(const std::string& name);

}  // namespace app
