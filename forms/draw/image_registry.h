// The process-wide registry of image lists by name, through which forms find
// the lists of other forms and the avatar lists made at start-up. The registry
// never owns a list; a list leaves it when it is destroyed.
#pragma once

#include <string>

namespace vcl {

struct ImageList;

// Enters the list under the name, replacing any list registered there.
void registerImageList(const std::string& name, ImageList* list);

// The list registered under the part of the name after its first "." (the
// whole name when it has none); null when there is none.
ImageList* findImageList(const std::string& name);

// Removes every name under which this list is registered.
void unregisterImageList(const ImageList* list);

}  // namespace vcl
