// The texts shown for the error codes of the server, the REST client and the
// program's own checks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

// The text for the user in the current language: a known code's text,
// "Unknown error" for the empty code, "Server error " and the status for
// "http-NNN", any other code as it came (untranslated); the named text
// UnitMain_rsNOPVT for "private-message-rejected".
std::wstring errorText(std::string_view code);

// Every code that has a text of its own, in table order, each once.
std::vector<std::string_view> knownErrorCodes();

}  // namespace app
