/*
 * Builds a form from a pack entry or from plain settings, gives it a top-level window and runs
 * that window's messages. Loading reads the stream, builds the control tree, resolves references
 * and only then creates the window and its native children. Painted controls have no window: the
 * form routes mouse input to them by hit testing, hover and capture, and draws them through one
 * back buffer. Native controls have child windows, and their notifications are matched to them by
 * window handle. The window procedure ties window and object together and dispatches only while
 * both exist.
 */
#include "forms/base/form.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>

#include "core/program_win.h"
#include "forms/base/factory.h"
#include "forms/base/native.h"
#include "forms/controls/progress_marquee.h"
#include "forms/draw/draw_win.h"
#include "forms/draw/image.h"
#include "forms/draw/scratch_dc.h"
#include "forms/lang/translate.h"
#include "forms/menus/menu.h"
#include "forms/pack/pack.h"
#include "forms/pack/props.h"

namespace vcl {

namespace {

constexpr wchar_t kFormClass[] = L"ZunaForm";

RECT workArea() {
    RECT r = {0, 0, 0, 0};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return r;
}

// Visits the control itself and then its subtree. The size is read afresh on each turn, so a
// callback that appends children does not break the walk.
void forEachNative(Ctl* c, const std::function<void(Native*)>& fn) {
    if (c->isNative()) fn(static_cast<Native*>(c));
    for (std::size_t i = 0; i < c->children.size(); ++i) forEachNative(c->children[i].get(), fn);
}

// The top-most painted, hit-testable control under (x, y) among the children
// of `parent`, whose top-left corner is at (ox, oy).
Ctl* hitChildren(Ctl* parent, int ox, int oy, int x, int y) {
    // Walks backwards, so the later child wins where two siblings overlap.
    for (std::size_t i = parent->children.size(); i-- > 0;) {
        Ctl* c = parent->children[i].get();
        // Skipping a control here skips its whole subtree too. A native control has its own
        // window, which receives the mouse directly.
        if (!c->visible || c->isNative()) continue;
        // With the parent at ox 10, an inset of 2 and left 5, the child starts at 17; a width of
        // 20 then covers 17 to 36, as the right edge is exclusive.
        const int cx = ox + parent->borderInset + c->left;
        const int cy = oy + parent->borderInset + c->top;
        // This test comes before the descent, so the part of a child that sticks out of its parent
        // cannot be hit.
        if (x < cx || y < cy || x >= cx + c->width || y >= cy + c->height) continue;
        if (Ctl* inner = hitChildren(c, cx, cy, x, y)) return inner;
        // A control that is not hit-testable lets the mouse through to siblings below it, though
        // its own children have already had their chance.
        if (c->isHitTestable()) return c;
    }
    return nullptr;
}

}  // namespace

Form::Form() {
    // The form is the root of its own control tree, so the link that other controls get from
    // buildChildren points to itself here.
    form = this;
    ownFont = true;
    color = GetSysColor(COLOR_BTNFACE);
}

Form::~Form() {
    // Set before the window goes away: formWndProc then sends the messages raised by DestroyWindow
    // to the default procedure, and no handler runs on a form that is being torn down.
    destroying = true;
    *life = false;
    leaveModalStack(this);
    if (hwnd) {
        HWND window = hwnd;
        forgetExemptOwner(window);
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        // Cleared before the destroy call, so any method that checks hwnd already treats the
        // window as gone.
        hwnd = nullptr;
        DestroyWindow(window);
    }
    // The tooltip was owned by the form window and went with it, so only the handle is left to
    // clear.
    tooltip = nullptr;
    freeBackBuffer();
    // The name maps hold plain pointers into the owning lists, so each map is emptied before the
    // list that frees its objects.
    imageLists.clear();
    ownedImageLists.clear();
    menus.clear();
    ownedMenus.clear();
    onShow = nullptr;
    onClose = nullptr;
    onActivate = nullptr;
    onDeactivate = nullptr;
    onDestroy = nullptr;
    onCloseQuery = nullptr;
    onResize = nullptr;
    onMessage = nullptr;
    onMouseWheel = nullptr;
    onMouseDown = nullptr;
    onKeyDown = nullptr;
    onKeyPress = nullptr;
    names.clear();
    nativeWindows.clear();
    // These pointers do not own their controls and are dropped before the children are freed.
    hoverCtl = captureCtl = focusCtl = tooltipCtl = nullptr;
    children.clear();
}

void registerFormClass() {
    static bool registered = false;
    if (registered) return;
    HINSTANCE instance = app::programInstance();
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = formWndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    wc.hIconSm = wc.hIcon;
    wc.lpszClassName = kFormClass;
    // A class that already exists counts as success. After any other failure the flag stays false
    // and the next call tries again.
    registered = RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Returns false if the entry is missing, the stream cannot be read or the window cannot be
// created. The window is not shown yet; that is left to show.
bool Form::load(const std::string& formName, HWND owner) {
    registerFormClass();
    std::uint32_t size = 0;
    const std::uint8_t* data = app::findPackEntry("F:" + formName, &size);
    if (!data) return false;
    std::unique_ptr<FormNode> root = readFormStream(data, size);
    if (!root) return false;
    // Has to run before the properties are read, because the caption and the controls take their
    // texts from this tree.
    app::translateForm(*root);
    resourceName = formName;
    className = root->className;
    name = root->name;
    readRootProperties(*root);
    {
        app::TranslationPause pause;
        buildChildren(*root, this);
        // Waits until the whole tree and all menus exist, so a control may name a menu that comes
        // later in the stream.
        resolveReferences(this);
    }
    return createWindow(owner);
}

void Form::readRootProperties(const FormNode& root) {
    left = propInt(root, "Left", 0);
    top = propInt(root, "Top", 0);
    // The client size wins over the outer size. A stream with only Width 400 gives a client width
    // of 400, and one with neither gives 300.
    clientWidth = propInt(root, "ClientWidth", propInt(root, "Width", 300));
    clientHeight = propInt(root, "ClientHeight", propInt(root, "Height", 200));
    width = clientWidth;
    height = clientHeight;
    caption = propText(root, "Caption");
    color = parseColor(root.findProp("Color"), GetSysColor(COLOR_BTNFACE));
    parentColor = false;
    font = readFontProps(root);
    // A missing or unlisted style makes the form sizeable.
    borderStyle = readChoice(root, "BorderStyle",
                             {{"bsNone", bsNone},
                              {"bsSingle", bsSingle},
                              {"bsDialog", bsDialog},
                              {"bsToolWindow", bsToolWindow},
                              {"bsSizeToolWin", bsSizeToolWin}},
                             bsSizeable);
    // An absent property means all three icons, while a property that is present but empty means
    // none.
    if (hasProp(root, "BorderIcons")) {
        borderIcons = 0;
        if (propHasFlag(root, "BorderIcons", "biSystemMenu")) borderIcons |= biSystemMenu;
        if (propHasFlag(root, "BorderIcons", "biMinimize")) borderIcons |= biMinimize;
        if (propHasFlag(root, "BorderIcons", "biMaximize")) borderIcons |= biMaximize;
    } else {
        borderIcons = biSystemMenu | biMinimize | biMaximize;
    }
    stayOnTop = propIdent(root, "FormStyle") == "fsStayOnTop";
    minWidth = propInt(root, "Constraints.MinWidth", 0);
    minHeight = propInt(root, "Constraints.MinHeight", 0);
    // An absent property leaves the place to Windows, but a value outside this list falls back to
    // the designed position. Centring on the main form is treated as centring on the owner.
    position = hasProp(root, "Position") ? readChoice(root, "Position",
                                                      {{"poScreenCenter", poScreenCenter},
                                                       {"poDesigned", poDesigned},
                                                       {"poOwnerFormCenter", poOwnerCenter},
                                                       {"poMainFormCenter", poOwnerCenter},
                                                       {"poDefault", poDefaultPosition},
                                                       {"poDefaultPosOnly", poDefaultPosition}},
                                                      poDesigned)
                                         : poDefaultPosition;
}

// Turns stream nodes into controls, depth first. Image lists and menus are kept by the form
// itself, however deep they are nested, and never become children in the tree.
void Form::buildChildren(const FormNode& node, Ctl* parent) {
    for (const auto& child : node.children) {
        const std::string& cls = child->className;
        if (cls == "TPngImageList" || cls == "TImageList") {
            addImageList(*child);
            continue;
        }
        if (cls == "TPopupMenu" || cls == "TMainMenu") {
            std::unique_ptr<PopupMenu> menu = buildPopupMenu(*child, this);
            menus[menu->name] = menu.get();
            ownedMenus.push_back(std::move(menu));
            continue;
        }
        std::unique_ptr<Ctl> control = createControl(*child);
        // A node that yields no control is dropped together with everything nested in it.
        if (!control) continue;
        Ctl* raw = control.get();
        // The form and parent links are set before the properties are loaded, so that loading can
        // already follow them.
        raw->form = this;
        raw->parent = parent;
        raw->loadProperties(*child);
        // Moving the pointer into the list does not move the control, so raw stays valid below.
        parent->children.push_back(std::move(control));
        // If two controls share a name, the later one replaces the earlier in the lookup.
        if (!raw->name.empty()) names[raw->name] = raw;
        buildChildren(*child, raw);
    }
}

void Form::addImageList(const FormNode& node) {
    auto list = std::make_unique<ImageList>();
    list->name = node.name;
    list->cellWidth = propInt(node, "Width", 16);
    list->cellHeight = propInt(node, "Height", 16);
    const FormValue* items = node.findProp("PngImages");
    if (items && items->kind == FormValueKind::Collection) {
        for (const FormCollectionItem& item : items->collection) {
            auto data = item.find("PngImage.Data");
            if (data == item.end()) {
                // An item without data still takes a place, so the pictures after it keep their
                // index.
                list->add(nullptr);
            } else {
                // The bytes belong to the pack; the picture is decoded when first needed.
                list->addDeferred([value = data->second] { return decodePictureData(value); });
            }
        }
    }
    ImageList* raw = list.get();
    imageLists[raw->name] = raw;
    ownedImageLists.push_back(std::move(list));
    registerImageList(resourceName + "." + raw->name, raw);
    // The plain name is registered only while no list is found under it, so an earlier list keeps
    // it. The name qualified with the form's resource name is registered in either case.
    if (!vcl::findImageList(raw->name)) registerImageList(raw->name, raw);
}

// Called with the form itself, so the form's own popup menu is looked up as well as those of its
// descendants.
void Form::resolveReferences(Ctl* control) {
    if (!control->popupMenuName.empty()) control->popupMenu = findMenu(control->popupMenuName);
    control->resolveReferences();
    for (std::size_t i = 0; i < control->children.size(); ++i) resolveReferences(control->children[i].get());
}

// Prepares a form that has no stream behind it. The sizes are client sizes, and createWindow must
// still be called before the form can be shown.
void Form::initBlank(const std::wstring& title, int w, int h, int style, int icons) {
    registerFormClass();
    caption = title;
    width = clientWidth = w;
    height = clientHeight = h;
    borderStyle = style;
    borderIcons = icons;
    position = poScreenCenter;
}

bool Form::createWindow(HWND parentOrOwner) {
    registerFormClass();
    DWORD style = 0;
    DWORD exStyle = 0;
    switch (borderStyle) {
        case bsNone:
            style = WS_POPUP;
            break;
        case bsSingle:
            style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
            break;
        case bsDialog:
            style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
            exStyle = WS_EX_DLGMODALFRAME;
            break;
        case bsToolWindow:
        case bsSizeToolWin:
            style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
            exStyle = WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW;
            break;
        default:
            style = WS_OVERLAPPEDWINDOW;
            break;
    }
    // Clipping the children keeps the form's own painting from drawing over the native child
    // windows.
    style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // The icon flags can only take buttons away. A dialog style has no minimize box to begin with,
    // so biMinimize does not give it one.
    if (borderStyle != bsNone) {
        if (!(borderIcons & biSystemMenu)) style &= ~WS_SYSMENU;
        if (!(borderIcons & biMinimize)) style &= ~WS_MINIMIZEBOX;
        if (borderStyle == bsSizeable && !(borderIcons & biMaximize)) style &= ~WS_MAXIMIZEBOX;
    }
    if (stayOnTop) exStyle |= WS_EX_TOPMOST;
    // Width and height are client measures here; the call grows the rectangle by the frame, so the
    // client area comes out at the requested size.
    RECT r = {0, 0, width, height};
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    // The last argument reaches formWndProc with WM_NCCREATE, which stores hwnd, so the member is
    // already set while this call is still running.
    HWND window = CreateWindowExW(exStyle, kFormClass, caption.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                                  r.right - r.left, r.bottom - r.top, parentOrOwner, nullptr,
                                  app::programInstance(), this);
    if (!window) return false;
    windowCreated = true;
    // Native controls need the form window to exist first. Their windows are made before the
    // layout, which then moves them into place.
    realizeNativeTree();
    relayout();
    syncNatives();
    return true;
}

void Form::show(int showCommand, bool paintNow) {
    if (!hwnd) return;
    // Applied on each call, so a form that is hidden and shown again returns to its centred or
    // designed place even if the user had moved it.
    switch (position) {
        case poScreenCenter:
            centerOver(nullptr);
            break;
        case poOwnerCenter:
            // Without an owner this passes null, and the form is centred on the work area instead.
            centerOver(GetWindow(hwnd, GW_OWNER));
            break;
        case poDesigned:
            SetWindowPos(hwnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        default:
            break;
    }
    syncNatives();
    ShowWindow(hwnd, showCommand);
    // Painting comes before onShow, so the form's content is on screen even if that handler takes
    // a long time.
    if (paintNow) repaintNow();
    if (onShow) onShow();
}

void Form::centerOver(HWND window) {
    if (!hwnd) return;
    RECT ref;
    // A window that is missing, hidden or cannot be measured is replaced by the desktop work area.
    if (!window || !IsWindowVisible(window) || !GetWindowRect(window, &ref)) ref = workArea();
    RECT mine;
    GetWindowRect(hwnd, &mine);
    // A window 800 wide over a reference from 0 to 1920 gets x = 560. One wider than the reference
    // sticks out equally on both sides.
    const int x = ref.left + ((ref.right - ref.left) - (mine.right - mine.left)) / 2;
    const int y = ref.top + ((ref.bottom - ref.top) - (mine.bottom - mine.top)) / 2;
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::hide() {
    if (hwnd) ShowWindow(hwnd, SW_HIDE);
}

void Form::close() {
    // Goes through the message rather than destroying the window, so onCloseQuery can still refuse
    // and a modal form ends its loop.
    if (hwnd) SendMessageW(hwnd, WM_CLOSE, 0, 0);
}

void Form::setClientSize(int w, int h) {
    if (!hwnd) return;
    RECT r = {0, 0, w, h};
    // Reads the styles from the live window, as they decide how much frame is added. The resulting
    // WM_SIZE then updates the layout.
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)));
    SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::startDrag() {
    if (!hwnd) return;
    // The system's move loop needs the mouse, so capture is given up first. This raises
    // WM_CAPTURECHANGED, whose handler resets the pressed control through captureCtl; clearing the
    // pointer earlier would leave that control pressed.
    ReleaseCapture();
    captureCtl = nullptr;
    // Pretends the caption was pressed, so Windows moves the form itself. The call returns only
    // when the drag has ended.
    SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

// Returns 0 when there is no window. handleMessage consumes the ticks of kHintTimer and
// kMarqueeTimer, so other timers need different ids.
UINT_PTR Form::setTimer(UINT_PTR id, UINT ms) {
    return hwnd ? SetTimer(hwnd, id, ms, nullptr) : 0;
}

void Form::killTimer(UINT_PTR id) {
    if (hwnd) KillTimer(hwnd, id);
}

PopupMenu* Form::findMenu(const std::string& menuName) const {
    auto it = menus.find(menuName);
    return it == menus.end() ? nullptr : it->second;
}

// The form's own lists take precedence over a registered list of the same name.
ImageList* Form::findImageList(const std::string& listName) const {
    auto it = imageLists.find(listName);
    if (it != imageLists.end()) return it->second;
    return vcl::findImageList(listName);
}

Ctl* Form::hitTest(int x, int y) {
    return hitChildren(this, 0, 0, x, y);
}

void Form::syncNatives() {
    if (!hwnd) return;
    forEachNative(this, [](Native* n) { n->syncNative(); });
}

void Form::relayout() {
    // Alignment changes the control rectangles; the native windows follow only with the sync after
    // it.
    alignChildren();
    syncNatives();
}

namespace {

// The window and its visible child windows (a list view's header, a combo
// box's edit) printed into the DC, whose origin is the window's top left.
void printWindowTree(HWND window, HDC dc) {
    // Child windows are not requested here, because the loop below prints each visible one with
    // its own offset and clip.
    SendMessageW(window, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child)) continue;
        RECT outer, box;
        GetWindowRect(window, &outer);
        GetWindowRect(child, &box);
        OffsetRect(&box, -outer.left, -outer.top);
        POINT origin;
        // The viewport origin adds up through the nesting: with the parent at (100, 50) and a
        // child at (10, 20), the child prints at (110, 70).
        GetViewportOrgEx(dc, &origin);
        const int saved = SaveDC(dc);
        // Must come before the origin moves, since box is measured from the parent window's
        // corner.
        IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
        SetViewportOrgEx(dc, origin.x + box.left, origin.y + box.top, nullptr);
        printWindowTree(child, dc);
        RestoreDC(dc, saved);
    }
}

}  // namespace

bool Form::saveSnapshot(const std::wstring& path) {
    if (!hwnd) return false;
    syncNatives();
    ensureBackBuffer(width, height);
    const RECT all = {0, 0, width, height};
    paintAll(bufferDc, all);
    // Native windows are printed after the painted controls and so lie on top of them, as they do
    // on screen.
    forEachNative(this, [&](Native* n) {
        if (!n->hwnd || !n->isEffectivelyVisible()) return;
        const POINT p = n->formPosition();
        const int saved = SaveDC(bufferDc);
        if (n->lastClip.left != -2)
            IntersectClipRect(bufferDc, p.x + n->lastClip.left, p.y + n->lastClip.top,
                              p.x + n->lastClip.right, p.y + n->lastClip.bottom);
        // The clip above is in form coordinates and so had to be set first. From here on the
        // control's corner is the origin that printWindowTree expects.
        SetViewportOrgEx(bufferDc, p.x, p.y, nullptr);
        printWindowTree(n->hwnd, bufferDc);
        RestoreDC(bufferDc, saved);
    });
    // GDI may batch drawing calls; flushing completes them before the bitmap's pixels are read.
    GdiFlush();
    saveBitmapPng(bufferBitmap, path.c_str());
    return true;
}

Form* Form::fromHwnd(HWND window) {
    if (!window) return nullptr;
    // The class name has 8 characters. A longer foreign name may be cut to 15, which still cannot
    // compare equal.
    wchar_t cls[16];
    // Windows of other classes may keep something else in their user data, so the class is checked
    // before the value is read as a Form.
    if (!GetClassNameW(window, cls, 16) || lstrcmpW(cls, kFormClass) != 0) return nullptr;
    return reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void Form::paintAll(HDC dc, const RECT& rect) {
    fillRect(dc, rect.left, rect.top, rect.right, rect.bottom, color);
    paintChildren(dc, 0, 0, rect);
}

void Form::ensureBackBuffer(int w, int h) {
    if (bufferDc && bufferWidth == w && bufferHeight == h) return;
    freeBackBuffer();
    // A bitmap needs at least one pixel each way. The requested size is what gets remembered, so a
    // height of 0 still matches on the next call.
    const int bw = std::max(1, w);
    const int bh = std::max(1, h);
    bufferBitmap = createDibSection32(bw, bh, &bufferBits);
    // On failure bufferDc stays null, which handlePaint tests before it draws.
    if (!bufferBitmap) return;
    bufferDc = CreateCompatibleDC(nullptr);
    SelectObject(bufferDc, bufferBitmap);
    bufferWidth = w;
    bufferHeight = h;
}

void Form::freeBackBuffer() {
    // The DC goes first, because a bitmap cannot be deleted while it is selected into one.
    if (bufferDc) DeleteDC(bufferDc);
    if (bufferBitmap) DeleteObject(bufferBitmap);
    bufferDc = nullptr;
    bufferBitmap = nullptr;
    bufferBits = nullptr;
    bufferWidth = bufferHeight = 0;
}

void Form::handleMouseDown(int x, int y, int button, bool doubleClick) {
    hideHint();
    Ctl* c = hitTest(x, y);
    if (onMouseDown) onMouseDown(c);
    // The form's handler has just run and may have closed the window, so hwnd is checked again.
    if (!c || !hwnd) return;
    SetFocus(hwnd);
    captureCtl = c;
    // The keyboard focus itself stays with the form window; focusCtl marks the painted control
    // that WM_KEYDOWN offers its keys to.
    focusCtl = c->takesFocus() ? c : nullptr;
    // With the capture, moves and the release reach this control even when the pointer leaves the
    // window.
    SetCapture(hwnd);
    if (button == 0) c->pressed = true;
    // Controls receive the position relative to their own corner: a press at 50 on a control that
    // starts at 30 arrives as 20.
    const POINT p = c->formPosition();
    c->mouseDown(x - p.x, y - p.y, button);
    if (c->onMouseDown) c->onMouseDown(c, x - p.x, y - p.y, button);
    // The second press of a double click arrives as its own message instead of a button-down, so
    // it runs the full press handling and then this callback.
    if (doubleClick && button == 0 && c->isEffectivelyEnabled() && c->onDblClick) c->onDblClick(c);
    c->invalidate();
}

void Form::setHover(Ctl* target) {
    Ctl* old = hoverCtl;
    // Switched before the callbacks run, so they already see the new hover target.
    hoverCtl = target;
    // Removes the old control's hint and its pending timer before the new control may start its
    // own.
    hideHint();
    if (old) {
        old->hovered = false;
        if (!old->isNative() && old->onMouseLeave) old->onMouseLeave(old);
        old->hoverChanged();
    }
    if (target) {
        target->hovered = true;
        if (!target->isNative() && target->onMouseEnter) target->onMouseEnter(target);
        target->hoverChanged();
        // Only starts the delay; the WM_TIMER branch shows the hint if a control with a hint is
        // still hovered by then.
        if (hwnd && !target->hint.empty() && target->effectiveShowHint())
            SetTimer(hwnd, kHintTimer, kHintDelayMs, nullptr);
    }
}

void Form::handleMouseMove(int x, int y) {
    // During a capture the moves go to the captured control, even outside its bounds, and the
    // hover state stays frozen.
    Ctl* target = captureCtl ? captureCtl : hitTest(x, y);
    if (!captureCtl && target != hoverCtl) {
        setHover(target);
        if (hwnd) {
            // Windows ends this tracking once it reports a leave, so it is requested at each hover
            // change. With nothing captured, the leave also clears hoverCtl, so coming back onto a
            // control counts as a change.
            TRACKMOUSEEVENT tme = {sizeof tme, TME_LEAVE, hwnd, 0};
            TrackMouseEvent(&tme);
        }
    }
    if (!target) return;
    const POINT p = target->formPosition();
    target->mouseMove(x - p.x, y - p.y);
    if (target->onMouseMove) target->onMouseMove(target, x - p.x, y - p.y);
}

void Form::handleMouseUp(int x, int y, int button) {
    if (!captureCtl) return;
    Ctl* c = captureCtl;
    // Cleared before ReleaseCapture, so the WM_CAPTURECHANGED it raises is not taken for a lost
    // capture.
    captureCtl = nullptr;
    ReleaseCapture();
    c->pressed = false;
    const POINT p = c->formPosition();
    const int cx = x - p.x;
    const int cy = y - p.y;
    // Dragging off the control before letting go cancels the click: at width 40, a release at 39
    // still counts and one at 40 does not.
    const bool inside = cx >= 0 && cy >= 0 && cx < c->width && cy < c->height;
    c->mouseUp(cx, cy, button);
    if (c->onMouseUp) c->onMouseUp(c, cx, cy, button);
    c->invalidate();
    if (inside) {
        if (button == 0) {
            c->click();
        } else if (button == 1) {
            if (c->onContextClick) c->onContextClick(c);
            PopupMenu* menu = nullptr;
            // The nearest menu wins, starting at the control and climbing to the form.
            for (Ctl* owner = c; owner && !menu; owner = owner->parent) menu = owner->popupMenu;
            if (menu && hwnd) {
                POINT at = {x, y};
                ClientToScreen(hwnd, &at);
                menu->track(hwnd, at.x, at.y, 0);
            }
        }
    }
    // A click handler or menu command may have destroyed the window.
    if (!hwnd) return;
    // Hover was frozen during the capture, so the release point is replayed as a move to find the
    // control now under the pointer.
    handleMouseMove(x, y);
}

void Form::handleMouseLeave() {
    // While a control holds the capture, leaving the window does not end its hover.
    if (hoverCtl && !captureCtl) {
        Ctl* old = hoverCtl;
        hoverCtl = nullptr;
        old->hovered = false;
        if (!old->isNative() && old->onMouseLeave) old->onMouseLeave(old);
        old->hoverChanged();
    }
    hideHint();
}

void Form::handlePaint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    // The buffer spans the whole client area, but only the invalid rectangle is redrawn and
    // copied.
    ensureBackBuffer(client.right, client.bottom);
    if (bufferDc) {
        paintAll(bufferDc, ps.rcPaint);
        BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, bufferDc, ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
    }
    EndPaint(hwnd, &ps);
}

LRESULT Form::handleSetCursor(WPARAM wParam, LPARAM lParam) {
    // Child windows pass this message up to their parent with their own handle, so those cases go
    // to the default handling.
    if (LOWORD(lParam) == HTCLIENT && reinterpret_cast<HWND>(wParam) == hwnd) {
        // Uses the nearest cursor on the way up from the hovered control. If there is none before
        // the form, the default handling sets the class arrow.
        for (Ctl* c = hoverCtl; c && c != this; c = c->parent) {
            if (HCURSOR cur = systemCursor(c->cursor)) {
                SetCursor(cur);
                return TRUE;
            }
        }
    }
    return DefWindowProcW(hwnd, WM_SETCURSOR, wParam, lParam);
}

LRESULT Form::handleMinMaxInfo(LPARAM lParam) {
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    const bool minimum = minWidth > 0 || minHeight > 0;
    if (minimum) {
        // The limits are client sizes, while Windows expects outer ones, so the frame is added. A
        // limit of 0 leaves that direction alone.
        RECT r = {0, 0, minWidth, minHeight};
        AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)));
        if (minWidth > 0) info->ptMinTrackSize.x = r.right - r.left;
        if (minHeight > 0) info->ptMinTrackSize.y = r.bottom - r.top;
    }
    // A maximized window without a frame would cover the taskbar, so it is confined to the work
    // area.
    if (borderStyle == bsNone) {
        MONITORINFO mi = {};
        mi.cbSize = sizeof mi;
        if (GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &mi)) {
            // The position counts from the monitor's corner: with a monitor at 1920 and a work
            // area starting at 1980, x is 60.
            info->ptMaxPosition.x = mi.rcWork.left - mi.rcMonitor.left;
            info->ptMaxPosition.y = mi.rcWork.top - mi.rcMonitor.top;
            info->ptMaxSize.x = mi.rcWork.right - mi.rcWork.left;
            info->ptMaxSize.y = mi.rcWork.bottom - mi.rcWork.top;
        }
    }
    return minimum ? 0 : DefWindowProcW(hwnd, WM_GETMINMAXINFO, 0, lParam);
}

