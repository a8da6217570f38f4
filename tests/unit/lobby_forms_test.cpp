#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/text.h"
#include "forms/pack/form_text.h"

namespace {

vcl::ParsedForm loadForm(const char* file) {
    std::ifstream in(std::filesystem::path(ZUNA_SOURCE_DIR) / "resources" / "forms" / file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // The pictures are made at build time; a named PNG reads as its signature.
    vcl::FormTextOptions options;
    options.readFile = [](const std::string& name, std::vector<std::uint8_t>* bytes) {
        const bool png = name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0;
        if (png) *bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        return png;
    };
    vcl::ParsedForm parsed;
    vcl::FormTextError error;
    EXPECT_TRUE(vcl::parseFormText(text.str(), &parsed, &error, options)) << file << ": " << error.describe();
    return parsed;
}

const vcl::FormNode* child(const vcl::FormNode& node, const std::string& name) {
    for (const auto& c : node.children) {
        if (c->name == name) return c.get();
        if (const vcl::FormNode* found = child(*c, name)) return found;
    }
    return nullptr;
}

// The names of an image list's pictures, each with a PNG.
std::vector<std::string> pictureNames(const vcl::FormNode& list) {
    std::vector<std::string> names;
    const vcl::FormValue* items = list.findProp("PngImages");
    if (!items) return names;
    for (const vcl::FormCollectionItem& item : items->collection) {
        auto name = item.find("Name");
        auto data = item.find("PngImage.Data");
        const bool png =
            data != item.end() && data->second.binary.size > 4 && data->second.binary.data[1] == 'P';
        names.push_back(name == item.end() || !png ? "?" : app::wideToUtf8(name->second.text));
    }
    return names;
}

TEST(LobbyForms, ImageListsHoldTheirPicturesInOrder) {
    vcl::ParsedForm form = loadForm("tfrmlobby.txt");
    ASSERT_TRUE(form.root);
    std::vector<std::string> categories;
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
    EXPECT_EQ(child(*lobby.root, "pnlFind")->findProp("Align"), nullptr);

    vcl::ParsedForm cat = loadForm("tfrmlobbycat.txt");
    ASSERT_TRUE(cat.root);
    for (const char* name : {"Image2", "Image3"}) {
        bool topLevel = false;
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
