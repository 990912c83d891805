// File helpers shared by the screens, and the one display helper every screen uses when it is
// left. All run to completion on the main thread.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace eng {
class Group;
class Text;
}  // namespace eng

namespace quindle {

enum class Folder { Resources, Documents };

// The two folders; start-up sets them from the system (tests may point them elsewhere).
void setFolders(const std::string& resources, const std::string& documents);

// Copies the named seed from the resources into the documents folder unless it is there already.
// False (with a console line) when the seed is missing or the copy could not be written.
bool setup_FILE(const std::string& name);
// The whole file, or nothing when it can't be opened.
std::optional<std::string> jsonFile(const std::string& name, Folder folder);
// Writes appModel().levels whole, as one JSON array, through a temporary file renamed over it. When
// it can't, the player is told (once a run) and appModel().levelsUnsaved set.
void save_level_data(const std::string& name, Folder folder);
// Whether the documents folder holds the named file.
bool check_file_exist(const std::string& name);
// Removes every child of the group (last to first, until none is left); nothing for nullptr.
void CleanGroup(eng::Group* group);
// Shrinks the text (never grows it) so it draws at most `maxWidth` wide: a label in a long
// language still fits its place.
void fitWidth(eng::Text* text, float maxWidth);

// The full path of a name in a folder.
std::string pathIn(Folder folder, const std::string& name);

// What a data file in the documents folder must hold for the screens to rely on it.
enum class Shape { Object, LevelList, RankingList };
bool hasShape(const nlohmann::json& value, Shape shape);

// Seeds, reads and decodes a data file of the documents folder. A file that does not parse or
// has the wrong shape is renamed aside with a ".corrupt" suffix, reported on the console and
// replaced from its seed; when even that fails, an empty value of the shape comes back.
nlohmann::json loadDataFile(const std::string& name, Shape shape);

// Renames a documents file aside as name.corrupt (name.corrupt.2, ... when taken), so nothing of
// the user's is lost. Returns the new name, or nothing when the rename failed.
std::optional<std::string> keepAside(const std::string& name);

// Keeps the last ranking list the server sent as "ranking_data.json" (whole, through a temporary
// file) dated `receivedMs` (ms since 1970, UTC) as the file's time, so that a board without a
// server shows it and says when it came. False, with a console line, when it can't be written.
bool keepRankingList(const nlohmann::json& list, int64_t receivedMs);
// When the kept ranking list came: the time of "ranking_data.json", or nothing without the file.
std::optional<int64_t> rankingListTime();

}  // namespace quindle
