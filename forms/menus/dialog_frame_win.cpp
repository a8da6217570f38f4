/*
 * Wires dialogs by assigning event handlers on a form and its named children, so a handler
 * assigned later to the same slot replaces the one set here. The pending picture path is one
 * shared string: arming only tests it, taking empties it, so later dialogs find nothing to do. The
 * handlers hold the form as a raw pointer, and the posted picture alone checks that the form still
 * lives.
 */
#include "forms/menus/dialog_frame.h"

#include <windows.h>

#include <memory>
#include <utility>

#include "core/automation.h"
#include "core/task.h"
#include "forms/base/form.h"
#include "forms/controls/image_ctl.h"

namespace app {
namespace {

constexpr char kTitleStrip[] = "pnlTT";
constexpr char kTitleLabel[] = "lblTitle";

vcl::Ctl* findNamed(vcl::Form* form, const std::string& name) {
    return name.empty() ? nullptr : form->findChild(name);
}

}  // namespace

void initDialogTitleBar(vcl::Form* form, const std::string& closeImage, const std::string& iconImage) {
    if (!form) return;
    auto drag = [form](vcl::Ctl*, int, int, int button) {
        if (button == 0) form->startDrag();
    };
    // An empty icon name gives a null control in findNamed and is skipped.
    for (const std::string& name : {std::string(kTitleStrip), std::string(kTitleLabel), iconImage})
        if (vcl::Ctl* control = findNamed(form, name)) control->onMouseDown = drag;
    if (auto* close = closeImage.empty() ? nullptr : form->findChildAs<vcl::Image>(closeImage)) {
        close->hotColor = kCloseImageHotColor;
        close->onClick = [form](vcl::Ctl*) { form->endModal(0); };
    }
    form->onKeyDown = [form](int key) {
        if (key != VK_ESCAPE) return false;
        form->endModal(0);
        return true;
    };
}

void bindDialogKeys(vcl::Ctl* control, Task onEnter, Task onEscape) {
    if (!control) return;
    control->onKeyDown = [enter = std::move(onEnter), escape = std::move(onEscape)](vcl::Ctl*, int key) {
        if (key != VK_RETURN && key != VK_ESCAPE) return false;
        const Task& action = key == VK_RETURN ? enter : escape;
        if (action) action();
        return true;
    };
}

void armDialogSnapshot(vcl::Form* form, bool closeAfter) {
    if (!form || Automation::dialogSnapPath.empty()) return;
    // The closure takes the earlier onShow before the assignment overwrites it. Arm after the
    // dialog has set its own onShow, or that later assignment drops the picture.
    form->onShow = [form, closeAfter, previous = std::move(form->onShow)] {
        if (previous) previous();
        takeDialogSnapshot(form, closeAfter);
    };
}

void takeDialogSnapshot(vcl::Form* form, bool closeAfter) {
    if (!form || Automation::dialogSnapPath.empty()) return;
    std::wstring path = std::move(Automation::dialogSnapPath);
    // A moved-from string has no guaranteed content, and the guards test for empty.
    Automation::dialogSnapPath.clear();
    // The form may be gone when the task runs; an expired pointer or a false flag both count as
    // dead.
    std::weak_ptr<bool> life = form->life;
    net::postToUi([form, life, closeAfter, path] {
        const std::shared_ptr<bool> alive = life.lock();
        if (alive && *alive) {
            form->saveSnapshot(path);
            if (closeAfter)
                form->endModal(0);
            else
                form->hide();
        }
        // Posted again, not called, so the done action runs in a later task than the one that ends
        // or hides the form.
        net::postToUi([] {
            if (Automation::doneAction) Automation::doneAction();
        });
    });
}

}  // namespace app
