/*
 * Registers made-up image lists under names and checks which lookups reach them. A lookup drops
 * everything up to the first dot, while registration keeps the full name. The registry outlives a
 * single test, so each test uses its own names and removes its lists at the end.
 */
#include "forms/draw/image_registry.h"

#include <gtest/gtest.h>

namespace {

// The registry never looks inside a list: any address will do.
vcl::ImageList* fake(std::uintptr_t n) {
    // The factor keeps the addresses distinct and, from 1 up, not null.
    return reinterpret_cast<vcl::ImageList*>(n * 16);
}

TEST(ImageRegistry, FindsByThePartAfterTheFirstDot) {
    vcl::registerImageList("RegTestA", fake(1));
    vcl::registerImageList("Form.RegTestB", fake(2));
    EXPECT_EQ(vcl::findImageList("RegTestA"), fake(1));
    EXPECT_EQ(vcl::findImageList("AnyForm.RegTestA"), fake(1));
    // The lookup searches for RegTestB, but the list is registered as Form.RegTestB; a further
    // prefix is needed to reach it.
    EXPECT_EQ(vcl::findImageList("Form.RegTestB"), nullptr);
    EXPECT_EQ(vcl::findImageList("X.Form.RegTestB"), fake(2));
    EXPECT_EQ(vcl::findImageList("RegTestMissing"), nullptr);
    vcl::registerImageList("RegTestA", fake(3));
    EXPECT_EQ(vcl::findImageList("RegTestA"), fake(3));
    vcl::unregisterImageList(fake(2));
    vcl::unregisterImageList(fake(3));
}

TEST(ImageRegistry, UnregisterRemovesEveryNameOfTheList) {
    vcl::registerImageList("Main.RegTestC", fake(4));
    vcl::registerImageList("RegTestC", fake(4));
    vcl::registerImageList("RegTestD", fake(5));
    vcl::unregisterImageList(fake(4));
    EXPECT_EQ(vcl::findImageList("RegTestC"), nullptr);
    EXPECT_EQ(vcl::findImageList("X.Main.RegTestC"), nullptr);
    EXPECT_EQ(vcl::findImageList("RegTestD"), fake(5));
    vcl::unregisterImageList(fake(5));
    EXPECT_EQ(vcl::findImageList("RegTestD"), nullptr);
}

}  // namespace
