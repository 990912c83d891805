// Where an app's folders are on a desktop: the per-user folders of the XDG base directories, the
// resource folder found beside the running program, and the move of an older per-user folder.
#pragma once
#include <string>
#include <vector>

namespace eng {

enum class UserFolder { Data, Config, State };

// $XDG_DATA_HOME, $XDG_CONFIG_HOME or $XDG_STATE_HOME when set to an absolute path, otherwise
// ~/.local/share, ~/.config or ~/.local/state; empty when neither that nor $HOME is set.
std::string userFolder(UserFolder kind);

// $XDG_DATA_DIRS (absolute entries only), or /usr/local/share and /usr/share.
std::vector<std::string> systemDataFolders();

// The folder of the running program, without a trailing slash; empty when unknown.
std::string programFolder();

// The resource folder of the app `name`: `besideProgram` (a path relative to the program's folder,
// as installed: ../share/NAME; the build folder mirrors it), then NAME in each system data folder.
// A candidate counts only when it holds the file `marker`. Returns "" when none does; `looked`
// receives every candidate in the order tried.
std::string findResourceFolder(const std::string& programDir, const std::string& besideProgram, const std::string& name,
                               const std::string& marker, std::vector<std::string>* looked = nullptr);

// Moves everything in `from` into `to` (created when missing) and removes `from` when it is left
// empty. An entry whose name `to` already holds stays in `from`, untouched, with a console line:
// nothing is overwritten and nothing is lost. Does nothing when `from` is missing or is `to`.
void adoptFolder(const std::string& from, const std::string& to);

}  // namespace eng
