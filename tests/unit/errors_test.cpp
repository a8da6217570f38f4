#include "core/errors.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "forms/lang/translate.h"
#include "tests/unit/lang_test_util.h"

namespace {

// Every code the program knows a text for, in table order.
const char* const kKnownCodes[] = {
    "network-error",
    "invalid-room-key",
    "room-not-found",
    "room-expired",
    "room-locked",
    "invalid-room-password",
    "room-capacity-reached",
    "username-already-in-room",
    "invalid-username-character",
    "username-too-short",
    "username-too-long",
    "empty-username",
    "invalid-avatar",
    "invalid-mode",
    "invalid-client-id",
    "user-banned-from-room",
    "ip-banned-from-room",
    "client-banned-from-room",
    "registered-account-required",
    "registered-required",
    "member-required",
    "guest-password-not-allowed",
    "machine-lock-requires-account",
    "machine-locked-to-another-device",
    "room-session-expired",
    "text-sending-disabled",
    "public-message-not-allowed",
    "private-messages-disabled",
    "recipient-not-in-room",
    "invalid-message",
    "master-authentication-failed",
    "role-account-limit-reached",
    "clear-text-not-allowed",
    "invalid-room-status",
    "wrong-password",
    "invalid-password",
    "password-required",
    "password-mismatch",
    "account-not-found",
    "account-exists",
    "room-list-unavailable",
    "room-state-unavailable",
    "user-action-not-allowed",
    "unban-not-allowed",
    "invalid-user-action",
    "invalid-duration",
    "invalid-warning",
    "target-not-found-or-protected",
    "higher-role-protected",
    "master-user-protected",
    "broadcast-not-allowed",
    "warning-not-allowed",
    "invalid-warning-message",
    "no-admin-recipients",
    "active-user-not-found",
    "member-password-required",
    "root-credentials-or-room-grant-invalid",
    "invalid-name-credentials",
    "invalid-member-credentials",
    "invalid-name-code",
    "name-code-required",
    "too-many-password-attempts",
    "registered-passwords-mismatch",
    "image-sending-disabled",
    "voice-moderator-required",
    "invalid-voice-action",
    "microphone-occupied",
    "livekit-recovery-pending",
    "livekit-not-configured",
    "voice-not-connected",
    "voice-not-allowed",
    "no-microphone",
    "microphone-open-failed",
    "microphone-lost",
    "voice-publish-failed",
    "voice-publish-permission-timeout",
    "voice-token-unavailable",
    "message-too-long",
    "camera-start-not-allowed",
    "camera-not-allowed",
    "camera-access-denied",
    "camera-busy",
    "camera-disconnected",
    "camera-unsupported",
    "camera-open-failed",
    "camera-not-found",
    "camera-no-format",
    "camera-publish-failed",
    "camera-no-video",
    "livekit-not-ready",
    "livekit-camera-token-unavailable",
    "livekit-camera-stop-failed",
    "camera-not-running",
    "camera-request-already-pending",
    "target-camera-not-allowed",
    "camera-request-target-not-in-room",
    "camera-request-expired-or-not-found",
    "camera-request-responder-mismatch",
    "camera-requester-left-room",
    "camera-request-already-handled",
    "invalid-camera-response",
    "invalid-camera-snapshot",
    "target-not-found",
    "bad-request",
    "invalid-current-password",
    "new-password-too-short",
    "password-confirmation-mismatch",
    "invalid-password-character",
    "password-too-long",
    "invalid-password-fields",
    "own-profile-only",
    "password-change-failed",
    "room-management-not-allowed",
    "account-management-not-allowed",
    "account-role-management-not-allowed",
    "account-permission-delegation-not-allowed",
    "adding-master-not-allowed",
    "master-account-protected",
    "invalid-username",
    "invalid-account-role",
    "invalid-account-flags",
    "invalid-account-password",
    "device-ban-not-allowed",
    "invalid-ip-address",
    "invalid-ban-kind",
    "primary-master-only",
    "room-settings-not-allowed",
    "room-lock-password-required",
    "invalid-room-color",
    "invalid-room-capacity",
    "invalid-talking-duration",
    "invalid-room-lock-mode",
    "invalid-title",
    "clear-login-history-not-allowed",
    "user-not-in-room",
    "invalid-profile",
    "invalid-profile-field",
    "invalid-profile-style",
    "invalid-profile-social",
    "profile-too-long",
    "invalid-profile-character",
    "profile-save-failed",
    "premium-profile-feature-required",
    "profile-album-full",
    "photo-caption-too-long",
    "invalid-photo-caption",
    "invalid-profile-jpeg",
    "profile-photo-must-fit-640",
    "upload-too-large",
    "profile-photo-upload-failed",
    "invalid-photo-id",
    "own-photo-not-found",
    "photo-set-failed",
    "photo-delete-failed",
    "private-message-rejected",
    "invalid-vote-packet",
    "vote-not-allowed",
    "vote-sender-mismatch",
    "invalid-vote-question",
    "vote-not-active",
    "vote-question-mismatch",
};

std::string narrow(const std::wstring& w) {
    return std::string(w.begin(), w.end());
}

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

TEST(ErrorText, EveryKnownCodeHasASentence) {
    langtest::PackedTable table(langtest::shippedTable());
    std::set<std::string> seen;
    for (const char* code : kKnownCodes) {
        EXPECT_TRUE(seen.insert(code).second) << code;
        const std::string text = narrow(app::errorText(code));
        EXPECT_NE(text, code);
        ASSERT_FALSE(text.empty()) << code;
        EXPECT_TRUE(isupper(static_cast<unsigned char>(text[0]))) << code;
        const std::string c = code;
        if (c != "camera-not-found" && c != "password-change-failed" && c != "private-message-rejected") {
            EXPECT_EQ(text.back(), '.') << code;
        }
    }
    EXPECT_EQ(seen.size(), 161u);
}

TEST(ErrorText, EveryKnownCodeReadsInArabic) {
    langtest::PackedTable table(langtest::shippedTable());
    langtest::Language arabic(app::kLanguageArabic);
    for (const char* code : kKnownCodes) EXPECT_TRUE(app::containsRtl(app::errorText(code))) << code;
}

TEST(ErrorText, RefusedPrivateMessagesUseTheNamedText) {
    {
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
