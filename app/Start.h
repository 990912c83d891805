// Start-up: runs once per launch, fills the app's model and opens the main menu.
#pragma once
#include <string>

namespace eng {
class Engine;
struct ContentArea;
struct SystemInfo;
}  // namespace eng

namespace quindle {

void start(eng::Engine& engine);

// The interface language for this device: Android (and the desktop, on its system locale) from
// the locale, iOS from the interface language, "en" in the simulator; regional Chinese codes of
// Hong Kong folded into their script. "en" when the platform reports nothing.
std::string chooseLanguage(const eng::SystemInfo& system);

// A screen whose full width or height (content area and strips) reaches 1024 device pixels.
bool isTabletScreen(const eng::ContentArea& area);

}  // namespace quindle
