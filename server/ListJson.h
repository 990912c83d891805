// The body of the ranking list: the rows as the app reads them, best first.
#pragma once

#include <string>
#include <vector>

#include "server/Countries.h"
#include "server/Store.h"

namespace quindle::server {

// A JSON array of row objects (country and its name when the code is one
// we name, playername, gender and age when given, total_score); never an id.
std::string listBody(const std::vector<ListRow>& rows, const Countries& countries);

}  // namespace quindle::server
