// Helpers of the widget-layer tests: a resource pack of forms written in their
// text form, loaded forms, and a watchdog for anything with a message loop.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "forms/base/form.h"
#include "forms/pack/form_stream.h"
#include "forms/pack/form_text.h"
#include "forms/pack/pack.h"
#include "tests/win/win_test_util.h"

namespace formtest {

// Indexes a pack holding "F:" + name for every (name, text) pair while it
// lives; the index is emptied afterwards.
class FormPack {
public:
    explicit FormPack(const std::vector<std::pair<std::string, std::string>>& forms) {
        std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;
        for (const auto& [name, text] : forms) {
            vcl::ParsedForm parsed;
            vcl::FormTextError error;
            if (!vcl::parseFormText(text, &parsed, &error)) {
                ADD_FAILURE() << name << ": " << error.describe();
                continue;
            }
            std::vector<std::uint8_t> stream;
            std::string message;
            if (!vcl::writeFormStream(*parsed.root, &stream, &message)) {
                ADD_FAILURE() << name << ": " << message;
                continue;
            }
            entries.emplace_back("F:" + name, std::move(stream));
        }
        std::string error;
        if (!app::buildPack(entries, &block_, &error)) ADD_FAILURE() << error;
        if (!app::indexPack(block_.data(), block_.size())) ADD_FAILURE() << "the pack does not index";
    }
    ~FormPack() { app::resetPack(); }
    FormPack(const FormPack&) = delete;
    FormPack& operator=(const FormPack&) = delete;

private:
    std::vector<std::uint8_t> block_;
};

// The tree of a form text, for reading properties without a pack.
inline vcl::ParsedForm parse(const std::string& text) {
    vcl::ParsedForm parsed;
    vcl::FormTextError error;
    EXPECT_TRUE(vcl::parseFormText(text, &parsed, &error)) << error.describe();
    return parsed;
}

// Fails the test and ends every loop when it fires: posts WM_QUIT and ends
// the given modal form, so that no test waits for ever.
class Watchdog {
public:
    explicit Watchdog(UINT ms, vcl::Form* modal = nullptr) {
        current() = this;
        modal_ = modal;
        id_ = SetTimer(nullptr, 0, ms, &Watchdog::fire);
    }
    ~Watchdog() {
        KillTimer(nullptr, id_);
        current() = nullptr;
    }
    bool fired() const { return fired_; }

private:
    static Watchdog*& current() {
        static Watchdog* dog = nullptr;
        return dog;
    }
    static void CALLBACK fire(HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        Watchdog* dog = current();
        if (!dog) return;
        dog->fired_ = true;
        ADD_FAILURE() << "watchdog: a message loop did not end in time";
        if (dog->modal_) dog->modal_->endModal(-1);
        PostQuitMessage(99);
    }
    UINT_PTR id_ = 0;
    vcl::Form* modal_ = nullptr;
    bool fired_ = false;
};

using wintest::pumpFor;

}  // namespace formtest
