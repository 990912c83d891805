// The ranking list's JSON.
#include "server/ListJson.h"

#include <nlohmann/json.hpp>

namespace quindle::server {

// Turns the rows into compact JSON in the order given, without sorting them; ordered_json keeps
// keys as inserted, and no rows give "[]".
std::string listBody(const std::vector<ListRow>& rows, const Countries& countries) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& r : rows) {
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    if (r.country) {
      if (auto name = countries.name(*r.country)) {
        row["country"] = *r.country;
        row["country_name"] = *name;
      }
    }
    row["playername"] = r.name;
    if (r.gender) row["gender"] = *r.gender;
    if (r.age) row["age"] = *r.age;
    row["total_score"] = r.score;
    out.push_back(std::move(row));
  }
  // Invalid UTF-8 becomes U+FFFD; the default strict handler would throw, losing the whole list
  // over one bad name.
  return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quindle::server
