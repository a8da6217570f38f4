/*
 * Reads device names from the system's wave calls and looks a setting up in a list built anew for
 * each lookup.
 */
#include <windows.h>

#include <mmsystem.h>

#include "forms/lang/translate.h"
#include "media/audio_devices.h"

namespace app {

std::vector<std::wstring> enumAudioDevices(bool input) {
    const UINT count = input ? waveInGetNumDevs() : waveOutGetNumDevs();
    std::vector<std::wstring> names;
    for (UINT i = 0; i < count; ++i) {
        std::wstring name;
        if (input) {
            WAVEINCAPSW caps = {};
            if (waveInGetDevCapsW(i, &caps, sizeof caps) == MMSYSERR_NOERROR) name = caps.szPname;
        } else {
            WAVEOUTCAPSW caps = {};
            if (waveOutGetDevCapsW(i, &caps, sizeof caps) == MMSYSERR_NOERROR) name = caps.szPname;
        }
        // A failed query leaves the name empty, yet the entry is still added: skipping it would
        // shift later devices away from position setting - 1.
        names.push_back(audioDeviceEntry(name, static_cast<int>(i)));
    }
    return names;
}

std::wstring getAudioDeviceName(bool input, int setting) {
    const std::wstring defaultText = translateText(L"Default Device");
    // The default needs no device names, so the enumeration is skipped.
    if (setting < 1) return defaultText;
    return audioDeviceCaption(enumAudioDevices(input), setting, defaultText);
}

}  // namespace app
