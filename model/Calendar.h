// Dates on the player's own calendar (the device's time zone): the history keeps each answer's
// day, and the progress chart counts by it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace quindle {

// "2024-05-10": the local date at a time given in ms since 1970 (UTC).
std::string localDay(int64_t epochMs);
// The `count` local dates ending with the one of `epochMs`, oldest first.
std::vector<std::string> daysEndingAt(int64_t epochMs, int count);
// The local time "YYYY-MM-DDTHH:MM" names, or noon of the date "YYYY-MM-DD", in ms since 1970;
// -1 for any other text.
int64_t parseLocalTime(const std::string& text);

}  // namespace quindle
