/*
 * Checks the HTML view end to end by showing a page in a modal form and writing PASS or FAIL lines
 * to a text file. The plain run captures a picture as soon as the page is ready; the profile run
 * first executes a checking script and captures once its answer arrives. Either way the end of the
 * capture calls finish, which posts the message that closes the form, and a timer closes it when
 * that never happens. The flags gathered in HtmlTestRun then decide the exit code.
 */
#include <cstdio>
#include <memory>
#include <string>

#include "core/json.h"
#include "core/program_win.h"
#include "forms/base/form.h"
#include "forms/html/html_view.h"
#include "forms/pack/pack.h"

namespace app {

namespace {

// Lies in the WM_APP range, apart from the system's own messages.
constexpr UINT kHtmlTestDone = 0x806D;
constexpr UINT_PTR kHtmlTestTimer = 109;
constexpr UINT kTestTimeoutMs = 30000;

constexpr char kLocalReady[] = "local-ready";

// The script posts the same text as kLocalReady, so the two must change together. The content
// policy admits only inline script, inline style and data: pictures.
constexpr char kBuiltInPage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none';script-src 'unsafe-inline';"
    "style-src 'unsafe-inline';img-src data:;\">"
    "<title>Zuna local HTML</title></head>"
    "<body style=\"margin:0;background:#ddeeff;font-family:Tahoma;font-size:24px\">"
    "<p style=\"margin:24px\">Zuna local HTML</p>"
    "<script>chrome.webview.postMessage('local-ready');</script></body></html>";

// Renders a fixture profile into the profile page and reports what it shows.
constexpr char kProfileCheck[] = R"JS((function(){
const name='<img src=x id=fixture-name-img>';
window.zunaRender({name:name,message:'Fixture message',
  stats:{views:12,active:25,talking:7,bans:2},
  fields:[['Real name','\u0627\u0633\u0645'],['Gender','Male'],['Country','SA'],['Age','30'],
          ['Joined','2020'],['Status','Online'],['Room','Lobby']]});
const frames=n=>new Promise(r=>n?requestAnimationFrame(()=>frames(n-1).then(r)):r());
document.fonts.ready.then(()=>frames(2)).then(()=>{
  const portrait=document.querySelector('.portrait,#portrait,[data-slot="portrait"]');
  const head=document.querySelector('.head,#head,header');
  const slot=document.querySelector('[data-slot="name"],.name,#name');
  const ps=portrait?getComputedStyle(portrait):null;
  chrome.webview.postMessage(JSON.stringify({action:'profile-verified',
    font:document.fonts.check('18px "Noto Kufi Arabic"'),
    portrait:!!ps&&portrait.getBoundingClientRect().width===150&&ps.borderTopLeftRadius==='50%',
    cover:!!head&&head.getBoundingClientRect().height===300,
    tabs:document.querySelectorAll('[data-page]').length===3,
    textSafe:!!slot&&slot.textContent.indexOf(name)>=0&&!document.getElementById('fixture-name-img')}));
});
})();)JS";

// State shared by the callbacks, which hold plain pointers to it, so it must outlive the modal
// loop. The form is the last member and is therefore destroyed first, while the flags still exist.
struct HtmlTestRun {
    std::FILE* out = nullptr;
    HtmlView* view = nullptr;  // not owned: the form's child
    bool profile = false;
    // In the plain run, the page's message arrived; in the profile run, all five checks of the
    // script held.
    bool bridge = false;
    bool capture = false;
    bool done = false;
    bool captureStarted = false;
    std::wstring picturePath;
    vcl::Form form;

    // Posts instead of ending the modal loop here, so that the form closes from its own message
    // handler and not inside a browser callback. Repeated calls post once.
    void finish() {
        if (done) return;
        done = true;
        if (form.hwnd) PostMessageW(form.hwnd, kHtmlTestDone, 0, 0);
    }

    void startCapture() {
        if (captureStarted) return;
        captureStarted = true;
        view->capturePreview(picturePath, [this](bool ok) {
            capture = ok;
            finish();
        });
    }

