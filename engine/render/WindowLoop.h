// The windowed app's frame loop: the window's input (input/sdl/SdlInput.h) is handed to the
// engine, then a frame runs and is drawn, at the chosen rate until the window closes.
#pragma once

namespace eng {

class Engine;
class Renderer;

int runWindow(Engine& engine, Renderer& renderer, int fps);

}  // namespace eng
