/*
 * Converts settings counted from 1 to device positions counted from 0, and picks the text to show.
 */
#include "media/audio_devices.h"

namespace voice {

int deviceFromSetting(int setting) {
    return setting > 0 ? setting - 1 : -1;
}

}  // namespace voice

namespace app {

namespace {
constexpr wchar_t kDeviceWord[] = L"Device ";
}  // namespace

std::wstring audioDeviceEntry(const std::wstring& productName, int index) {
    return productName.empty() ? kDeviceWord + std::to_wstring(index + 1) : productName;
}

std::wstring audioDeviceCaption(const std::vector<std::wstring>& devices, int setting,
                                const std::wstring& defaultText) {
    // With two devices, setting 3 gives 2 >= 2 and so the default text. Testing below 1 first
    // keeps the subtraction from overflowing.
    if (setting < 1 || static_cast<std::size_t>(setting - 1) >= devices.size()) return defaultText;
    return devices[static_cast<std::size_t>(setting - 1)];
}

}  // namespace app
