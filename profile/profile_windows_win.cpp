/*
 * Applies the message-format settings to the composer's font. setComposerFont records the
 * composer's colour on its first call, before overwriting it, and returns to it whenever the
 * settings hold a negative colour; defaultChatTextColour reads that record.
 */
#include "profile/profile_windows.h"

#include "core/settings.h"
#include "forms/controls/edit.h"
#include "profile/general_page.h"

namespace app {
namespace {

constexpr int kScreenDpi = 96;
constexpr int kPointsPerInch = 72;

// The composer's colour before its font was first set, once recorded.
struct DefaultChatColour {
    COLORREF colour = 0;
    bool recorded = false;
};

DefaultChatColour& defaultChatColour() {
    static DefaultChatColour kept;
    return kept;
}

}  // namespace

// Gives 0, which is black, until setComposerFont has run once.
COLORREF defaultChatTextColour() {
    return defaultChatColour().colour;
}

void setComposerFont(vcl::Edit& composer) {
    DefaultChatColour& first = defaultChatColour();
    if (!first.recorded) {
        first.colour = composer.effectiveFont().color;
        first.recorded = true;
    }
    if (!composer.ownFont) {
        composer.font = composer.effectiveFont();
        composer.ownFont = true;
    }
    const Settings& s = g_settings;
    // In GDI a negative height means the character height without internal leading: 12 points give
    // -16 at 96 dpi.
    composer.font.height = -MulDiv(s.chatFontSize, kScreenDpi, kPointsPerInch);
    composer.font.color = s.msgColor < 0 ? first.colour : static_cast<COLORREF>(s.msgColor);
    composer.font.bold = s.msgBold;
    composer.font.italic = s.msgItalic;
    composer.font.underline = s.msgUnderline;
    composer.applyFont();
    composer.invalidate();
}

}  // namespace app
