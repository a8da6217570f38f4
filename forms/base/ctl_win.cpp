/*
 * Implements the control tree: reading form-stream properties, ownership, inherited state, layout
 * and painting. Colour, font, hint, visibility and enabled state are worked out by walking up the
 * parents at each query, so descendants keep no copy. Layout runs downwards: alignChildren or
 * applyAnchors calls place, which calls resize on a size change, which lays out the next level.
 * For painting, invalidate marks a rectangle of the form's window and paintChildren draws the tree
 * from back to front.
 */
#include "forms/base/ctl.h"

#include <algorithm>
#include <map>

#include "forms/base/form.h"
#include "forms/base/native.h"
#include "forms/draw/draw_win.h"
#include "forms/lang/translate.h"
#include "forms/pack/props.h"

namespace vcl {

Ctl::Ctl() = default;

Ctl::~Ctl() {
    // For the form itself these fields are already destroyed when the base destructor runs, hence
    // the test against this; for other controls a pointer left here would dangle.
    if (form && form != this && !form->destroying) {
        if (form->hoverCtl == this) form->hoverCtl = nullptr;
        if (form->captureCtl == this) form->captureCtl = nullptr;
        if (form->focusCtl == this) form->focusCtl = nullptr;
        if (form->tooltipCtl == this) form->tooltipCtl = nullptr;
    }
    children.clear();
}

Font readFontProps(const FormNode& node) {
    Font font;
    font.face = propText(node, "Font.Name", L"Tahoma");
    font.height = propInt(node, "Font.Height", -11);
    font.color = parseColor(node.findProp("Font.Color"), GetSysColor(COLOR_WINDOWTEXT));
    font.bold = propHasFlag(node, "Font.Style", "fsBold");
    font.italic = propHasFlag(node, "Font.Style", "fsItalic");
    font.underline = propHasFlag(node, "Font.Style", "fsUnderline");
    font.strikeOut = propHasFlag(node, "Font.Style", "fsStrikeOut");
    font.charset = propInt(node, "Font.Charset", 1);
    return font;
}

void Ctl::loadProperties(const FormNode& node) {
    className = node.className;
    name = node.name;
    left = propInt(node, "Left", 0);
    top = propInt(node, "Top", 0);
    // Width, height, anchors and colour fall back to what the constructor set, so a subclass keeps
    // its defaults; left and top restart at 0.
    width = propInt(node, "Width", width);
    height = propInt(node, "Height", height);
    visible = propBool(node, "Visible", true);
    enabled = propBool(node, "Enabled", true);
    align = readAlign(node);
    anchors = readAnchors(node, anchors);

    if (const FormValue* c = node.findProp("Color")) {
        color = parseColor(c, color);
        parentColor = false;
    }
    // Read after Color so that an explicit ParentColor wins over the false set above.
    if (hasProp(node, "ParentColor")) parentColor = propInt(node, "ParentColor", 0) != 0;

    const bool fontProps = hasFontProps(node);
    // Without ParentFont, having font properties decides: present means an own font, absent means
    // the parent's. ParentFont true with font properties still stores the font, but ownFont stays
    // false.
    const bool parentFont = propBool(node, "ParentFont", !fontProps);
    ownFont = fontProps && !parentFont;
    if (fontProps) {
        font = readFontProps(node);
    }

    caption = propText(node, "Caption");
    hint = app::translateText(propText(node, "Hint"));
    showHint = propBool(node, "ShowHint", false);
    parentShowHint = propBool(node, "ParentShowHint", true);
    if (hasProp(node, "ShowHint") && !hasProp(node, "ParentShowHint")) parentShowHint = false;
    tag = propInt(node, "Tag", 0);
    cursor = cursorCode(node.findProp("Cursor"));
    popupMenuName = propIdent(node, "PopupMenu");
}

void Ctl::paint(HDC, int, int) {}
void Ctl::resolveReferences() {}
void Ctl::mouseDown(int, int, int) {}
void Ctl::mouseUp(int, int, int) {}
void Ctl::mouseMove(int, int) {}
void Ctl::mouseWheel(int) {}
bool Ctl::keyDown(int) {
    return false;
}
bool Ctl::takesFocus() {
    return false;
}
void Ctl::hoverChanged() {
    invalidate();
}
// A subclass returning true must derive from Native, because createNativeWindows casts on this
// answer without a check.
bool Ctl::isNative() {
    return false;
}
bool Ctl::isHitTestable() {
    return true;
}
void Ctl::syncNative() {}

void Ctl::click() {
    if (isEffectivelyEnabled() && onClick) onClick(this);
}

void Ctl::resize(int w, int h) {
    // The growth must be taken before the new size is stored: from 200 to 260 wide, dw is 60, and
    // the children are then adjusted by their anchors.
    const int dw = w - width;
    const int dh = h - height;
    width = w;
    height = h;
    if (dw != 0 || dh != 0) {
        for (std::size_t i = 0; i < children.size(); ++i) {
            Ctl* c = children[i].get();
            if (c->align == alNone || c->align == alCustom) c->applyAnchors(dw, dh);
        }
    }
    alignChildren();
    if (onResize) onResize(this);
}

namespace {

void setFormOfTree(Ctl* c, Form* f) {
    c->form = f;
    for (auto& child : c->children) setFormOfTree(child.get(), f);
}

}  // namespace

void Ctl::addChild(Ctl* child) {
    addChild(std::unique_ptr<Ctl>(child));
}

void Ctl::addChild(std::unique_ptr<Ctl> child) {
    if (!child) return;
    Ctl* raw = child.get();
    // The old parent still holds a unique_ptr to the same object, so the one removeChild returns
    // is released; otherwise two owners would delete it.
    if (raw->parent) {
        std::unique_ptr<Ctl> mine = raw->parent->removeChild(raw);
        mine.release();  // the same object as `child`
    }
    raw->parent = this;
    // The whole subtree is updated, as it may have been built before it had a form; only the top
    // control's name enters the map, where a duplicate replaces the earlier one.
    setFormOfTree(raw, form);
    children.push_back(std::move(child));
    if (form && !raw->name.empty()) form->names[raw->name] = raw;
}

std::unique_ptr<Ctl> Ctl::removeChild(Ctl* child) {
    for (auto it = children.begin(); it != children.end(); ++it) {
        if (it->get() == child) {
            std::unique_ptr<Ctl> out = std::move(*it);
            children.erase(it);
            out->parent = nullptr;
            return out;
        }
    }
    return nullptr;
}

void Ctl::bringToFront() {
    if (!parent) return;
    auto& siblings = parent->children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == this; });
    if (it == siblings.end() || it + 1 == siblings.end()) return;
    // Only the pointer moves, so the control keeps its address and the others their order: A, B, C
    // becomes B, C, A.
    std::unique_ptr<Ctl> me = std::move(*it);
    siblings.erase(it);
    siblings.push_back(std::move(me));
    invalidate();
}

