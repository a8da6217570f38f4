// The resource pack of the program under test for tests that need its forms
// and translations.
#pragma once

#include <windows.h>

#include <cstdint>

#include "forms/lang/translate.h"
#include "forms/pack/pack.h"
#include "tests/win/program_path.h"
#include "tests/win/win_test_util.h"

namespace wintest {

// Indexes the program's pack (read as a data file) and rereads the
// translation table; called by each test, since other tests index other packs.
inline bool indexProgramPack() {
    static HMODULE exe = LoadLibraryExW(hostPath(kProgramPath).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!exe) return false;
    HRSRC found = FindResourceW(exe, MAKEINTRESOURCEW(100), MAKEINTRESOURCEW(10));
    HGLOBAL loaded = found ? LoadResource(exe, found) : nullptr;
    const void* block = loaded ? LockResource(loaded) : nullptr;
    if (!block || !app::indexPack(static_cast<const std::uint8_t*>(block), SizeofResource(exe, found)))
        return false;
    app::reloadLanguageTable();
    return true;
}

}  // namespace wintest
