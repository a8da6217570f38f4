// Drives a modal room dialog from inside its loop for the Windows tests.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "forms/base/form.h"
#include "forms/controls/edit.h"
#include "tests/win/win_test_util.h"

namespace wintest {

using Step = std::function<void(vcl::Form& dialog)>;

// Runs `step` once on the modal form of that resource name from inside its
// loop; alerts shown meanwhile are counted and closed (answered No, or as
// answerAlertsWith says); a watchdog ends every loop after kWatchdogMs and
// fails the test.
class ModalDriver {
public:
    ModalDriver(const char* formName, Step step) {
        form_ = formName;
        step_ = std::move(step);
        ran_ = barked_ = false;
        alerts_ = 0;
        alertResult_ = 0;
        lastAlert_.clear();
        lastAlertTitle_.clear();
        poll_ = SetTimer(nullptr, 0, 40, &ModalDriver::poll);
        watchdog_ = SetTimer(nullptr, 0, wintest::kWatchdogMs, &ModalDriver::bark);
    }
    ~ModalDriver() {
        KillTimer(nullptr, poll_);
        KillTimer(nullptr, watchdog_);
        EXPECT_TRUE(ran_) << form_ << " was not shown";
        EXPECT_FALSE(barked_) << form_ << " did not close";
    }
    static int alerts() { return alerts_; }
    // The result the alerts from now on close with (1: Yes).
    static void answerAlertsWith(int result) { alertResult_ = result; }
    // The message of the last alert closed, as shown, and its title.
    static const std::wstring& lastAlert() { return lastAlert_; }
    static const std::wstring& lastAlertTitle() { return lastAlertTitle_; }

private:
    static void CALLBACK poll(HWND, UINT, UINT_PTR, DWORD) {
        if (vcl::Form* alert = vcl::findModalForm("TFRMALERT")) {
            ++alerts_;
            if (auto* message = alert->findChildAs<vcl::Edit>("mmoMsg")) lastAlert_ = message->getText();
            if (vcl::Ctl* title = alert->findChild("btnTitle")) lastAlertTitle_ = title->caption;
            alert->endModal(alertResult_);
            return;
        }
        vcl::Form* form = vcl::findModalForm(form_);
        if (!form || ran_) return;
        ran_ = true;
        step_(*form);
    }
    static void CALLBACK bark(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        barked_ = true;
        for (const char* name : {"TFRMALERT", form_})
            if (vcl::Form* form = vcl::findModalForm(name)) form->endModal(-1);
    }
    static inline const char* form_ = "";
    static inline Step step_;
    static inline bool ran_ = false;
    static inline bool barked_ = false;
    static inline int alerts_ = 0;
    static inline int alertResult_ = 0;
    static inline std::wstring lastAlert_;
    static inline std::wstring lastAlertTitle_;
    UINT_PTR poll_ = 0;
    UINT_PTR watchdog_ = 0;
};

// Runs the step once on the alert form (the input prompt and the
// information box) from inside its loop.
class AlertStep {
public:
    explicit AlertStep(Step step) {
        step_ = std::move(step);
        ran_ = false;
        timer_ = SetTimer(nullptr, 0, 40, &AlertStep::poll);
    }
    ~AlertStep() {
        KillTimer(nullptr, timer_);
        EXPECT_TRUE(ran_) << "no alert was shown";
    }

private:
    static void CALLBACK poll(HWND, UINT, UINT_PTR, DWORD) {
        vcl::Form* alert = vcl::findModalForm("TFRMALERT");
        if (!alert || ran_) return;
        ran_ = true;
        step_(*alert);
    }
    static inline Step step_;
    static inline bool ran_ = false;
    UINT_PTR timer_ = 0;
};

// The prompt's own edit (the one that is not the message) takes the text and
// the prompt is confirmed.
inline void answerPrompt(vcl::Form& prompt, const std::wstring& text) {
    for (auto& child : prompt.children) {
        auto* edit = dynamic_cast<vcl::Edit*>(child.get());
        if (!edit || child->name == "mmoMsg") continue;
        edit->setText(text);
        prompt.endModal(1);
        return;
    }
    ADD_FAILURE() << "the prompt has no edit";
    prompt.endModal(0);
}

}  // namespace wintest
