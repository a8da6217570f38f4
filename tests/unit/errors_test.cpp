/*
 * Checks the sentence that an error code turns into. The result depends on the code and also on
 * two pieces of state outside the call: the chosen language and the table of packed texts. The
 * tests set these with objects from the test helpers, which hold for the scope they are declared
 * in. Codes without a sentence of their own come back unchanged, and several checks rely on that
 * to notice a missing entry.
 */
#include "core/errors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "forms/lang/translate.h"
#include "tests/unit/lang_test_util.h"

namespace {

// Cuts each wide unit to one char, which keeps plain English text whole. Arabic text would be
// garbled, so the Arabic tests compare wide strings instead.
std::string narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

// Codes and sentences are not one to one: the three ban codes share one text, so a sentence can't
// be mapped back to its code.
TEST(ErrorText, QuotedTexts) {
    struct Case {
        const char* code;
        const wchar_t* text;
    } cases[] = {
        {"network-error", L"Cannot reach the server. Check your connection."},
        {"room-session-expired", L"The session has expired."},
        {"username-already-in-room", L"This name is already in the room."},
        {"user-banned-from-room", L"You are banned from this room."},
        {"ip-banned-from-room", L"You are banned from this room."},
        {"client-banned-from-room", L"You are banned from this room."},
        {"registered-account-required", L"This name is registered. Log in as a member with its password."},
        {"too-many-password-attempts", L"Too many attempts. Please try again in 15 minutes."},
        {"name-code-required", L"Account Code is required."},
        {"message-too-long", L"The message is too long (max 300 characters)."},
        {"camera-not-found", L"No webcam found"},
        {"livekit-recovery-pending", L"The voice service is restarting. Try again shortly."},
        {"invalid-current-password", L"Wrong password."},
        {"new-password-too-short", L"The new password must be at least 6 characters."},
        {"password-confirmation-mismatch", L"The passwords do not match."},
        {"invalid-password-character", L"This character is not allowed in the password."},
        {"password-too-long", L"The password is too long."},
        {"invalid-password-fields", L"Invalid request."},
        {"own-profile-only", L"You are not allowed to do this."},
        {"password-change-failed", L"Error Changing Password"},
        {"profile-photo-must-fit-640", L"The picture must fit in 640 x 640."},
        {"invalid-vote-question", L"The question is invalid (5 characters at least)."},
    };
    for (const Case& c : cases) EXPECT_EQ(app::errorText(c.code), c.text) << c.code;
}

// Walks the list of known codes, so a code added there is checked here without a new row. The
// shipped table must be in place first, because the text for private-message-rejected is empty
// without it.
TEST(ErrorText, EveryKnownCodeHasASentence) {
    langtest::PackedTable table(langtest::shippedTable());
    const std::vector<std::string_view> codes = app::knownErrorCodes();
    for (std::string_view code : codes) {
        const std::string text = narrow(app::errorText(code));
        // A code without an entry is returned as it is, so equal strings reveal a listed code that
        // has no sentence.
        EXPECT_NE(text, code);
        // Stops here on an empty text, because text[0] and back() below need at least one
        // character.
        ASSERT_FALSE(text.empty()) << code;
        // The cast is needed because isupper has undefined behaviour for a negative char.
        EXPECT_TRUE(isupper(static_cast<unsigned char>(text[0]))) << code;
        const std::string c(code);
        // These three texts are worded without a closing full stop.
        if (c != "camera-not-found" && c != "password-change-failed" && c != "private-message-rejected") {
            EXPECT_EQ(text.back(), '.') << code;
        }
    }
    // Pins the size of the list, so adding or removing a code means changing this number too.
    EXPECT_EQ(codes.size(), 162u);
    for (const char* code : {"network-error", "room-locked", "camera-not-found", "vote-question-mismatch"})
        EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
}

// Looks only for right-to-left letters, not for the exact wording. It catches a code whose English
// sentence, or the bare code itself, is still given after the switch to Arabic.
TEST(ErrorText, EveryKnownCodeReadsInArabic) {
    langtest::PackedTable table(langtest::shippedTable());
    langtest::Language arabic(app::kLanguageArabic);
    for (std::string_view code : app::knownErrorCodes())
        EXPECT_TRUE(app::containsRtl(app::errorText(code))) << code;
}

// This sentence comes from the packed table in both languages. Without a table the result is an
// empty text, neither the code nor a built-in sentence.
TEST(ErrorText, RefusedPrivateMessagesUseTheNamedText) {
    {
        // The inner block ends the life of the table and the Arabic setting before the part
        // without a table begins.
        langtest::PackedTable table(langtest::shippedTable());
        EXPECT_EQ(app::errorText("private-message-rejected"), L"This user doesn't accept private messages");
        langtest::Language arabic(app::kLanguageArabic);
        EXPECT_EQ(app::errorText("private-message-rejected"),
                  L"\x0647\x0630\x0627 \x0627\x0644\x0645\x0633\x062A\x062E\x062F\x0645 \x0644\x0627 "
                  L"\x064A\x0642\x0628\x0644 \x0627\x0644\x0631\x0633\x0627\x0626\x0644 "
                  L"\x0627\x0644\x062E\x0627\x0635\x0629");
    }
    langtest::NoTable none;
    EXPECT_EQ(app::errorText("private-message-rejected"), L"");
}

// Apart from the private message text, Arabic doesn't need the packed table: the generic texts and
// the two sentences at the end are still Arabic. The number of an http code is kept, and an
// unknown code is echoed, not translated.
TEST(ErrorText, ArabicWithoutAPackTable) {
    langtest::NoTable none;
    langtest::Language arabic(app::kLanguageArabic);
    struct Case {
        const char* code;
        const wchar_t* text;
    } cases[] = {
        {"", L"\x062E\x0637\x0623 \x063A\x064A\x0631 \x0645\x0639\x0631\x0648\x0641"},
        {"http-503", L"\x062E\x0637\x0623 \x0641\x064A \x0627\x0644\x062E\x0627\x062F\x0645 503"},
        {"some-new-code", L"some-new-code"},
        {"NETWORK-ERROR", L"NETWORK-ERROR"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::errorText(c.code), c.text) << c.code;
    EXPECT_TRUE(app::containsRtl(app::errorText("network-error")));
    EXPECT_TRUE(app::containsRtl(app::errorText("password-change-failed")));
}

// Only the exact lower-case prefix "http-" gives the server text, and what follows it is appended,
// so a bare "http-" leaves a trailing space. Matching is exact: other letter case or a trailing
// space makes a code unknown. The last row shows that an echoed code is decoded from UTF-8, as six
// bytes become three Arabic letters.
TEST(ErrorText, CodesOutsideTheTable) {
    struct Case {
        const char* code;
        const wchar_t* text;
    } cases[] = {
        {"", L"Unknown error"},
        {"http-503", L"Server error 503"},
        {"http-", L"Server error "},
        {"NETWORK-ERROR", L"NETWORK-ERROR"},
        {"network-error ", L"network-error "},
        {"some-new-code", L"some-new-code"},
        {"HTTP-503", L"HTTP-503"},
        {"\xD8\xAE\xD8\xB7\xD8\xA3", L"\x062E\x0637\x0623"},
    };
    for (const Case& c : cases) EXPECT_EQ(app::errorText(c.code), c.text) << c.code;
}

}  // namespace
