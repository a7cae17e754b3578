#pragma once
// The start-up chain's globals: task-option slices, look-back limits, the suite's user
// lists from the master file.

namespace app {

struct StartupGlobals {
};

}  // namespace app
