// Process-wide facts of the running program that Windows code needs.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace app {

// The module handle given to the entry; windows register their classes on it.
HINSTANCE programInstance();
void setProgramInstance(HINSTANCE instance);

// The program's arguments (position 0 is the program path).
std::vector<std::wstring> commandLineArgs();

// True when ZUNA_DATA_DIR names a data folder: self-tests that change stored
// user data run only then.
bool hasDataDirOverride();

// Opens a file named by a UTF-16 path with a C mode ("wb", "w", "rb").
std::FILE* openFile(const std::wstring& path, const wchar_t* mode);

}  // namespace app
