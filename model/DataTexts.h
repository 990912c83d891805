// The texts that tell the player about their own data: a profile field the ranking server would
// refuse, progress that can't be kept in the documents folder and why, a stored database found
// damaged or short of a part. Twelve languages; another falls back as the interface texts do.
#pragma once
#include <string>
#include <vector>

namespace quindle {

// The text by key ("age_range", "not_kept_full", ...); "" for an unknown key.
std::string dataText(const std::string& key, const std::string& lang);
// Every key, for checks of the table.
std::vector<std::string> dataTextKeys();

}  // namespace quindle
