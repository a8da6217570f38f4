#include "admin/admin_services.h"

namespace app {

// The room-management windows are not part of this build yet.
bool manageDesignTest(std::string& report) {
    report += "FAIL room management is not available in this build\n";
    return false;
}

}  // namespace app
