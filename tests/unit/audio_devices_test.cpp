// The names of the sound devices in the settings' lists and captions.
#include "media/audio_devices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The index passed in counts from zero and the number shown from one, so index 4 gives Device 5. A
// device that has a name keeps it whatever its index.
TEST(AudioDevices, UnnamedDeviceGetsItsNumberFromOne) {
    EXPECT_EQ(app::audioDeviceEntry(L"", 0), L"Device 1");
    EXPECT_EQ(app::audioDeviceEntry(L"", 4), L"Device 5");
    EXPECT_EQ(app::audioDeviceEntry(L"Speakers", 4), L"Speakers");
}

// The choice counts from one, and zero or less stands for the default: with two devices, 2 is B
// and 3 is already gone.
TEST(AudioDevices, CaptionFallsBackToTheDefaultForGoneDevices) {
    const std::vector<std::wstring> two = {L"A", L"B"};
    EXPECT_EQ(app::audioDeviceCaption(two, 0, L"Default Device"), L"Default Device");
    EXPECT_EQ(app::audioDeviceCaption(two, -3, L"Default Device"), L"Default Device");
    EXPECT_EQ(app::audioDeviceCaption(two, 1, L"Default Device"), L"A");
    EXPECT_EQ(app::audioDeviceCaption(two, 2, L"Default Device"), L"B");
    EXPECT_EQ(app::audioDeviceCaption(two, 3, L"Default Device"), L"Default Device");
    EXPECT_EQ(app::audioDeviceCaption({}, 1, L"Default Device"), L"Default Device");
}
