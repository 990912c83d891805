// The countries' names in the interface languages, read once from the resources'
// country/names.txt: what the ranking board shows under a player's name.
#pragma once
#include <optional>
#include <string>

namespace quindle {

// The name of the country with this ISO 3166-1 alpha-2 code ("DE", either case) in `lang` (falling
// back as the interface texts do); nothing for a code the file lacks, or without the file.
std::optional<std::string> countryName(const std::string& code, const std::string& lang);

}  // namespace quindle
