// The content area: the units every screen is laid out in, chosen once per launch from the
// device, and scaled by one factor to the largest size that fits the screen, centred.
#pragma once
#include <string>

namespace eng {

struct ContentArea {
    int width = 320, height = 512;      // content units
    int screenW = 640, screenH = 1024;  // device pixels
    float scale = 2;                    // device pixels per content unit
    float offsetX = 0, offsetY = 0;     // device pixels of the blank strip left / above

    // Re-fits the same area to a new screen size (window resize).
    void fit(int screenWidth, int screenHeight);
    // The whole screen in content units (the area plus the strips).
    float screenLeft() const { return -offsetX / scale; }
    float screenTop() const { return -offsetY / scale; }
    float screenRight() const { return (screenW - offsetX) / scale; }
    float screenBottom() const { return (screenH - offsetY) / scale; }
};

// The first matching row: "iPad*" 360x480; "iP*" taller than 960 px 320x568; other "iP*"
// 320x480; height/width > 1.72 320x570; anything else 320x512.
ContentArea chooseContentArea(const std::string& model, int screenW, int screenH);

// A window's size in pixels: the largest of the device screen's shape (shapeW x shapeH) that
// fits the desktop's usable area less the window's frame (title bar and borders), at least 1x1.
// Without a usable area (none could be read) the screen's own size.
struct WindowSize {
    int w, h;
};
WindowSize windowSizeFor(int shapeW, int shapeH, int usableW, int usableH, int frameW, int frameH);

// Which file of a picture to prefer at this density: "@4x" from 3 device pixels per content unit,
// "@2x" from 1.5, else the plain file. Returns the suffix ("", "@2x" or "@4x").
const char* densitySuffix(float devicePixelsPerUnit);

}  // namespace eng
