// The two page self-tests: --android-profile-selftest drives the viewer and
// editor page through the phases of its check script, --photo-page-selftest
// the reference photo and profile pages through the steps of theirs. Both
// host the page in an HTML view of a blank window, read its messages, take
// pictures and write one line per check.
#include "profile/page_selftests.h"

#include <windows.h>

#include <memory>
#include <string>

#include "core/json.h"
#include "core/program_win.h"
#include "core/selftest_log.h"
#include "forms/base/form.h"
#include "forms/html/html_view.h"
#include "forms/pack/pack.h"

namespace app {

namespace {

// Both ids lie above WM_APP, the range Windows leaves to an application's own messages, so no
// system message can be taken for the end of a test.
constexpr UINT kAndroidDone = WM_APP + 0x71;
constexpr UINT_PTR kAndroidTimer = 113;
constexpr UINT kAndroidTimeoutMs = 45000;
constexpr UINT kPhotoDone = WM_APP + 0x70;
constexpr UINT_PTR kPhotoTimer = 112;
constexpr UINT kPhotoTimeoutMs = 30000;
// Exclusive lower bounds: a page of exactly 100000 bytes fails its check. A page that is present
// but too small still gets driven, so one run shows both the size failure and what the page does.
constexpr std::uint32_t kAndroidPageMinBytes = 100000;
constexpr std::uint32_t kReferencePageMinBytes = 1000000;
constexpr char kAndroidPage[] = "H:PROFILE_ANDROID";
constexpr char kPhotoPage[] = "H:PHOTO";
constexpr char kProfilePage[] = "H:PROFILE";
constexpr char kAndroidPhases[] = "J:ANDROID_PROFILE_CHECK";
constexpr char kPhotoSteps[] = "J:PHOTO_PAGE_CHECK";
// The host name of the service's own site, which the reference page must not
// name.
constexpr char kBackendHost[] = "zuna.chat";

// A missing entry gives an empty string, which the packed() methods treat as an absent page. The
// text is built from pointer and size, so the entry needs no terminating zero and may contain zero
// bytes.
std::string packText(const char* name) {
    std::uint32_t size = 0;
    const std::uint8_t* entry = findPackEntry(name, &size);
    return entry ? std::string(reinterpret_cast<const char*>(entry), size) : std::string();
}

// The frame both tests share: the result log, a blank window with a view
// filling it, the time limit and the one completion message.
class PageSelfTest {
public:
    // The label is kept as a pointer, not copied, so it must outlive the test; both derived
    // classes pass string literals.
    PageSelfTest(std::FILE* out, UINT doneMessage, UINT_PTR timer, UINT timeoutMs, const char* timeoutLabel)
        : log_(out), doneMessage_(doneMessage), timer_(timer), timeoutMs_(timeoutMs), timeoutLabel_(timeoutLabel) {}
    virtual ~PageSelfTest() = default;

    // Runs the window with the page until the test finishes or times out;
    // the exit code.
    int run(const std::wstring& title, int width, int height, const std::string& page) {
        form_.initBlank(title, width, height, vcl::bsSingle, vcl::biSystemMenu);
        view_ = createHtmlView(&form_, 0, 0, width, height);
        view_->anchors = vcl::akLeft | vcl::akTop | vcl::akRight | vcl::akBottom;
        // The callbacks are in place before setHtml, so neither the page's ready signal nor an
        // early message can be missed.
        view_->onReady = [this](bool ok) { onNavigated(ok); };
        view_->onMessage = [this](const std::string& message) {
            JsonValue value;
            // Text that does not parse, or whose top level is not an object, is dropped here, so
            // the derived handlers can read named members straight away.
            if (parseJson(message, value) && value.kind == JsonKind::Object) onMessage(value);
        };
        form_.onMessage = [this](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
            // The timer id is compared as well, so a tick of some other timer of the form does not
            // count as the time limit. Messages that are neither this tick nor the completion
            // message return false and stay unhandled here.
            const bool timedOut = message == WM_TIMER && wParam == timer_;
            if (message != doneMessage_ && !timedOut) return false;
            // A timeout is logged as a failed check, after which the window closes the same way as
            // after a normal finish.
            if (timedOut) log_.check(false, timeoutLabel_);
            // A timer left running could tick again before the modal loop has ended and log the
            // timeout a second time.
            form_.killTimer(timer_);
            form_.endModal(0);
            result = 0;
            return true;
        };
        view_->setHtml(page);
        if (!form_.createWindow(nullptr)) return 1;
        form_.relayoutTree();
        // The timer needs the window's handle, hence its place after createWindow. The time limit
        // covers the whole modal run, with all phases, page loads and pictures, not a single step.
        form_.setTimer(timer_, timeoutMs_);
        form_.showModal(nullptr);
        // The view lives until form_ is destroyed, which happens after the derived part of the
        // test is gone. A late callback would then call a pure virtual method, so both are cut off
        // here.
        view_->onReady = nullptr;
        view_->onMessage = nullptr;
        return log_.finish();
    }

protected:
    virtual void onNavigated(bool ok) = 0;
    virtual void onMessage(const JsonValue& message) = 0;

