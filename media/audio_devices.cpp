#include "media/audio_devices.h"

namespace voice {

int deviceFromSetting(int setting) {
    return setting > 0 ? setting - 1 : -1;
}

}  // namespace voice
