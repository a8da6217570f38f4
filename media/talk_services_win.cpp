#include "media/talk_services.h"

#include "core/endpoints.h"
#include "forms/pack/pack.h"
#include "media/ca_bundle.h"

namespace app {

TalkServices programTalkServices() {
    TalkServices s;
    s.caBundle = [] {
        std::uint32_t size = 0;
        const std::uint8_t* roots = findPackEntry(kPackRootsEntry, &size);
        return ensureCaBundle(roots ? std::string(reinterpret_cast<const char*>(roots), size)
                                    : std::string());
    };
    return s;
}

}  // namespace app
