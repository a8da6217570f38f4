/*
 * Maps a form-stream class name to a function that makes the matching control. createControl walks
 * the table from the start and calls the first matching entry; the caller owns the result. The
 * node gives only its class name here, so the new control holds its defaults until its properties
 * are loaded from the node.
 */
#include "forms/base/factory.h"

#include "forms/base/timer_ctl.h"
#include "forms/controls/button.h"
#include "forms/controls/check_box.h"
#include "forms/controls/combo.h"
#include "forms/controls/decor.h"
#include "forms/controls/edit.h"
#include "forms/controls/glossy_btn.h"
#include "forms/controls/grad_panel.h"
#include "forms/controls/image_ctl.h"
#include "forms/controls/label.h"
#include "forms/controls/list_box.h"
#include "forms/controls/list_view.h"
#include "forms/controls/panel.h"
#include "forms/controls/progress_marquee.h"
#include "forms/controls/splitter.h"
#include "forms/controls/tab_set.h"
#include "forms/controls/track_bar.h"

namespace vcl {

namespace {

// Gives each type a function of one signature, returning the base pointer, so that its address
// fits the table.
template <typename T>
std::unique_ptr<Ctl> make() {
    return std::make_unique<T>();
}

struct ClassEntry {
    const char* className;
    std::unique_ptr<Ctl> (*create)();
};

// Several names may share one type; the made control does not learn which name was used until
// Ctl::loadProperties stores it in className.
constexpr ClassEntry kClasses[] = {
    {"TPanel", make<Panel>},
    {"TSBXItem", make<Panel>},
    {"TScrollBox", make<Panel>},
    {"TImage", make<Image>},
    {"TLabel", make<Label>},
    {"TaVqxaecWQd441", make<GlossyBtn>},
    {"TCheckBox", make<CheckBox>},
    {"TRadioButton", make<CheckBox>},
    {"TEdit", make<Edit>},
    {"TMemo", make<Edit>},
    {"Tqabtfyaoeldn", make<GradPanel>},
    {"TTimer", make<TimerCtl>},
    {"TButton", make<Button>},
    {"TListView", make<ListView>},
    {"TComboBox", make<Combo>},
    {"TQavy1FqmAwp", make<ProgressMarquee>},
    {"TProgressBar", make<ProgressMarquee>},
    {"TQafhA4Set", make<TabSet>},
    {"TTrackBar", make<TrackBar>},
    {"TBevel", make<Bevel>},
    {"TGroupBox", make<GroupBox>},
    {"TListBox", make<ListBox>},
    {"TShape", make<Shape>},
    {"TSplitter", make<Splitter>},
    {"TPaintBox", make<PaintBox>},
};

}  // namespace

std::unique_ptr<Ctl> createControl(const FormNode& node) {
    for (const ClassEntry& entry : kClasses)
        if (node.className == entry.className) return entry.create();
    return nullptr;
}

}  // namespace vcl
