/*
 * Turns each list of picture names into an image list with one deferred loader per name, then
 * registers it.
 */
#include "core/avatar_lists.h"

#include "forms/draw/image.h"

namespace app {
namespace {

// The lists live until the process ends.
vcl::ImageList* makeList(const std::vector<std::string>& names) {
    auto* list = new vcl::ImageList;
    list->cellWidth = kAvatarCellSize;
    list->cellHeight = kAvatarCellSize;
    // The lambda copies the name, because the vector is a temporary that is gone before a later
    // load.
    for (const std::string& name : names) list->addDeferred([name] { return vcl::getPackImage(name); });
    return list;
}

}  // namespace

void buildAvatarImageLists() {
    static bool built = false;
    if (built) return;
    built = true;
    vcl::ImageList* original = makeList(originalAvatarNames());
    original->name = "OriginalAvatars";
    vcl::registerImageList(original->name, original);
    vcl::ImageList* userList = makeList(userListImageNames());
    userList->name = "Avatars";
    // One list under two names, so both give the same pictures and indexes.
    vcl::registerImageList("FrmMain.Avatars", userList);
    vcl::registerImageList("Avatars", userList);
}

}  // namespace app
