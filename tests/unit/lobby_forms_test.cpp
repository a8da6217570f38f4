/*
 * Loads the text forms of the lobby windows and checks that the parts looked up by name are
 * present. Image lists are compared picture by picture, since order matters as much as content.
 * The second test walks three forms and needs each root to parse before its children are searched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/form_text_util.h"

namespace {

using formtext::child;
using formtext::loadForm;
using formtext::pictureNames;

TEST(LobbyForms, ImageListsHoldTheirPicturesInOrder) {
    vcl::ParsedForm form = loadForm("tfrmlobby.txt");
    ASSERT_TRUE(form.root);
    std::vector<std::string> categories;
    // Gives ca0 to ca69 and then one extra picture at index 70; a missing or swapped name shifts
    // the indexes and fails the comparison.
    for (int i = 0; i < 70; ++i) categories.push_back("ca" + std::to_string(i));
    categories.push_back("netw (1)");
    struct Case {
        const char* list;
        std::vector<std::string> names;
    } cases[] = {
        {"ILCAT", categories},
        {"ILSBZ", {"rm", "rm2", "fav0", "fav1"}},
        {"ILBTNS", {"t1", "t1s", "t2", "t2s", "t3", "t3s"}},
    };
    for (const Case& c : cases) {
        const vcl::FormNode* list = child(*form.root, c.list);
        // Stops the test here, because the list is dereferenced next.
        ASSERT_NE(list, nullptr) << c.list;
        EXPECT_EQ(list->className, "TPngImageList") << c.list;
        EXPECT_EQ(pictureNames(*list), c.names) << c.list;
    }
}

TEST(LobbyForms, ControlsTheLobbyFinds) {
    vcl::ParsedForm lobby = loadForm("tfrmlobby.txt");
    ASSERT_TRUE(lobby.root);
    for (const char* name :
         {"pnlTT",      "Image2",    "Image5",   "Image9",     "Image6",       "ImgT1",      "ImgT3",
          "edtSearch",  "Image12",   "btnMenu",  "p1",         "SBX",          "SBZ",        "SBZ_FAV",
          "pnlFind",    "lblSRFind", "SBZ_FIND", "pnlLoading", "Image1",       "lblUCount",  "lblRCount",
          "PopupMenu1", "N1",        "English1", "Item41",     "BuyNickname1", "SalesRoom1", "itmAbout"})
        EXPECT_NE(child(*lobby.root, name), nullptr) << name;
    // A property left out of a form keeps its default, so the panel must carry no Align entry at
    // all.
    EXPECT_EQ(child(*lobby.root, "pnlFind")->findProp("Align"), nullptr);

    vcl::ParsedForm cat = loadForm("tfrmlobbycat.txt");
    ASSERT_TRUE(cat.root);
    for (const char* name : {"Image2", "Image3"}) {
        bool topLevel = false;
        // Looks at direct children of the root only; an image inside a panel, or one without
        // picture data, does not count.
        for (const auto& c : cat.root->children)
            topLevel = topLevel || (c->name == name && c->findProp("Picture.Data"));
        EXPECT_TRUE(topLevel) << name;
    }

    vcl::ParsedForm about = loadForm("tfrmlobbyabout.txt");
    ASSERT_TRUE(about.root);
    for (const char* name : {"lblTitle", "lblName", "lblVersion", "imgLogo", "Image2", "btnOk"})
        EXPECT_NE(child(*about.root, name), nullptr) << name;
}

}  // namespace
