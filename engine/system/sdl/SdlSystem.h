// What SDL knows of the desktop for system/System.cpp: the user's preferred locale and the
// per-user data folder.
#pragma once
#include <optional>
#include <string>

namespace eng {

// The first preferred locale as "zh_TW" (or "fr"); empty when SDL knows none.
std::string sdlPreferredLocale();

// The per-user folder of the app's files, without a trailing "/"; nothing (with `error` set) when
// SDL can't name or create one.
std::optional<std::string> sdlUserFolder(std::string& error);

}  // namespace eng
