// The drawable leaves of the display tree: pictures, texts, rectangles and a particle layer.
#pragma once
#include <string>

#include "display/Object.h"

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

}  // namespace eng