    // Posts the completion message instead of ending the modal loop directly, so the view callback
    // that called it returns first. finished_ keeps a second call from posting again.
    void finish() {
        if (finished_) return;
        finished_ = true;
        if (form_.hwnd) PostMessageW(form_.hwnd, doneMessage_, 0, 0);
    }
    // Captures the page to the result path and the suffix, then checks the
    // outcome and runs `next`.
    void capture(const std::wstring& path, std::string label, std::function<void()> next) {
        // The next step starts from the completion callback, so it cannot change the page while
        // the picture is being taken. It runs after a failed capture too: that costs one check,
        // not the remaining phases.
        view_->capturePreview(path, [this, label = std::move(label), next = std::move(next)](bool ok) {
            log_.check(ok, label);
            if (next) next();
        });
    }

    SelfTestLog log_;
    HtmlView* view_ = nullptr;  // the form's child
    vcl::Form form_;

private:
    UINT doneMessage_;
    UINT_PTR timer_;
    UINT timeoutMs_;
    const char* timeoutLabel_;
    bool finished_ = false;
};

// A chain of phases driven by messages: runPhase starts the script, the page's clicks arrive as
// actions and are counted, and the closing "android-check" report lets onPhase judge flags and
// counters and start the next phase, from 0 up to 5. If a report does not come, nothing moves the
// chain on and the time limit ends the run.
class AndroidProfileTest : public PageSelfTest {
public:
    AndroidProfileTest(std::FILE* out, std::wstring outPath)
        : PageSelfTest(out, kAndroidDone, kAndroidTimer, kAndroidTimeoutMs,
                       "Android profile self-test completed before timeout"),
          outPath_(std::move(outPath)),
          phases_(packText(kAndroidPhases)) {}

    // The size is merely logged; the return value depends on whether there is any page at all. For
    // example, a page of 5000 bytes logs a failure and still returns true.
    bool packed(std::string& page) {
        page = packText(kAndroidPage);
        log_.check(page.size() > kAndroidPageMinBytes, "Android profile resource and embedded Tajawal fonts are packed");
        return !page.empty();
    }

private:
    // The whole check script is sent again with every phase and the call is appended to it, so a
    // phase does not rely on what an earlier one defined in the page. The newline keeps a trailing
    // line comment in the script from swallowing the call.
    void runPhase(int phase) { view_->executeScript(phases_ + "\nzunaAndroidCheck.run(" + std::to_string(phase) + ");"); }

    void onNavigated(bool ok) override {
        if (!ok) {
            log_.check(false, "Android profile browser initializes");
            // Without a page no report can come, so the test ends at once instead of waiting out
            // its 45 seconds.
            finish();
            return;
        }
        runPhase(0);
    }

    void onMessage(const JsonValue& m) override {
        const std::string action = m.getString("action");
        if (action == "saveProfile") {
            ++saveProfiles_;
            const JsonValue* profile = m.find("profile");
            // A profile save must not carry the current password, so the mere presence of that
            // member fails it. The null and kind tests come first because the later terms
            // dereference the pointer. A second save would overwrite this result, but the count
            // checked in phase 2 would expose it.
            saveProfileRight_ = profile && profile->kind == JsonKind::Object && !profile->find("currentPassword") &&
                                profile->getString("realName") == "Edited name";
        } else if (action == "savePassword") {
            ++savePasswords_;
            // The expected values come with the report of phase 2, so the password must be sent
            // after that report. The confirmation is compared with the expected new password,
            // since the two have to be equal.
            log_.check(expect_.kind == JsonKind::Object &&
                           m.getString("currentPassword") == expect_.getString("currentPassword") &&
                           m.getString("nameCode") == expect_.getString("nameCode") &&
                           m.getString("newPassword") == expect_.getString("newPassword") &&
                           m.getString("confirmPassword") == expect_.getString("newPassword"),
                       "Password and immutable name code use the four correct separate fields");
        } else if (action == "submitComment") {
            ++submitComments_;
            log_.check(m.getString("text") == "A real comment", "Photo comment sends trimmed literal text");
        } else if (action == "deleteComment") {
            ++deleteComments_;
            log_.check(m.getString("commentId") == "comment-1", "Owned comment deletion routes the selected opaque id");
        } else if (action == "android-error") {
            // A script error fails the run but does not end it; the later phases still get their
            // chance to report.
            log_.check(false, "Page script error: " + m.getString("message"));
        } else if (action == "android-check") {
            onPhase(m.getInt("phase"), m);
        }
    }

