// What SDL knows of the desktop for system/System.cpp: the user's preferred locale.
#pragma once
#include <string>

namespace eng {

// The first preferred locale as "zh_TW" (or "fr"); empty when SDL knows none.
std::string sdlPreferredLocale();

}  // namespace eng