    // A failed start finishes with both flags still false, so the two closing lines report FAIL as
    // well. In the profile run nothing ends the wait but the script's answer or the timer.
    void onReady(bool ok) {
        if (!ok) {
            std::fprintf(out, "FAIL WebView2 %s\n", view->errorText().c_str());
            finish();
        } else if (profile) {
            view->executeScript(kProfileCheck);
        } else {
            startCapture();
        }
    }

    void onMessage(const std::string& message) {
        if (!profile) {
            if (message == kLocalReady) bridge = true;
            return;
        }
        JsonValue parsed;
        // Other messages are ignored, so they neither fail the run nor start the capture.
        if (!parseJson(message, parsed) || parsed.getString("action") != "profile-verified") return;
        bridge = parsed.getBool("font") && parsed.getBool("portrait") && parsed.getBool("cover") &&
                 parsed.getBool("tabs") && parsed.getBool("textSafe");
        std::fprintf(out, "%s Original font, portrait geometry, cover, tabs, text escaping\n",
                     bridge ? "PASS" : "FAIL");
        // Captures after failed checks too, so the picture shows what the page looked like.
        startCapture();
    }
};

}  // namespace

// Returns 0 when both bridge and capture succeeded, 1 when a step failed and 2 when the report
// file cannot be opened. Each return after the opening closes the file.
int HtmlView::runLocalHtmlSelfTest(const std::wstring& outPath, bool profile) {
    auto run = std::make_unique<HtmlTestRun>();
    run->out = openFile(outPath, L"w");
    if (!run->out) return 2;
    run->profile = profile;
    run->picturePath = outPath + L".png";
    run->form.initBlank(L"Zuna local HTML verification", 640, 480, vcl::bsSingle, vcl::biSystemMenu);
    run->view = createHtmlView(&run->form, 0, 0, 640, 480);
    run->view->anchors = vcl::akLeft | vcl::akTop | vcl::akRight | vcl::akBottom;

    std::string page = kBuiltInPage;
    if (profile) {
        std::uint32_t size = 0;
        const std::uint8_t* entry = findPackEntry("H:PROFILE", &size);
        if (!entry) {
            std::fprintf(run->out, "FAIL missing original profile template\n");
            std::fclose(run->out);
            return 1;
        }
        // The entry is copied by its size, not up to a terminating zero.
        page.assign(reinterpret_cast<const char*>(entry), size);
    }

    HtmlTestRun* r = run.get();
    // The handlers are set before the page is handed over and the window is made, so no early
    // event is missed.
    run->view->onReady = [r](bool ok) { r->onReady(ok); };
    run->view->onMessage = [r](const std::string& message) { r->onMessage(message); };
    run->view->setHtml(page);
    run->form.onMessage = [r](UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
        if (message == kHtmlTestDone || (message == WM_TIMER && wParam == kHtmlTestTimer)) {
            if (message == WM_TIMER) std::fprintf(r->out, "FAIL timed out\n");
            r->form.killTimer(kHtmlTestTimer);
            r->form.endModal(0);
            result = 0;
            return true;
        }
        return false;
    };

    if (!run->form.createWindow(nullptr)) {
        std::fclose(run->out);
        return 1;
    }
    run->form.setTimer(kHtmlTestTimer, kTestTimeoutMs);
    run->form.showModal(nullptr);

    // Cleared before the report is closed, since a late event would otherwise write to a closed
    // file.
    run->view->onReady = nullptr;
    run->view->onMessage = nullptr;
    std::fprintf(run->out, "%s Local-only script bridge\n", run->bridge ? "PASS" : "FAIL");
    std::fprintf(run->out, "%s Engine PNG capture\n", run->capture ? "PASS" : "FAIL");
    std::fclose(run->out);
    return run->bridge && run->capture ? 0 : 1;
}

int runHtmlSelfTest(const std::wstring& outPath) {
    return HtmlView::runLocalHtmlSelfTest(outPath, false);
}

int runProfilePageSelfTest(const std::wstring& outPath) {
    return HtmlView::runLocalHtmlSelfTest(outPath, true);
}

}  // namespace app
