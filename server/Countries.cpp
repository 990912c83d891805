// Reads iso_3166-1.json: {"3166-1": [{"alpha_2": "TW", "name": ..., "common_name": ...}, ...]}.
#include "server/Countries.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace quindle::server {

// Fills the map in one pass over the list, which name() then searches; a bad entry is skipped, but
// a file that yields no name at all throws.
Countries Countries::load(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read country names from " + path);
  // With exceptions turned off by the false, bad JSON comes back as a discarded value, which the
  // next check catches.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("3166-1") || !doc["3166-1"].is_array())
    throw std::runtime_error(path + " is not an ISO 3166-1 country list");
  Countries c;
  for (const auto& entry : doc["3166-1"]) {
    if (!entry.is_object()) continue;
    auto code = entry.find("alpha_2");
    if (code == entry.end() || !code->is_string() || code->get<std::string>().size() != 2) continue;
    auto common = entry.find("common_name");
    auto formal = entry.find("name");
    // A repeated code keeps its last name; an entry with neither name as a string adds nothing.
    if (common != entry.end() && common->is_string()) c.names_[code->get<std::string>()] = common->get<std::string>();
    else if (formal != entry.end() && formal->is_string())
      c.names_[code->get<std::string>()] = formal->get<std::string>();
  }
  if (c.names_.empty()) throw std::runtime_error(path + " names no country");
  return c;
}

std::optional<std::string> Countries::name(std::string_view code) const {
  // The map's find takes a std::string, so the view is copied first.
  auto it = names_.find(std::string(code));
  if (it == names_.end()) return std::nullopt;
  return it->second;
}

}  // namespace quindle::server
