// The base of every control of the widget layer. Windows are trees of
// controls rooted in a form; apart from the native controls a control has no
// window of its own: the form paints all of them into one back buffer and
// routes the mouse and the keyboard to them. Plain structure with public
// fields; every event stays empty until the application binds it. UI thread
// only.
//
// Names of events, everywhere in the widget layer:
// - `onX` is a hook for the application: a public std::function field, empty
//   until bound (onClick, onChange, Form::onClose ...);
// - a bare verb is the virtual a subclass overrides (paint, mouseDown,
//   keyDown, click, resize ...);
// - `handleX` is a private step of the framework itself (Form::handleMessage,
//   Form::handleMouseDown ...), never bound nor overridden.
// The one exception: Native's virtuals onCommand and onNotify keep the names
// under which the native controls' notifications are known.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/base/layout.h"
#include "forms/draw/font.h"
#include "forms/pack/form_stream.h"

namespace vcl {

struct Ctl;
struct Form;
struct PopupMenu;

using NotifyEvent = std::function<void(Ctl* sender)>;
using IndexEvent = std::function<void(Ctl* sender, int index)>;
// Coordinates are the control's own; buttons are 0 left, 1 right, 2 middle.
using MouseEvent = std::function<void(Ctl* sender, int x, int y, int button)>;
using MouseMoveEvent = std::function<void(Ctl* sender, int x, int y)>;
// True: the key was handled.
using KeyEvent = std::function<bool(Ctl* sender, int key)>;
// True: the character is swallowed.
using CharEvent = std::function<bool(Ctl* sender, wchar_t ch)>;

struct Ctl {
    std::string className;  // the stream class it was built from; empty when made in code
    std::string name;
    Ctl* parent = nullptr;  // not owned; null for a form
    Form* form = nullptr;   // not owned; a form points to itself
    // Owned; painting order, the last on top.
    std::vector<std::unique_ptr<Ctl>> children;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int borderInset = 0;  // edge to the children's origin, on every side
    int innerMargin = 0;  // kept free by Align layout inside the inner area
    bool visible = true;
    bool enabled = true;
    std::int32_t align = alNone;
    std::int32_t anchors = kDefaultAnchors;
    COLORREF color = 0;
    bool parentColor = false;
    bool ownFont = false;
    Font font;
    std::wstring caption;
    std::wstring hint;
    std::int32_t tag = 0;
    bool showHint = false;
    bool parentShowHint = true;
    int cursor = 0;  // cursor code, 0 = none
    bool hovered = false;
    bool pressed = false;
    PopupMenu* popupMenu = nullptr;  // not owned; resolved from popupMenuName
    std::string popupMenuName;

    NotifyEvent onClick;
    NotifyEvent onDblClick;
    NotifyEvent onMouseEnter;
    NotifyEvent onMouseLeave;
    NotifyEvent onChange;
    NotifyEvent onResize;
    MouseEvent onMouseDown;
    MouseEvent onMouseUp;
    MouseMoveEvent onMouseMove;
    CharEvent onKeyPress;
    KeyEvent onKeyDown;
    NotifyEvent onContextClick;

    Ctl();
    // Clears the form's references to this control (unless the form itself is
    // going), then destroys the children. Does not leave the parent.
    virtual ~Ctl();
    Ctl(const Ctl&) = delete;
    Ctl& operator=(const Ctl&) = delete;

    // Reads the common properties of a form-stream node.
    virtual void loadProperties(const FormNode& node);
    // Paints the control with its top-left corner at (x, y) of the DC.
    virtual void paint(HDC dc, int x, int y);
    // Called once after the whole form is built: look images and menus up.
    virtual void resolveReferences();
    virtual void mouseDown(int x, int y, int button);
    virtual void mouseUp(int x, int y, int button);
    virtual void mouseMove(int x, int y);
    virtual void mouseWheel(int delta);
    // True when the key was handled.
    virtual bool keyDown(int key);
    virtual bool takesFocus();
    virtual void hoverChanged();
    virtual bool isNative();
    virtual bool isHitTestable();
    virtual void syncNative();
    // Fires onClick when the control is effectively enabled.
    virtual void click();
    // Stores the size, moves the anchored children, realigns, fires onResize.
    virtual void resize(int w, int h);

    // Takes ownership: leaves its old parent, joins this control's form and
    // enters the form's name map under its name.
    void addChild(Ctl* child);
    void addChild(std::unique_ptr<Ctl> child);
    // Hands the child back to the caller; the form's maps are not touched.
    [[nodiscard]] std::unique_ptr<Ctl> removeChild(Ctl* child);
    // Moves the control above its siblings and repaints it; nothing when it
    // is already the top one.
    void bringToFront();
    // This control or the first depth-first descendant with exactly that name.
    Ctl* findChild(const std::string& name);
    template <typename T>
    T* findChildAs(const std::string& name) {
        return dynamic_cast<T*>(findChild(name));
    }

    // True for the control itself and for every control inside it.
    bool contains(const Ctl* control) const;
    bool isEffectivelyVisible() const;
    bool isEffectivelyEnabled() const;
    Font effectiveFont() const;
    COLORREF effectiveColor() const;
    bool effectiveShowHint() const;
    // Top-left corner in the form's client coordinates.
    POINT formPosition() const;
    RECT formRect() const;

    virtual void setCaption(const std::wstring& text);
    void setVisible(bool value);
    void setEnabled(bool value);
    // A negative w or h keeps the current width or height.
    void setBounds(int x, int y, int w, int h);
    // Repaints the control's rectangle soon (no erase); nothing without a
    // form window or while the control is not effectively visible.
    void invalidate();
    // Repaints the control before returning (a whole form: with its frame and
    // its native children); nothing without a form window.
    void repaintNow();

    // Paints the visible painted children (and theirs) clipped to `clip`;
    // (originX, originY) is this control's top-left corner.
    void paintChildren(HDC dc, int originX, int originY, const RECT& clip);

    // Align layout of the children in the inner area.
    void alignChildren();
    // Moves this child by its anchors after its parent grew by (dw, dh).
    void applyAnchors(int dw, int dh);
    void alignTree();
    // alignTree, then gives native controls added since their windows.
    void relayoutTree();
    // Windows for the subtree's native controls that lack one, their
    // placement, and a repaint of the subtree.
    void realizeNativeTree();

    // Sets the position, and calls resize only when the size differs.
    void place(const LayoutRect& rect);
};

// The font of a form-stream node's "Font." properties: Tahoma, -11 and the
// window text colour where they are absent.
Font readFontProps(const FormNode& node);

// The cursor of a cursor code; null for codes without a system cursor.
HCURSOR systemCursor(int code);

// A process-wide cached solid brush of the colour; never freed.
HBRUSH solidBrush(COLORREF color);

}  // namespace vcl
