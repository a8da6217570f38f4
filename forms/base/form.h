// A top-level window of the program and the root of a control tree: built
// from its form stream in the resource pack or prepared in code, painted
// through one back buffer, with the mouse, keyboard, wheel and timers routed
// to its controls and hooks for the application. Also the program's message
// loops (main, modal, drain) and form pictures. UI thread only.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/task.h"
#include "forms/base/ctl.h"

namespace vcl {

struct ImageList;

// Called first for every message; true: handled, `result` is returned.
using MessageHook = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)>;
// A virtual key (key-down) or a character code (key-press); true: handled.
using FormKeyHook = std::function<bool(int key)>;
using ResizeHook = std::function<void(int width, int height)>;

enum BorderStyle : int {
    bsNone = 0,
    bsSingle = 1,
    bsSizeable = 2,
    bsDialog = 3,
    bsToolWindow = 4,
    bsSizeToolWin = 5,
};

enum BorderIcon : int {
    biSystemMenu = 1,
    biMinimize = 2,
    biMaximize = 4,
    biHelp = 8,
};

enum FormPosition : int {
    poDesigned = 0,         // left and top are the window position
    poScreenCenter = 1,     // centre of the primary monitor's work area
    poOwnerCenter = 2,      // centre over the owner window
    poDefaultPosition = 3,  // where the system puts it
};

// The form timers of the widget layer itself.
constexpr UINT_PTR kHintTimer = 2;
constexpr UINT_PTR kMarqueeTimer = 3;
constexpr UINT kHintDelayMs = 600;

struct Form : Ctl {
    HWND hwnd = nullptr;
    std::string resourceName;  // the pack name it was loaded under
    COLORREF menuHighlightColor = CLR_INVALID;

    // The back buffer: a top-down 32-bit DIB section selected into bufferDc.
    HBITMAP bufferBitmap = nullptr;
    HDC bufferDc = nullptr;
    void* bufferBits = nullptr;
    int bufferWidth = 0;
    int bufferHeight = 0;

    int borderStyle = bsSizeable;
    int borderIcons = biSystemMenu | biMinimize | biMaximize | biHelp;
    bool stayOnTop = false;
    int clientWidth = 0;
    int clientHeight = 0;
    int minWidth = 0;  // minimum client size, 0 = none
    int minHeight = 0;
    int position = poDesigned;

    Ctl* hoverCtl = nullptr;    // not owned
    Ctl* captureCtl = nullptr;  // not owned
    Ctl* focusCtl = nullptr;    // not owned

    std::map<std::string, Ctl*> names;             // not owned
    std::map<std::string, ImageList*> imageLists;  // the form's own, by bare name
    std::map<std::string, PopupMenu*> menus;       // not owned
    std::map<HWND, Ctl*> nativeWindows;            // child window -> its native control
    std::vector<std::unique_ptr<ImageList>> ownedImageLists;
    std::vector<std::unique_ptr<PopupMenu>> ownedMenus;

    HWND tooltip = nullptr;
    Ctl* tooltipCtl = nullptr;  // not owned

    bool inModalLoop = false;
    bool forceDisableOwner = false;  // disable the owner even when it is exempt
    bool ownerStaysEnabled = false;  // owners of modal forms: stay enabled
    HWND modalOwner = nullptr;
    int modalResult = 0;

    bool windowCreated = false;
    bool destroying = false;
    // True until the destructor runs; tasks posted for the form keep a weak
    // copy and leave a form that has gone alone.
    std::shared_ptr<bool> life = std::make_shared<bool>(true);

    bool sizableBorderless = false;  // bsNone forms resized by a band along the edges
    int grabBorder = 6;

    app::Task onShow;
    app::Task onClose;  // when bound, replaces the destruction of the window on WM_CLOSE
    app::Task onActivate;
    app::Task onDeactivate;
    app::Task onDestroy;
    std::function<bool()> onCloseQuery;  // false cancels the close
    ResizeHook onResize;
    MessageHook onMessage;
    std::function<void(int delta)> onMouseWheel;
    std::function<void(Ctl* control)> onMouseDown;  // control under the pointer, or null
    FormKeyHook onKeyDown;
    FormKeyHook onKeyPress;

