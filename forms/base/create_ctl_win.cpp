#include "forms/base/create_ctl.h"

#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/controls/panel.h"

namespace vcl {

namespace {

template <typename T>
T* createChild(Ctl* parent, int x, int y, int w, int h) {
    T* control = new T();
    control->left = x;
    control->top = y;
    control->width = w;
    control->height = h;
    parent->addChild(control);
    return control;
}

}  // namespace

Label* createLabel(Ctl* parent, int x, int y, int w, int h) {
    return createChild<Label>(parent, x, y, w, h);
}

Panel* createPanel(Ctl* parent, int x, int y, int w, int h) {
    return createChild<Panel>(parent, x, y, w, h);
}

Image* createImage(Ctl* parent, int x, int y, int w, int h) {
    return createChild<Image>(parent, x, y, w, h);
}

}  // namespace vcl
