/*
 * Builds an edit control, setting its bounds before addChild hands it to a non-null parent.
 */
#include "forms/base/create_ctl.h"
#include "forms/controls/edit.h"

namespace vcl {

Edit* createEdit(Ctl* parent, int x, int y, int w, int h) {
    auto* edit = new Edit;
    edit->left = x;
    edit->top = y;
    edit->width = w;
    edit->height = h;
    if (parent) parent->addChild(edit);
    return edit;
}

}  // namespace vcl
