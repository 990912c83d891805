#include "engine/display/Shapes.h"

namespace eng {

static Metrics* gMetrics = nullptr;

void setMetrics(Metrics* m) { gMetrics = m; }
Metrics* metrics() { return gMetrics; }

Image::Image(std::string path, float w, float h, ImageSource source) : path_(std::move(path)), source_(source) {
    float ow = 0, oh = 0;
    if (gMetrics) found_ = gMetrics->imageSize(path_, source_, ow, oh);
    w_ = w > 0 ? w : ow;
    h_ = h > 0 ? h : oh;
}

Text::Text(std::string text, std::string font, float size, Color c)
    : color(c), text_(std::move(text)), font_(std::move(font)), size_(size) {
    measure();
}

void Text::setText(const std::string& t) {
    if (t == text_) return;
    text_ = t;
    measure();
}

void Text::measure() {
    w_ = h_ = 0;
    if (gMetrics && !text_.empty()) gMetrics->textSize(font_, size_, text_, w_, h_);
    if (gMetrics && text_.empty()) {
        // An empty text keeps its line height, so it lines up with a later text.
        float w;
        gMetrics->textSize(font_, size_, " ", w, h_);
    }
}

Rect::Rect(float w, float h, Color f) : fill(f), w_(w), h_(h) {}

void Canvas::setPixels(int pixelWidth, int pixelHeight, std::vector<uint8_t> rgba) {
    if (rgba.size() != size_t(pixelWidth) * size_t(pixelHeight) * 4) return;
    pw_ = pixelWidth;
    ph_ = pixelHeight;
    pixels_ = std::move(rgba);
    ++version_;
}

void Canvas::prepare(int pixelWidth, int pixelHeight) {
    if (!painter_ || (!stale_ && pixelWidth == paintedW_ && pixelHeight == paintedH_)) return;
    stale_ = false;
    paintedW_ = pixelWidth;
    paintedH_ = pixelHeight;
    painter_(*this, pixelWidth, pixelHeight);
}

}  // namespace eng