    void onPhase(int phase, const JsonValue& m) {
        const auto flag = [&m](const char* name) { return m.getBool(name); };
        switch (phase) {
            case 0:
                log_.check(flag("circle") && flag("inside"),
                           "Desktop portrait remains circular and the four statistic cards fit their content");
                log_.check(flag("rtl") && flag("font"), "Android Tajawal font and Arabic direction load locally");
                log_.check(flag("literal") && flag("local"),
                           "Profile names remain literal and browser receives no backend or remote resource URL");
                log_.check(flag("stats") && flag("presence"),
                           "Four Android counters show real values and presence changes the signal bars");
                log_.check(flag("mood") && flag("tabs"), "Android profile tree retains mood plus Profile/Info/Photos tabs");
                capture(outPath_ + L".viewer.png", "Android profile viewer capture", [this] { runPhase(1); });
                break;
            case 1:
                log_.check(flag("info") && flag("photos"),
                           "Windows info section lists all seven fields at once and the three-column photo grid "
                           "renders actual model values");
                // No picture is taken in this phase, so the next one starts directly from the
                // message handler.
                runPhase(2);
                break;
            case 2:
                // Copied because the message is a local of the view callback and is gone by the
                // time the password arrives.
                if (const JsonValue* expect = m.find("expect")) expect_ = *expect;
                log_.check(flag("fields") && flag("labels") && flag("expiry"),
                           "Premium editor uses Android nine-field order, Info/Social/Photos and expiry");
                // The counter has to be exactly 1 when the report arrives, so the page must send
                // its save before the report, and a doubled click fails as surely as a lost one.
                log_.check(saveProfiles_ == 1 && saveProfileRight_,
                           "Editor Save retains changed fields in the local native bridge");
                capture(outPath_ + L".editor.png", "Android profile editor capture", [this] { runPhase(3); });
                break;
            case 3:
                log_.check(flag("fields") && flag("visible") && savePasswords_ == 1,
                           "Password editor keeps four fields and original Show Characters toggle");
                runPhase(4);
                break;
            case 4:
                log_.check(flag("safe") && submitComments_ == 1 && deleteComments_ == 1,
                           "Android photo comments are literal and owner/comment actions are independently wired");
                runPhase(5);
                break;
            case 5:
                log_.check(flag("restricted"), "Unregistered viewers cannot submit comments or delete others' photos");
                // The last phase closes the window; the phases before it go on through runPhase,
                // directly or after a picture.
                finish();
                break;
            default:
                break;
        }
    }

    std::wstring outPath_;
    std::string phases_;
    JsonValue expect_;
    int saveProfiles_ = 0;
    bool saveProfileRight_ = false;
    int savePasswords_ = 0;
    int submitComments_ = 0;
    int deleteComments_ = 0;
};

// Runs two pages one after the other in the same view. "verify" and "nonowner" check the photo
// page; the "back" message then loads the profile page, whose ready signal starts "returned". The
// event counters span the whole run, so each check depends on the steps before it.
class PhotoPageTest : public PageSelfTest {
public:
    PhotoPageTest(std::FILE* out, std::wstring outPath)
        : PageSelfTest(out, kPhotoDone, kPhotoTimer, kPhotoTimeoutMs, "Photo self-test completed before timeout"),
          outPath_(std::move(outPath)),
          steps_(packText(kPhotoSteps)) {}

    // Both pages are read up front, so a missing profile page stops the test before a window opens
    // and not halfway through at the return. The profile text is kept in the object until then.
    bool packed(std::string& photo) {
        photo = packText(kPhotoPage);
        profile_ = packText(kProfilePage);
        log_.check(photo.size() > kReferencePageMinBytes && profile_.size() > kReferencePageMinBytes,
                   "Recovered photo and profile resources are packed");
        if (photo.empty() || profile_.empty()) return false;
        // One text has to be present and three absent; a single hit of an unwanted one fails the
        // whole check.
        log_.check(photo.find("Font Awesome Free 6.2.1") != std::string::npos &&
                       photo.find("Bootstrap v") == std::string::npos &&
                       photo.find("/api/v1/") == std::string::npos && photo.find(kBackendHost) == std::string::npos,
                   "Photo resource has only source stylesheet dependency and no backend or original endpoint");
        return true;
    }

private:
    // The step name goes into the script between quotes without escaping, so it must contain no
    // quote or backslash; the callers pass plain literals.
    void runStep(const char* step) { view_->executeScript(steps_ + "\nzunaPhotoCheck.run(\"" + step + "\");"); }

