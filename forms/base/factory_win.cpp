#include "forms/factory.h"

#include "forms/button.h"
#include "forms/check_box.h"
#include "forms/combo.h"
#include "forms/decor.h"
#include "forms/edit.h"
#include "forms/glossy_btn.h"
#include "forms/grad_panel.h"
#include "forms/image_ctl.h"
#include "forms/label.h"
#include "forms/list_box.h"
#include "forms/list_view.h"
#include "forms/panel.h"
#include "forms/progress_marquee.h"
#include "forms/splitter.h"
#include "forms/tab_set.h"
#include "forms/timer_ctl.h"
#include "forms/track_bar.h"

namespace vcl {

namespace {

template <typename T>
std::unique_ptr<Ctl> make() {
    return std::make_unique<T>();
}

struct ClassEntry {
    const char* className;
    std::unique_ptr<Ctl> (*create)();
};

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
