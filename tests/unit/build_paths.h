// Where the source tree and the build's tools lie, for the tests that read
// the sources or run the tools. The build writes their definitions into one
// source of its own (build_paths.cpp), so that no other object carries a path
// and a compiler cache serves them to a clone at another path.
#pragma once

namespace buildpaths {

extern const char* const kSourceDir;  // the source tree's root
extern const char* const kToolsDir;   // the native build tools (zpack, formc)

}  // namespace buildpaths