    Form();
    // Destroys the window, the buffer, the image lists (which leave the
    // image-list registry) and the control tree.
    ~Form() override;

    // Builds the form from the pack entry "F:" + name, translated, and creates
    // its window (not shown). False when the entry is missing, the stream
    // does not parse or the window cannot be created.
    bool load(const std::string& formName, HWND owner);
    // Builds the child nodes of `node` into `parent`; unknown classes are
    // skipped with their subtrees.
    void buildChildren(const FormNode& node, Ctl* parent);
    using Ctl::resolveReferences;
    // Resolves menus and images of the control and its descendants.
    void resolveReferences(Ctl* control);
    // A form made in code: caption, client size, border style and icons,
    // centred on the screen. Add controls, then createWindow and relayoutTree.
    void initBlank(const std::wstring& title, int width, int height, int style, int icons);
    bool createWindow(HWND parentOrOwner);

    // Shows the window; paints it at once unless paintNow is false, when the
    // paint waits until the messages already queued are handled.
    void show(int showCommand, bool paintNow = true);
    void centerOver(HWND window);
    void hide();
    // Sends WM_CLOSE.
    void close();
    // Runs a modal loop over the owner (the active window when null) and
    // returns the modal result; the form is hidden afterwards.
    int showModal(HWND owner);
    void endModal(int result);

    void setClientSize(int w, int h);
    // Moves the window with the mouse as if its caption were dragged.
    void startDrag();
    UINT_PTR setTimer(UINT_PTR id, UINT ms);
    void killTimer(UINT_PTR id);

    PopupMenu* findMenu(const std::string& menuName) const;
    // The form's own list first, then the registry.
    ImageList* findImageList(const std::string& listName) const;

    // The top-most painted, hit-testable control under a client point; never
    // the form; null when none.
    Ctl* hitTest(int x, int y);
    void syncNatives();
    // Align layout of the form's own children, then the native windows.
    void relayout();
    // Renders the whole form into the back buffer and writes it as PNG.
    // False without a window; the window need not be visible.
    bool saveSnapshot(const std::wstring& path);

    static Form* fromHwnd(HWND window);

    void paintAll(HDC dc, const RECT& rect);
    void ensureBackBuffer(int w, int h);

    void showHint(Ctl* control);
    void hideHint();

private:
    friend LRESULT CALLBACK formWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void handleMouseDown(int x, int y, int button, bool doubleClick);
    void handleMouseMove(int x, int y);
    void handleMouseUp(int x, int y, int button);
    void handleMouseLeave();
    void readRootProperties(const FormNode& root);
    void addImageList(const FormNode& node);
    void freeBackBuffer();
    void setHover(Ctl* target);
    LRESULT handleSetCursor(WPARAM wParam, LPARAM lParam);
    LRESULT handleMinMaxInfo(LPARAM lParam);
    LRESULT handleNcHitTest(LPARAM lParam);
    void handlePaint();
    void handleMouseWheel(WPARAM wParam, LPARAM lParam);
};

// Registers the window class "ZunaForm" once per process.
void registerFormClass();
LRESULT CALLBACK formWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The main loop: until WM_QUIT (0) or an error (-1); returns that result.
int runMessageLoop();
// Runs every pending message of the thread and returns.
void pumpMessages();
// Ends, with 0, every modal loop whose owner chain reaches the window.
void endModalsOwnedBy(HWND window);
// The visible modal form of that resource name, or null.
Form* findModalForm(const std::string& resourceName);
// Exempts the window from being disabled as the owner of modal forms.
void setOwnerStaysEnabled(HWND window, bool stays);
// Takes the form off the modal stack; nothing when it is not on it.
void leaveModalStack(Form* form);
// Drops the window's exemption as the owner of modal forms (it is going).
void forgetExemptOwner(HWND window);

}  // namespace vcl
