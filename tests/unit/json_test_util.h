// A JSON text parsed for a test; a text that does not parse fails the test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/json.h"

namespace jsontest {

inline app::JsonValue parsed(const std::string& text) {
    app::JsonValue value;
    EXPECT_TRUE(app::parseJson(text, value)) << text;
    return value;
}

}  // namespace jsontest
