/*
 * Makes each control through one template, which sets the bounds before the parent sees the
 * control.
 */
#include "forms/create_ctl.h"

#include "forms/image_ctl.h"
#include "forms/label.h"
#include "forms/panel.h"

namespace vcl {
namespace {

template <typename T>
T* placed(Ctl* parent, int x, int y, int width, int height) {
    auto* control = new T;
    control->left = x;
    control->top = y;
    control->width = width;
    control->height = height;
    // Without a parent the control stays unattached, and the returned pointer is the caller's only
    // hold on it.
    if (parent) parent->addChild(control);
    return control;
}

}  // namespace

Image* createImage(Ctl* parent, int x, int y, int width, int height) {
    return placed<Image>(parent, x, y, width, height);
}

Panel* createPanel(Ctl* parent, int x, int y, int width, int height) {
    return placed<Panel>(parent, x, y, width, height);
}

Label* createLabel(Ctl* parent, int x, int y, int width, int height) {
    return placed<Label>(parent, x, y, width, height);
}

}  // namespace vcl
