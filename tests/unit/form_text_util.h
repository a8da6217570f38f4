// Helpers of the tests that read the shipped form texts (resources/forms).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text.h"
#include "forms/pack/form_text.h"
#include "tests/unit/build_paths.h"

namespace formtext {

inline vcl::ParsedForm loadForm(const char* file) {
    std::ifstream in(std::filesystem::path(buildpaths::kSourceDir) / "resources" / "forms" / file, std::ios::binary);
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

inline const vcl::FormNode* child(const vcl::FormNode& node, const std::string& name) {
    for (const auto& c : node.children) {
        if (c->name == name) return c.get();
        if (const vcl::FormNode* found = child(*c, name)) return found;
    }
    return nullptr;
}

// The names of an image list's pictures, each with a PNG.
inline std::vector<std::string> pictureNames(const vcl::FormNode& list) {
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
}  // namespace formtext
