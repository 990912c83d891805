// The app's level table (assets/levels.json) built into the server, so the
// server and the app it ranks agree on the levels there are.
#pragma once

namespace quindle::server {

extern const char* const kLevelTable;

}  // namespace quindle::server
