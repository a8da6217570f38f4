// Controls made in code (the timer's and the virtual list's are declared
// with their classes): each is constructed with its defaults, given its
// left, top, width and height as they are (no layout pass) and added to the
// parent, which owns it. The caller realigns the tree when the form already
// has a window.
#pragma once

#include "forms/base/ctl.h"

namespace vcl {

struct Edit;
struct Image;
struct Label;
struct Panel;

Label* createLabel(Ctl* parent, int x, int y, int w, int h);
Panel* createPanel(Ctl* parent, int x, int y, int w, int h);
Image* createImage(Ctl* parent, int x, int y, int w, int h);
Edit* createEdit(Ctl* parent, int x, int y, int w, int h);

}  // namespace vcl
