// The PEM file of trusted roots that TLS code verifies servers against.
#pragma once

#include <string>

namespace app {

// Writes the Windows root certificates followed by `extraPem` (may be empty)
// to a bundle in the temporary folder, reusing a bundle younger than a week,
// and returns its path in the ANSI code page. ZUNA_TEST_CA_FILE, when set,
// is returned unchanged. An empty result means that no bundle could be made,
// including a path that the ANSI code page cannot spell.
std::string ensureCaBundle(const std::string& extraPem);

// The roots that the program's pack adds (PEM text); empty when it has none.
std::string packCaRoots();

// The bundle that the program's TLS connections trust: ensureCaBundle with
// the pack's roots added.
std::string programCaBundle();

}  // namespace app
