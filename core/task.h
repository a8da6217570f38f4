// The deferred call of the UI thread and the way to post one there, apart
// from the REST client that also hands its replies over that way.
#pragma once

#include <functional>

namespace app {

// A deferred call without arguments.
using Task = std::function<void()>;

}  // namespace app

namespace net {

// Runs the task later on the UI thread; callable from any thread. A task that
// cannot be posted is destroyed without running.
void postToUi(app::Task task);

}  // namespace net