    void onNavigated(bool ok) override {
        if (!ok) {
            log_.check(false, "Local photo engine/navigation ready");
            finish();
            return;
        }
        // Called once per loaded page, so returning_ tells whether the photo page or the profile
        // page has just become ready.
        runStep(returning_ ? "returned" : "verify");
    }

    void onMessage(const JsonValue& m) override {
        const std::string action = m.getString("action");
        if (action == "deletePhoto") {
            ++deletes_;
        } else if (action == "legacyFlag") {
            ++flags_;
            flagDiscriminator_ = m.getString("sourceDiscriminator") == "DLC:";
        } else if (action == "submitComment") {
            ++submits_;
        } else if (action == "photo-error") {
            log_.check(false, "Page script error: " + m.getString("message"));
        } else if (action == "photo-verified") {
            verified(m);
        } else if (action == "photo-nonowner") {
            log_.check(m.getBool("visibility") && m.getBool("draft"),
                       "OWN false keeps original flag visible, delete hidden, and comments disabled");
            // flags_ was checked to be 0 in verified(), so the 1 here must come from a click made
            // after that check.
            log_.check(flags_ == 1 && flagDiscriminator_,
                       "Nonowner flag emits a local opaque event for human-confirmed photo report");
            log_.check(submits_ == 0, "Unsupported comments have no action wiring");
        } else if (action == "back" && !returning_) {
            // Set before the page is replaced, because the next ready signal reads it to choose
            // the step. It also makes a repeated "back" fall through without reloading the page.
            returning_ = true;
            log_.check(true, "Original Back produces a local bridge event");
            view_->setHtml(profile_);
        } else if (action == "photo-returned") {
            log_.check(m.getBool("photos") && m.getInt("tabs") == 3 && m.getInt("pageIndex") == 2,
                       "Same HtmlView returns to recovered profile Photos page");
            log_.check(m.getBool("albumReady"), "Returned Photos page contains the decoded fixture image");
            capture(outPath_ + L".back.png", "Returned album engine capture", [this] { finish(); });
        }
    }

    // Judges the owner's view. The counters are read before the "nonowner" step starts: one delete
    // must already have arrived and no flag event. The step itself waits for the picture, which
    // would otherwise show the other view.
    void verified(const JsonValue& m) {
        const auto flag = [&m](const char* name) { return m.getBool(name); };
        log_.check(flag("font") && flag("icons"), "Original Noto and Font Awesome fonts load from embedded cache assets");
        log_.check(flag("labels"), "All six original Arabic/English fixed labels are retained");
        log_.check(flag("own"), "OWN true shows delete and hides original flag");
        log_.check(flags_ == 0, "Owned photo exposes no report flag event");
        log_.check(flag("draft"), "Unsupported comment capability leaves draft and submit disabled");
        log_.check(flag("literal") && flag("date"), "Native JSON caption/date model remains literal text");
        log_.check(flag("photo") && flag("local"), "Photo decodes locally without browser backend URLs");
        log_.check(deletes_ == 1, "Owned delete click produces only a local native bridge event");
        capture(outPath_ + L".png", "Recovered photo-detail engine capture", [this] { runStep("nonowner"); });
    }

    std::wstring outPath_;
    std::string steps_;
    std::string profile_;
    bool returning_ = false;
    int deletes_ = 0;
    int flags_ = 0;
    bool flagDiscriminator_ = false;
    int submits_ = 0;
};

// Opens the result file, runs the resource checks, then the window.
template <typename Test>
int runPageSelfTest(const std::wstring& outPath, const wchar_t* title, int width, int height) {
    // Binary mode writes the lines as they are, without turning line feeds into carriage return
    // pairs.
    std::FILE* out = openFile(outPath, L"wb");
    if (!out) return 2;
    auto test = std::make_unique<Test>(out, outPath);
    std::string page;
    // Leaves before a window is created; the failed resource check has already been logged.
    if (!test->packed(page)) return 1;
    return test->run(title, width, height, page);
}

}  // namespace

int runAndroidProfileSelfTest(const std::wstring& outPath) {
    return runPageSelfTest<AndroidProfileTest>(outPath, L"Zuna Android profile reference verification", 560, 760);
}

int runPhotoPageSelfTest(const std::wstring& outPath) {
    return runPageSelfTest<PhotoPageTest>(outPath, L"Zuna local photo page verification", 640, 540);
}

}  // namespace app
