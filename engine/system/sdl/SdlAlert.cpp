// The platform alert on the desktop: SDL's message box over the app's window. It blocks until a
// button is pressed, as a native alert does for its caller on the desktop.
#include <SDL.h>

#include <vector>

#include "engine/core/Console.h"
#include "engine/system/NativeAlert.h"

namespace eng {

namespace {

class SdlAlert final : public NativeAlert {
public:
    void show(const std::string& title, const std::string& message, const std::vector<std::string>& buttons) override {
        std::vector<std::string> labels = buttons.empty() ? std::vector<std::string>{"OK"} : buttons;
        std::vector<SDL_MessageBoxButtonData> data;
        for (size_t i = 0; i < labels.size(); ++i) {
            SDL_MessageBoxButtonData b{};
            if (i == 0) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if (i + 1 == labels.size()) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            b.buttonid = int(i);
            b.text = labels[i].c_str();
            data.push_back(b);
        }
        SDL_Window* window = SDL_GetKeyboardFocus();
        if (!window) window = SDL_GetMouseFocus();
        SDL_MessageBoxData box{};
        box.flags = SDL_MESSAGEBOX_INFORMATION;
        box.window = window;
        box.title = title.c_str();
        box.message = message.c_str();
        box.numbuttons = int(data.size());
        box.buttons = data.data();
        int pressed = -1;
        if (SDL_ShowMessageBox(&box, &pressed) != 0)
            consoleLine("Alert: " + title + ": " + message + " (no dialog: " + SDL_GetError() + ")");
    }
};

}  // namespace

std::unique_ptr<NativeAlert> makeSdlAlert() { return std::make_unique<SdlAlert>(); }

}  // namespace eng
