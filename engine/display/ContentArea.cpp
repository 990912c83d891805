#include "engine/display/ContentArea.h"

#include <algorithm>
#include <cstdint>

namespace eng {

void ContentArea::fit(int w, int h) {
    screenW = std::max(w, 1);
    screenH = std::max(h, 1);
    scale = std::min(float(screenW) / width, float(screenH) / height);
    offsetX = (screenW - width * scale) / 2;
    offsetY = (screenH - height * scale) / 2;
}

ContentArea chooseContentArea(const std::string& model, int screenW, int screenH) {
    ContentArea a;
    auto startsWith = [&](const char* p) { return model.rfind(p, 0) == 0; };
    if (startsWith("iPad")) {
        a.width = 360;
        a.height = 480;
    } else if (startsWith("iP") && screenH > 960) {
        a.width = 320;
        a.height = 568;
    } else if (startsWith("iP")) {
        a.width = 320;
        a.height = 480;
    }
    // Compared in integers so that a ratio of exactly 1.72 never lands above by rounding.
    else if (int64_t(screenH) * 100 > int64_t(screenW) * 172) {
        a.width = 320;
        a.height = 570;
    } else {
        a.width = 320;
        a.height = 512;
    }
    a.fit(screenW, screenH);
    return a;
}

WindowSize windowSizeFor(int shapeW, int shapeH, int usableW, int usableH, int frameW, int frameH) {
    if (shapeW <= 0 || shapeH <= 0) return {1, 1};
    if (usableW <= 0 || usableH <= 0) return {shapeW, shapeH};
    const double roomW = std::max(usableW - frameW, 1), roomH = std::max(usableH - frameH, 1);
    const double s = std::min(roomW / shapeW, roomH / shapeH);
    // Rounded down, so the window never overhangs; a hair of rounding error is forgiven first.
    return {std::max(1, int(shapeW * s + 1e-6)), std::max(1, int(shapeH * s + 1e-6))};
}

const char* densitySuffix(float d) {
    if (d >= 3.0f) return "@4x";
    if (d >= 1.5f) return "@2x";
    return "";
}

}  // namespace eng
