// The Linux path of the program under test (zuna.exe of this build). The
// build writes its definition into one source of its own (program_path.cpp),
// so that no other object carries a path and a compiler cache serves them to
// a clone at another path.
#pragma once

namespace wintest {

extern const char* const kProgramPath;

}  // namespace wintest
