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

// The names of the wave-in (input) or wave-out devices in the system's
// order; a device without a readable name is "Device " and its number.
std::vector<std::wstring> enumAudioDevices(bool input);

// The text of a device setting: the device's name, or the translated
// "Default Device" for settings below 1 and devices that are gone.
std::wstring getAudioDeviceName(bool input, int setting);

}  // namespace app
