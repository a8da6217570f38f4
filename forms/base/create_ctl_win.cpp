/*
 * Gives each of these control types a plain function over createChild, so callers need only the
 * forward declarations in the header, while the full types that new requires are included here.
 */
#include "forms/base/create_ctl.h"

#include "forms/controls/edit.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/controls/panel.h"

namespace vcl {

Label* createLabel(Ctl* parent, int x, int y, int w, int h) {
    return createChild<Label>(parent, x, y, w, h);
}

Panel* createPanel(Ctl* parent, int x, int y, int w, int h) {
    return createChild<Panel>(parent, x, y, w, h);
}

Image* createImage(Ctl* parent, int x, int y, int w, int h) {
    return createChild<Image>(parent, x, y, w, h);
}

Edit* createEdit(Ctl* parent, int x, int y, int w, int h) {
    return createChild<Edit>(parent, x, y, w, h);
}

}  // namespace vcl
