// The drawable leaves of the display tree: pictures, texts, rectangles, a particle layer and
// canvases the app paints itself.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/display/Object.h"

namespace eng {

class ParticleSystem;

enum class ImageSource { Resources, Documents };

// Sizes the drawables need before anything is drawn; installed once by the renderer.
// Without one, pictures and texts measure 0 x 0 (pure logic tests).
class Metrics {
public:
    virtual ~Metrics() = default;
    // The picture's own size in content units; false when no file of it exists.
    virtual bool imageSize(const std::string& path, ImageSource source, float& w, float& h) = 0;
    virtual void textSize(const std::string& font, float size, const std::string& text, float& w, float& h) = 0;
    // Drops what is cached of a documents file (it was rewritten).
    virtual void forget(const std::string& path, ImageSource source) {}
};
void setMetrics(Metrics* metrics);
Metrics* metrics();

class Image final : public Object {
public:
    // Drawn at (w, h); w or h <= 0 means the picture's own size.
    Image(std::string path, float w = 0, float h = 0, ImageSource source = ImageSource::Resources);
    Kind kind() const override { return Kind::Image; }
    float width() const override { return w_; }
    float height() const override { return h_; }
    void setSize(float w, float h) {
        w_ = w;
        h_ = h;
    }
    const std::string& path() const { return path_; }
    ImageSource source() const { return source_; }
    bool found() const { return found_; }

private:
    std::string path_;
    ImageSource source_;
    float w_ = 0, h_ = 0;
    bool found_ = false;
};

class Text final : public Object {
public:
    Text(std::string text, std::string font, float size, Color color = {});
    Kind kind() const override { return Kind::Text; }
    float width() const override { return w_; }
    float height() const override { return h_; }
    const std::string& text() const { return text_; }
    void setText(const std::string& t);
    const std::string& font() const { return font_; }
    float size() const { return size_; }
    Color color;
    // A rim of this width (content units) and colour drawn around the letters, so a light text
    // stays readable over a busy picture. 0: none.
    float outlineWidth = 0;
    Color outline{0, 0, 0, 1};

private:
    void measure();
    std::string text_, font_;
    float size_;
    float w_ = 0, h_ = 0;
};

class Rect final : public Object {
public:
    Rect(float w, float h, Color fill = {});
    Kind kind() const override { return Kind::Rect; }
    float width() const override { return w_; }
    float height() const override { return h_; }
    void setSize(float w, float h) {
        w_ = w;
        h_ = h;
    }
    Color fill;
    Color stroke{0, 0, 0, 0};
    float strokeWidth = 0;
    float cornerRadius = 0;  // rounded corners; half the size makes a circle

private:
    float w_, h_;
};

// Draws every particle of a system (not owned) at this point of the tree.
class ParticleLayer final : public Object {
public:
    explicit ParticleLayer(const ParticleSystem* system) : system_(system) {}
    Kind kind() const override { return Kind::Particles; }
    bool hit(float, float) const override { return false; }
    const ParticleSystem* system() const { return system_; }

private:
    const ParticleSystem* system_;
};

// A picture the app paints itself: RGBA pixels (straight alpha, rows from the top) shown at
// (w, h) content units. The renderer uploads them only after they change. A painter, if given,
// is asked for fresh pixels just before the canvas is drawn, at the pixel size it is drawn at,
// whenever it was invalidated or that size changed: a canvas nobody looks at costs nothing.
class Canvas final : public Object {
public:
    using Painter = std::function<void(Canvas&, int pixelWidth, int pixelHeight)>;
    Canvas(float w, float h) : w_(w), h_(h) {}
    Kind kind() const override { return Kind::Canvas; }
    float width() const override { return w_; }
    float height() const override { return h_; }
    void setSize(float w, float h) {
        w_ = w;
        h_ = h;
    }

    // What the canvas shows, in the app's words, for the driver.
    std::string subject;
    // Its painter draws a mirror image (a sign as a left hand makes it): the driver tells it as
    // it tells an object mirrored by a negative scale.
    bool mirrored = false;

    int pixelWidth() const { return pw_; }
    int pixelHeight() const { return ph_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // Replaces the pixels: pixelWidth * pixelHeight * 4 bytes.
    void setPixels(int pixelWidth, int pixelHeight, std::vector<uint8_t> rgba);
    // Grows with every change of the pixels.
    uint64_t version() const { return version_; }

    void setPainter(Painter p) {
        painter_ = std::move(p);
        stale_ = true;
    }
    // The painter paints again before the next drawing.
    void invalidate() { stale_ = true; }
    // For the renderer, before drawing at this pixel size.
    void prepare(int pixelWidth, int pixelHeight);

private:
    float w_, h_;
    int pw_ = 0, ph_ = 0;
    std::vector<uint8_t> pixels_;
    uint64_t version_ = 0;
    Painter painter_;
    bool stale_ = false;
    int paintedW_ = 0, paintedH_ = 0;
};

}  // namespace eng
