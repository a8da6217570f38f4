/*
 * Turns the class name of a form node into a new control by searching a fixed table of names and
 * creation functions. The caller owns the result and gets null for a name that is not listed.
 */
#include "forms/factory.h"

#include "forms/button.h"
#include "forms/check_box.h"
#include "forms/decor.h"
#include "forms/glossy_btn.h"
#include "forms/grad_panel.h"
#include "forms/image_ctl.h"
#include "forms/label.h"
#include "forms/panel.h"
#include "forms/timer_ctl.h"

namespace vcl {

namespace {

// Gives every control class the same function signature, so that the table can hold plain
// pointers.
template <typename T>
std::unique_ptr<Ctl> make() {
    return std::make_unique<T>();
}

struct ClassEntry {
    const char* className;
    std::unique_ptr<Ctl> (*create)();
};

// Several names may share a class: TCheckBox and TRadioButton both make a CheckBox, which is not
// told here which name was used.
constexpr ClassEntry kClasses[] = {
    {"TPanel", make<Panel>},
    {"TSBXItem", make<Panel>},
    {"TScrollBox", make<Panel>},
    {"TImage", make<Image>},
    {"TLabel", make<Label>},
    {"TaVqxaecWQd441", make<GlossyBtn>},
    {"TCheckBox", make<CheckBox>},
    {"TRadioButton", make<CheckBox>},
    {"Tqabtfyaoeldn", make<GradPanel>},
    {"TTimer", make<TimerCtl>},
    {"TButton", make<Button>},
    {"TBevel", make<Bevel>},
    {"TGroupBox", make<GroupBox>},
    {"TShape", make<Shape>},
    {"TPaintBox", make<PaintBox>},
};

}  // namespace

std::unique_ptr<Ctl> createControl(const FormNode& node) {
    for (const ClassEntry& entry : kClasses)
        if (node.className == entry.className) return entry.create();
    return nullptr;
}

}  // namespace vcl
