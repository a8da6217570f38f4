// The sound devices of the settings: a setting of 0 is the system's default
// device, n the wave device number n - 1.
#pragma once

namespace voice {

// The wave device index of a device setting; -1, the default device
// (WAVE_MAPPER), for settings below 1.
int deviceFromSetting(int setting);

}  // namespace voice
