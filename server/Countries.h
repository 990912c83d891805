// Country names by ISO 3166-1 alpha-2 code, read once at start from Debian's
// iso-codes data.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quindle::server {

inline constexpr const char* kDefaultIsoCodesPath = "/usr/share/iso-codes/json/iso_3166-1.json";

class Countries {
 public:
  // Throws std::runtime_error naming the file when it is missing or not of
  // the expected shape.
  static Countries load(const std::string& path);

  // Code in upper case; the common name where the data has one ("Taiwan",
  // "South Korea"), else the formal name.
  std::optional<std::string> name(std::string_view code) const;
  size_t size() const { return names_.size(); }

 private:
  std::unordered_map<std::string, std::string> names_;
};

}  // namespace quindle::server
