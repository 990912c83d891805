// Telling the player about their stored data, on the main thread: once a run that their progress
// can't be kept in the documents folder, and why (the folder or the file read-only, the disk
// full); and a database found damaged or short of a part. The message box says it; the console
// has the details.
#pragma once
#include <optional>
#include <string>

namespace quindle {

enum class Unwritable { ReadOnly, Full, Other };

// Why the documents folder can't take a write of `file` (its folder's file, existing or not) now;
// nothing when it can. Writes and removes a small probe file beside it.
std::optional<Unwritable> whyUnwritable(const std::string& file);

// After a write of `file` failed: tells the player, the first time in a run, that their progress
// can't be kept, and why.
void progressNotKept(const std::string& file);
// The same, told only when the folder can't take a write now (a look before anything is lost).
void checkProgressKept(const std::string& file);

// Opens the message box with the data text of `key` in the player's language.
void tellPlayer(const std::string& key);

}  // namespace quindle
