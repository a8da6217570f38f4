// What the rest of the program calls of the room-administration layer.
#pragma once

#include <string>

namespace app {

// The room-management design test: builds the management forms without a
// server, checks them and appends PASS and FAIL lines to `report`; true when
// every check passed.
bool manageDesignTest(std::string& report);

}  // namespace app