LRESULT Form::handleNcHitTest(LPARAM lParam) {
    // Gives a window without a frame the resize edges that Windows would otherwise supply. A
    // maximized one has none.
    if (borderStyle == bsNone && sizableBorderless && !IsZoomed(hwnd)) {
        RECT w;
        GetWindowRect(hwnd, &w);
        const int x = GET_X_LPARAM(lParam);
        const int y = GET_Y_LPARAM(lParam);
        const int g = grabBorder;
        // With the window's left at 100 and a grab width of 6, x from 100 to 105 counts as the
        // left edge.
        const bool nearLeft = x < w.left + g;
        const bool nearRight = x >= w.right - g;
        // Top and bottom are tested before the sides, so that the corners are recognised.
        if (y < w.top + g) return nearLeft ? HTTOPLEFT : nearRight ? HTTOPRIGHT : HTTOP;
        if (y >= w.bottom - g) return nearLeft ? HTBOTTOMLEFT : nearRight ? HTBOTTOMRIGHT : HTBOTTOM;
        if (nearLeft) return HTLEFT;
        if (nearRight) return HTRIGHT;
    }
    return DefWindowProcW(hwnd, WM_NCHITTEST, 0, lParam);
}

void Form::handleMouseWheel(WPARAM wParam, LPARAM lParam) {
    POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Wheel messages carry screen coordinates, unlike the other mouse messages handled here.
    ScreenToClient(hwnd, &pt);
    const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
    // The wheel goes to the hit control and also to each ancestor below the form, not just to the
    // first that reacts.
    for (Ctl* c = hitTest(pt.x, pt.y); c && c != this; c = c->parent) c->mouseWheel(delta);
    if (onMouseWheel) onMouseWheel(delta);
}

