/*
 * Maps the self-test chosen on the command line to its function and turns the outcome into a
 * process exit code. Tests that return an int have it passed on unchanged, while those that return
 * a bool are mapped to 0 for true and 1 for false. Where a function here returns 2, the test
 * itself did not run.
 */
#include "core/selftests.h"

#include <cstring>

#include "admin/admin_services.h"
#include "core/ca_bundle.h"
#include "core/program_win.h"
#include "core/text.h"
#include "forms/html/html_view.h"
#include "forms/menus/menu.h"
#include "lobby/lobby_selftest.h"
#include "lobby/login.h"
#include "media/media_services.h"
#include "profile/general_profile.h"
#include "room/chat_page_selftest.h"
#include "room/room_form_selftests.h"
#include "room/room_presentation_test.h"
#include "room/room_selftests.h"

namespace app {
namespace {

constexpr char kPemBegin[] = "-----BEGIN CERTIFICATE-----";

// A test whose subsystem this build does not hold cannot run: it says so in
// its result file and reports a missing precondition.
int unavailableSelfTest(SelfTest test, const std::wstring& outPath) {
    std::FILE* out = openFile(outPath, L"wb");
    if (!out) return 2;
    std::fprintf(out, "FAIL %s is not available in this build\n", wideToUtf8(selfTestSwitch(test)).c_str());
    std::fclose(out);
    // The code is 2 whether or not the file could be opened, which keeps this case apart from a
    // failed check.
    return 2;
}

// Reads in pieces of up to 4096 bytes: a file of 10000 bytes arrives as 4096, 4096 and 1808, and
// the next read of 0 ends the loop. A file that cannot be opened gives an empty string, just as an
// empty file does. Binary mode keeps the length equal to the bytes on disk.
std::string readWholeFile(const std::string& ansiPath) {
    std::string content;
    std::FILE* in = std::fopen(ansiPath.c_str(), "rb");
    if (!in) return content;
    char piece[4096];
    std::size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, in)) > 0) content.append(piece, n);
    std::fclose(in);
    return content;
}

// Counts matches that do not overlap, since the search goes on behind each match: "aa" is found
// twice in "aaaa". The needle must not be empty, because a length of 0 would find the same place
// forever.
int countOccurrences(const std::string& text, const char* needle) {
    int count = 0;
    std::size_t length = std::strlen(needle);
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + length))
        ++count;
    return count;
}

}  // namespace

int runCaBundleTest(const std::wstring& outPath) {
    std::string extraText = packCaRoots();
    std::string path = ensureCaBundle(extraText);
    std::string bundle = path.empty() ? std::string() : readWholeFile(path);
    // An empty text would be found in any bundle, so it is ruled out first. The extra roots count
    // only when they stand in the bundle byte for byte and in one piece.
    bool extraIncluded = !extraText.empty() && bundle.find(extraText) != std::string::npos;

    if (std::FILE* out = openFile(outPath, L"w")) {
        std::fprintf(out, "path=%s\nbytes=%u\ncerts=%d\nextraBytes=%u\nisrgIncluded=%d\n", path.c_str(),
                     static_cast<unsigned>(bundle.size()), countOccurrences(bundle, kPemBegin),
                     static_cast<unsigned>(extraText.size()), extraIncluded ? 1 : 0);
        std::fclose(out);
    }
    // Neither the extra roots nor a result file that cannot be opened changes the exit code.
    return path.empty() ? 1 : 0;
}

int runManageDesignSelfTest(const std::wstring& outPath) {
    // Opened before the checks, so they do not run when their report has nowhere to go.
    std::FILE* out = openFile(outPath, L"wb");
    if (!out) return 2;
    std::string report;
    bool passed = runManageDesignChecks(report);
    std::fwrite(report.data(), 1, report.size(), out);
    std::fclose(out);
    return passed ? 0 : 1;
}

int runMenuSelfTest(const std::wstring& outPath) {
    std::string line;
    // The check runs before the file is opened and alone decides the exit code.
    const bool passed = vcl::runMenuSelfTest(line);
    if (std::FILE* out = openFile(outPath, L"w")) {
        std::fprintf(out, "%s\n", line.c_str());
        std::fclose(out);
    }
    return passed ? 0 : 1;
}

int runSelfTest(const SelfTestChoice& choice, const std::vector<std::wstring>& args) {
    switch (choice.test) {
        case SelfTest::CaBundle:
            return runCaBundleTest(choice.outPath);
        case SelfTest::ManageDesign:
            return runManageDesignSelfTest(choice.outPath);
        case SelfTest::CameraProbe:
            // The only test here that also looks at the argument list, for its grab flag.
            return runCameraProbe(choice.outPath, hasGrabFlag(args)) ? 0 : 1;
        case SelfTest::MenuSelfTest:
            return runMenuSelfTest(choice.outPath);
        case SelfTest::LobbyLogin:
            return runLobbyLoginSelfTest(choice.outPath);
        case SelfTest::LoginFlow:
            return runLoginFlowSelfTest(choice.outPath);
        case SelfTest::Html:
            return runHtmlSelfTest(choice.outPath);
        case SelfTest::ProfilePage:
            return runProfilePageSelfTest(choice.outPath);
        case SelfTest::Protocol:
            return runProtocolSelfTest(choice.outPath);
        case SelfTest::RoomReconnect:
            return runRoomReconnectSelfTest(choice.outPath);
        case SelfTest::ChatPage:
            return runChatPageSelfTest(choice.outPath);
        case SelfTest::RoomPresentation:
            return runRoomPresentationTest(choice.outPath);
        case SelfTest::FontTools:
            return runFontToolsSelfTest(choice.outPath);
        case SelfTest::PickerFlow:
            return runPickerFlowSelfTest(choice.outPath);
        case SelfTest::Design:
            return runDesignSelfTest(choice.outPath);
        case SelfTest::AndroidRowDecoration:
            return runAndroidRowDecorationSelfTest(choice.outPath);
        case SelfTest::GeneralProfile:
            return runGeneralProfileSelfTest(choice.outPath);
        case SelfTest::VidSelfTest:
            return cam::runVideoSelfTests(choice.outPath) ? 0 : 1;
        default:
            // Takes every value without a case above, so a test added to the enum but not to this
            // switch ends with code 2.
            return unavailableSelfTest(choice.test, choice.outPath);
    }
}

}  // namespace app