Ctl* Ctl::findChild(const std::string& wanted) {
    if (name == wanted) return this;
    for (auto& c : children)
        if (Ctl* found = c->findChild(wanted)) return found;
    return nullptr;
}

bool Ctl::contains(const Ctl* control) const {
    for (; control; control = control->parent)
        if (control == this) return true;
    return false;
}

bool Ctl::isEffectivelyVisible() const {
    for (const Ctl* c = this; c; c = c->parent)
        if (!c->visible) return false;
    return true;
}

bool Ctl::isEffectivelyEnabled() const {
    for (const Ctl* c = this; c; c = c->parent)
        if (!c->enabled) return false;
    return true;
}

// The nearest control with its own font decides; if there is none, the root's font is used even
// though its ownFont is false.
Font Ctl::effectiveFont() const {
    const Ctl* c = this;
    for (; c; c = c->parent) {
        if (c->ownFont) return c->font;
        if (!c->parent) break;
    }
    return c ? c->font : Font();
}

COLORREF Ctl::effectiveColor() const {
    const Ctl* c = this;
    while (c->parentColor && c->parent) c = c->parent;
    return c->color;
}

bool Ctl::effectiveShowHint() const {
    const Ctl* c = this;
    while (c->parentShowHint && c->parent) c = c->parent;
    return c->showHint;
}

POINT Ctl::formPosition() const {
    POINT p = {0, 0};
    // Stops before the root, whose own left and top are not counted. A control at left 10 in a
    // panel at 20 with inset 2, on a form with inset 0, gives 10 + 2 + 20 + 0 = 32.
    for (const Ctl* c = this; c->parent; c = c->parent) {
        p.x += c->left + c->parent->borderInset;
        p.y += c->top + c->parent->borderInset;
    }
    return p;
}

RECT Ctl::formRect() const {
    const POINT p = formPosition();
    return {p.x, p.y, p.x + width, p.y + height};
}

void Ctl::setCaption(const std::wstring& text) {
    if (caption == text) return;
    caption = text;
    invalidate();
}

void Ctl::setVisible(bool value) {
    if (visible == value) return;
    // Hiding must invalidate first, because invalidate does nothing once visible is false; the
    // call at the end serves showing.
    if (!value) invalidate();
    visible = value;
    if (parent) parent->alignChildren();
    if (form) form->syncNatives();
    invalidate();
}

void Ctl::setEnabled(bool value) {
    if (enabled == value) return;
    enabled = value;
    if (form) form->syncNatives();
    invalidate();
}

void Ctl::setBounds(int x, int y, int w, int h) {
    if (w < 0) w = width;
    if (h < 0) h = height;
    if (x == left && y == top && w == width && h == height) return;
    // Marks the old rectangle; the call at the end marks the new one, so no trace stays where the
    // control was.
    invalidate();
    left = x;
    top = y;
    if (w != width || h != height) resize(w, h);
    if (form) form->syncNatives();
    invalidate();
}

