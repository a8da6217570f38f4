// The sound devices of the settings: a setting of 0 is the system's default
// device, n the wave device number n - 1.
#pragma once

#include <string>
#include <vector>

namespace voice {

// The wave device index of a device setting; -1, the default device
// (WAVE_MAPPER), for settings below 1.
int deviceFromSetting(int setting);

}  // namespace voice

namespace app {

// A device's name in the list: its own, or "Device " and its number from 1
// when the system gave none.
std::wstring audioDeviceEntry(const std::wstring& productName, int index);

// The text of a device setting: the device's name when setting - 1 is in the
// list, else the default device's text (also for settings below 1).
std::wstring audioDeviceCaption(const std::vector<std::wstring>& devices, int setting,
                                const std::wstring& defaultText);

// The names of the wave-in (input) or wave-out devices in the system's
// order; a device without a readable name is "Device " and its number.
std::vector<std::wstring> enumAudioDevices(bool input);

// The text of a device setting: the device's name, or the translated
// "Default Device" for settings below 1 and devices that are gone.
std::wstring getAudioDeviceName(bool input, int setting);

}  // namespace app