// The onMessage hook comes first and can end the handling of a message. After that, a branch that
// returns has finished the message, while one that breaks passes it on to Windows.
LRESULT Form::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (onMessage) {
        LRESULT result = 0;
        if (onMessage(message, wParam, lParam, result)) return result;
    }
    switch (message) {
        case WM_DESTROY:
            if (onDestroy) onDestroy();
            break;
        case WM_SIZE: {
            const int w = LOWORD(lParam);
            const int h = HIWORD(lParam);
            // Minimizing reports a size that is of no use for layout, so the controls keep their
            // places.
            if (wParam == SIZE_MINIMIZED) break;
            if (w == width && h == height) return 0;
            resize(w, h);
            syncNatives();
            if (onResize) onResize(w, h);
            InvalidateRect(hwnd, nullptr, FALSE);
            return 0;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                hideHint();
                if (onDeactivate) onDeactivate();
            } else if (onActivate) {
                onActivate();
            }
            break;
        case WM_PAINT:
            handlePaint();
            return 0;
        case WM_CLOSE:
            // The query can refuse the close. Otherwise a modal form ends its loop, and an onClose
            // handler takes the place of destroying the window.
            if (onCloseQuery && !onCloseQuery()) return 0;
            if (inModalLoop)
                endModal(modalResult);
            else if (onClose)
                onClose();
            else
                DestroyWindow(hwnd);
            return 0;
        case WM_ERASEBKGND:
            // Reports the background as erased; handlePaint fills it in the buffer, which avoids
            // flicker.
            return 1;
        case WM_SETCURSOR:
            return handleSetCursor(wParam, lParam);
        case WM_GETMINMAXINFO:
            return handleMinMaxInfo(lParam);
        case WM_MEASUREITEM: {
            auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            if (!measure || measure->CtlType != ODT_MENU) break;
            measureMenuItem(measure);
            return TRUE;
        }
        case WM_DRAWITEM: {
            const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            if (!draw || draw->CtlType != ODT_MENU) break;
            drawMenuItem(draw);
            return TRUE;
        }
        case WM_NOTIFY: {
            const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
            // The sending window's handle leads to its control; notifications from unknown windows
            // get the default handling.
            auto it = header ? nativeWindows.find(header->hwndFrom) : nativeWindows.end();
            if (it != nativeWindows.end())
                return static_cast<Native*>(it->second)->onNotify(const_cast<NMHDR*>(header));
            break;
        }
        case WM_NCHITTEST:
            return handleNcHitTest(lParam);
        case WM_KEYDOWN:
            // The focused painted control has first claim on a key, then the form's handler, then
            // Windows.
            if (focusCtl && focusCtl->isEffectivelyVisible() && focusCtl->keyDown(static_cast<int>(wParam)))
                return 0;
            if (onKeyDown && onKeyDown(static_cast<int>(wParam))) return 0;
            break;
        case WM_CHAR:
            if (onKeyPress && onKeyPress(static_cast<int>(wParam))) return 0;
            break;
        case WM_COMMAND:
            // Controls send their handle here, while menus and accelerators send zero.
            if (lParam) {
                auto it = nativeWindows.find(reinterpret_cast<HWND>(lParam));
                if (it != nativeWindows.end() && static_cast<Native*>(it->second)->onCommand(HIWORD(wParam)))
                    return 0;
            }
            break;
        case WM_TIMER:
            if (wParam == kHintTimer) {
                // Windows timers repeat, and the hint is wanted once per hover.
                KillTimer(hwnd, kHintTimer);
                if (hoverCtl && !hoverCtl->hint.empty() && GetForegroundWindow() == hwnd) showHint(hoverCtl);
                return 0;
            }
            if (wParam == kMarqueeTimer) {
                stepMarquees(this);
                return 0;
            }
            break;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORSTATIC: {
            auto it = nativeWindows.find(reinterpret_cast<HWND>(lParam));
            if (it == nativeWindows.end()) break;
            HDC dc = reinterpret_cast<HDC>(wParam);
            // Native controls ask their parent for colours. The text background and the returned
            // brush use the same colour, so no box shows behind the text.
            SetBkColor(dc, it->second->color);
            SetTextColor(dc, it->second->effectiveFont().color);
            return reinterpret_cast<LRESULT>(solidBrush(it->second->color));
        }
        case WM_MOUSEMOVE:
            handleMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
            return 0;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            handleMouseDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam),
                            message == WM_LBUTTONDOWN   ? 0
                            : message == WM_RBUTTONDOWN ? 1
                                                        : 2,
                            false);
            return 0;
        case WM_LBUTTONDBLCLK:
            handleMouseDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), 0, true);
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
            handleMouseUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam),
                          message == WM_LBUTTONUP   ? 0
                          : message == WM_RBUTTONUP ? 1
                                                    : 2);
            return 0;
        case WM_MOUSEWHEEL:
            handleMouseWheel(wParam, lParam);
            return 0;
        case WM_CAPTURECHANGED:
            // Capture that passes to this same window is no loss, as when a second button is
            // pressed. Any other change cancels the press without a click.
            if (captureCtl && reinterpret_cast<HWND>(lParam) != hwnd) {
                Ctl* c = captureCtl;
                captureCtl = nullptr;
                c->pressed = false;
                c->invalidate();
            }
            break;
        case WM_MOUSELEAVE:
            handleMouseLeave();
            return 0;
        case WM_PRINTCLIENT: {
            const RECT all = {0, 0, width, height};
            // Draws straight into the caller's DC, without the back buffer.
            paintAll(reinterpret_cast<HDC>(wParam), all);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK formWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Links window and object at the earliest point. Messages sent before this one find no form
    // and get the default handling.
    if (message == WM_NCCREATE) {
        Form* created = static_cast<Form*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        if (created) created->hwnd = window;
    }
    Form* f = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!f || f->destroying) return DefWindowProcW(window, message, wParam, lParam);
    // The last message a window receives. The Form object may live on, so its window handles are
    // cleared and its methods see that there is no window.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        forgetExemptOwner(window);
        f->hwnd = nullptr;
        f->tooltip = nullptr;
        f->nativeWindows.clear();
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return f->handleMessage(message, wParam, lParam);
}

}  // namespace vcl
