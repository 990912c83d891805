// The windowed app's frame loop: SDL events become touches (the mouse acts as a finger), text
// input goes to the GUI kit's field, resizing re-fits the content area; a frame runs and is drawn
// at the chosen rate until the window closes.
#pragma once

namespace eng {

class Engine;
class Renderer;

int runWindow(Engine& engine, Renderer& renderer, int fps);

}  // namespace eng