void Ctl::invalidate() {
    if (!form || !form->hwnd || !isEffectivelyVisible()) return;
    const RECT r = formRect();
    InvalidateRect(form->hwnd, &r, FALSE);
}

void Ctl::repaintNow() {
    if (!form || !form->hwnd) return;
    if (form == this) {
        RedrawWindow(form->hwnd, nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return;
    }
    invalidate();
    UpdateWindow(form->hwnd);
}

void Ctl::paintChildren(HDC dc, int originX, int originY, const RECT& clip) {
    for (std::size_t i = 0; i < children.size(); ++i) {
        Ctl* c = children[i].get();
        // Native controls draw in their own windows, so they are skipped here with everything
        // inside them.
        if (!c->visible || c->isNative()) continue;
        const RECT r = {originX + borderInset + c->left, originY + borderInset + c->top,
                        originX + borderInset + c->left + c->width,
                        originY + borderInset + c->top + c->height};
        RECT inside;
        if (!IntersectRect(&inside, &r, &clip)) continue;
        // Undoes the child's clip and whatever its painting selected into the DC before the next
        // sibling is drawn.
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
        c->paint(dc, r.left, r.top);
        c->paintChildren(dc, r.left, r.top, inside);
        RestoreDC(dc, saved);
    }
}

void Ctl::place(const LayoutRect& rect) {
    left = rect.left;
    top = rect.top;
    // The size test ends the mutual calls of place, resize and alignChildren where nothing
    // changed.
    if (rect.width != width || rect.height != height) resize(rect.width, rect.height);
}

void Ctl::alignChildren() {
    std::vector<AlignInput> inputs;
    inputs.reserve(children.size());
    for (auto& c : children) inputs.push_back({c->align, c->visible, {c->left, c->top, c->width, c->height}});
    // Insets count on both sides: width 200 with inset 2 leaves 196. Each placement's index refers
    // to the order of inputs, which targets repeats.
    const std::vector<Placement> placements =
        alignPlacements(inputs, width - 2 * borderInset, height - 2 * borderInset, innerMargin);
    // The list is fixed before placing, so a resize handler that changes the
    // children cannot make an index point past the end.
    std::vector<Ctl*> targets;
    for (auto& c : children) targets.push_back(c.get());
    for (const Placement& p : placements) targets[p.index]->place(p.rect);
}

void Ctl::applyAnchors(int dw, int dh) {
    place(anchoredRect({left, top, width, height}, anchors, dw, dh));
}

void Ctl::alignTree() {
    alignChildren();
    // Needed for children that kept their size, since place does not resize them and their own
    // children would stay unaligned.
    for (std::size_t i = 0; i < children.size(); ++i) children[i]->alignTree();
}

void Ctl::relayoutTree() {
    alignTree();
    realizeNativeTree();
}

namespace {

void createNativeWindows(Ctl* c, Form* f) {
    if (c->isNative()) {
        Native* n = static_cast<Native*>(c);
        // An existing window is kept, so the walk can be repeated after controls are added;
        // syncNative runs in both cases.
        if (!n->hwnd && n->createWindow() && n->hwnd) f->nativeWindows[n->hwnd] = n;
        n->syncNative();
    }
    for (std::size_t i = 0; i < c->children.size(); ++i) createNativeWindows(c->children[i].get(), f);
}

void invalidateTree(Ctl* c) {
    c->invalidate();
    for (auto& child : c->children) invalidateTree(child.get());
}

}  // namespace

void Ctl::realizeNativeTree() {
    if (!form || !form->hwnd) return;
    createNativeWindows(this, form);
    invalidateTree(this);
}

HCURSOR systemCursor(int code) {
    static const struct {
        int code;
        LPCWSTR id;
    } kCursors[] = {
        {-2, IDC_ARROW},    {-3, IDC_CROSS},    {-4, IDC_IBEAM},    {-6, IDC_SIZENESW},     {-7, IDC_SIZENS},
        {-8, IDC_SIZENWSE}, {-9, IDC_SIZEWE},   {-10, IDC_UPARROW}, {-11, IDC_WAIT},        {-13, IDC_NO},
        {-14, IDC_SIZEWE},  {-15, IDC_SIZENS},  {-18, IDC_NO},      {-19, IDC_APPSTARTING}, {-20, IDC_HELP},
        {-21, IDC_HAND},    {-22, IDC_SIZEALL},
    };
    // Cursors loaded with a null instance are shared system ones and must not be destroyed by the
    // caller.
    for (const auto& c : kCursors)
        if (c.code == code) return LoadCursorW(nullptr, c.id);
    return nullptr;
}

// The handle is shared by all users of a colour, so a caller that deletes it breaks the others.
HBRUSH solidBrush(COLORREF color) {
    static std::map<COLORREF, HBRUSH> brushes;
    auto it = brushes.find(color);
    if (it != brushes.end()) return it->second;
    HBRUSH brush = CreateSolidBrush(color);
    brushes[color] = brush;
    return brush;
}

}  // namespace vcl
