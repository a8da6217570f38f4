// The room form's built-in self-tests: each builds TFRMMAIN without a
// session, writes one PASS or FAIL line per check and a summary to OUT, and
// returns 0 (all passed), 1 (a check failed) or 2 (cannot run).
#pragma once

#include <string>

namespace app {

// The message-format strip, the size buttons of the profile editor and the
// settings round trip; 2 also without ZUNA_DATA_DIR.
int runFontToolsSelfTest(const std::wstring& outPath);

// The emoticon picker on a shown room window; 2 also without ZUNA_DATA_DIR.
int runPickerFlowSelfTest(const std::wstring& outPath);

// The room palette on the room form and its dialogs, the painted chat's
// fixture lines and the painting rules of gradient panels and glossy
// buttons; also writes the painted chat as OUT + ".png".
int runDesignSelfTest(const std::wstring& outPath);

// The avatar pictures and lists and the glyphs of user-list rows; also
// writes the painted fixture rows as OUT + ".rows.png".
int runAndroidRowDecorationSelfTest(const std::wstring& outPath);

}  // namespace app
