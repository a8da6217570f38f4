// Painted and native controls made in code: each gets its class defaults,
// the given place and size, and is added to the parent, which owns it.
#pragma once

#include "forms/ctl.h"

namespace vcl {

struct Edit;
struct Image;
struct Label;
struct Panel;

Image* createImage(Ctl* parent, int x, int y, int width, int height);
Panel* createPanel(Ctl* parent, int x, int y, int width, int height);
Label* createLabel(Ctl* parent, int x, int y, int width, int height);
Edit* createEdit(Ctl* parent, int x, int y, int width, int height);

}  // namespace vcl
