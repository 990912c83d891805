// File helpers shared by the screens, and the one display helper every screen uses when it is
// left. All run to completion on the main thread.
#pragma once
#include <optional>
#include <string>

namespace eng {
class Group;
}

namespace quindle {

enum class Folder { Resources, Documents };

// Copies the named seed from the resources into the documents folder unless it is there already.
void setup_FILE(const std::string& name);
// The whole file, or nothing when it can't be opened.
std::optional<std::string> jsonFile(const std::string& name, Folder folder);
// Writes myapp().gamelevel whole, as one JSON array, through a temporary file renamed over it.
void save_level_data(const std::string& name, Folder folder);
// Whether the documents folder holds the named file.
bool check_file_exist(const std::string& name);
// Removes every child of the group (last to first, until none is left); nothing for nullptr.
void CleanGroup(eng::Group* group);

// The full path of a name in a folder.
std::string pathIn(Folder folder, const std::string& name);

}  // namespace quindle
