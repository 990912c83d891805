// The window's input on SDL: the mouse (as a finger) and the fingers become touches in content
// units, typed text goes to the GUI kit's field and the app's keys to the engine, a resize re-fits
// the content area.
// Main thread only, between frames.
#pragma once

struct SDL_Keysym;

namespace eng {

class Engine;
class Renderer;
enum class TouchPhase;

class SdlInput {
public:
    SdlInput(Engine& engine, Renderer& renderer);
    // Hands every pending event to the engine. False once the window has been closed or the app
    // has asked to end.
    bool pump();
    // SDL's text input (the on-screen keyboard, the input method) is on while a field is edited.
    void followTextField();

private:
    void toContent(float wx, float wy, float& cx, float& cy) const;
    void touch(TouchPhase phase, float wx, float wy);
    void typeKey(const SDL_Keysym& key);

    Engine& engine_;
    Renderer& renderer_;
    bool mouseDown_ = false, textOn_ = false;
};

}  // namespace eng
