// Controls made in code (the timer's, the glossy button's and the virtual
// list's are declared with their classes): each is constructed with its
// defaults, given its left, top, width and height as they are (no layout
// pass) and added to the parent, which owns it; with a null parent the caller
// owns it. The caller realigns the tree when the form already has a window.
#pragma once

#include "forms/base/ctl.h"

namespace vcl {

struct Edit;
struct Image;
struct Label;
struct Panel;

template <typename T>
T* createChild(Ctl* parent, int x, int y, int w, int h) {
    T* control = new T();
    control->left = x;
    control->top = y;
    control->width = w;
    control->height = h;
    if (parent) parent->addChild(control);
    return control;
}

Label* createLabel(Ctl* parent, int x, int y, int w, int h);
Panel* createPanel(Ctl* parent, int x, int y, int w, int h);
Image* createImage(Ctl* parent, int x, int y, int w, int h);
Edit* createEdit(Ctl* parent, int x, int y, int w, int h);

}  // namespace vcl
