// The interface texts, looked up by key and language code. A language without the text falls
// back to the code without its region, then to English; so does an empty text.
#pragma once
#include <string>

namespace quindle {

std::string translations(const std::string& key, const std::string& lang);

}  // namespace quindle
