// Draws the display tree through SDL's renderer: into a window (GPU where there is one) or, for
// the driver and tests, into an offscreen surface with the software renderer. Owns every texture
// and font, and measures pictures and texts for the display tree (it installs itself as the
// tree's Metrics). Main thread only.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/ContentArea.h"

namespace eng {

class Group;

struct FontSet {
    std::string defaultFile;   // used for any name not in `named`
    std::string fallbackFile;  // glyphs the chosen font lacks (CJK)
    // Tried in order after fallbackFile, for what it lacks too (a player's name in any script).
    std::vector<std::string> moreFallbacks;
    std::map<std::string, std::string> named;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    static std::unique_ptr<Renderer> createWindow(const std::string& title, int w, int h);
    static std::unique_ptr<Renderer> createOffscreen(int w, int h);

    virtual void setFolders(const std::string& resourceDir, const std::string& documentsDir) = 0;
    virtual void setFonts(const FontSet& fonts) = 0;
    // Device pixels per content unit: which resolution of each picture to load.
    virtual void setDensity(float devicePixelsPerUnit) = 0;
    virtual void render(Group& root, const ContentArea& area) = 0;
    virtual void present() = 0;
    // Renders the tree and writes the frame at the screen size to a PNG.
    virtual bool screenshot(Group& root, const ContentArea& area, const std::string& pngPath) = 0;
    virtual void resize(int w, int h) = 0;
    // The actual file a picture resolves to (for tests of the density choice).
    virtual std::string resolvedFile(const std::string& path) = 0;
    // Number of draw submissions in the last render (a batching figure for benchmarks).
    virtual int lastDrawCalls() const = 0;
    // The window's icon (title bar, task switcher) from a PNG file; nothing offscreen. A missing
    // or broken file leaves the desktop's default icon, with a console line.
    virtual void setWindowIcon(const std::string& pngFile) = 0;
    // The window over the whole screen or back as it was; offscreen only the state is kept.
    virtual void setFullScreen(bool on) = 0;
    virtual bool fullScreen() const = 0;
    // The window's native handle for the platform loop (null offscreen).
    virtual void* window() const = 0;
};

}  // namespace eng
