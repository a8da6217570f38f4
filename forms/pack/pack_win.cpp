/*
 * Locates the pack in the running executable's raw-data resources and passes it to indexPack.
 */
#include "forms/pack/pack.h"

#include <windows.h>

namespace app {
namespace {

constexpr WORD kPackResourceId = 100;
constexpr DWORD kMinPackSize = 8;

}  // namespace

bool openPack() {
    // Clearing first means that each early return below leaves an empty index.
    resetPack();
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(kPackResourceId), RT_RCDATA);
    if (!found) return false;
    HGLOBAL loaded = LoadResource(module, found);
    if (!loaded) return false;
    DWORD size = SizeofResource(module, found);
    // Resource memory stays mapped while the module is loaded, so the indexed pointers remain
    // valid.
    const void* block = LockResource(loaded);
    if (!block || size < kMinPackSize) return false;
    return indexPack(static_cast<const std::uint8_t*>(block), size);
}

}  // namespace app
