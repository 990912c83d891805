#include "tools/signs/SignLayout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <sstream>

#include "hand/Motion.h"

namespace signlayout {
namespace {

using namespace hand;

// Room the white halo and a margin need at each edge, in millimetres.
constexpr float kMargin = 5;
// How far the hand moves away from its label, at most, as a share of the span.
constexpr float kAway = 0.08f;

// The label as the sign list sets it: font size and rim in units, the capitals' height in ems,
// the picture's side for a letter and for a number, and the tile's rim around the picture.
constexpr float kFontSize = 30, kRim = 1.5f, kCapHeight = 0.73f;
constexpr float kLetterPicture = 50, kNumberPicture = 60, kTileRim = 7.5f;

// Advance widths in ems of the bold face's capitals A to Z; every digit is 0.696.
constexpr float kCapitalWidth[26] = {0.774f, 0.762f, 0.734f, 0.83f,  0.683f, 0.683f, 0.821f, 0.837f, 0.372f,
                                     0.372f, 0.775f, 0.637f, 0.995f, 0.837f, 0.85f,  0.733f, 0.85f,  0.77f,
                                     0.72f,  0.682f, 0.812f, 0.774f, 1.103f, 0.771f, 0.724f, 0.725f};
constexpr float kDigitWidth = 0.696f;

// Which way from the picture's middle the label lies: -1 or 1 across (to the right) and down.
struct Side {
    int x, y;
};
Side sideOf(Corner c) {
    const bool right = c == Corner::TopRight || c == Corner::BottomRight;
    const bool bottom = c == Corner::BottomLeft || c == Corner::BottomRight;
    return {right ? 1 : -1, bottom ? 1 : -1};
}

}  // namespace

const char* const kCornerNames[4] = {"top-left", "top-right", "bottom-left", "bottom-right"};

std::string placementName(const Placement& p) {
    return std::string(kCornerNames[int(p.corner)]) + (p.beside ? " beside" : "");
}

bool parsePlacement(const std::string& name, Placement& out) {
    std::istringstream words(name);
    std::string corner, word;
    words >> corner;
    const auto* it = std::find(std::begin(kCornerNames), std::end(kCornerNames), corner);
    if (it == std::end(kCornerNames)) return false;
    out = {Corner(it - std::begin(kCornerNames)), false};
    while (words >> word) {
        if (word != "beside") return false;
        out.beside = true;
    }
    return true;
}

Framing pictureFraming(const Pose& pose, const Placement& placement, std::string& error) {
    // Centred on the hand as it is drawn (the start of a movement) and the movement's path
    // beside it.
    Skeleton s = skeleton(pose);
    Rigid start = motionAt(pose, 0);
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    auto grow = [&](Vec3 p, float r) {
        lo = {std::min(lo.x, p.x - r), std::min(lo.y, p.y - r), std::min(lo.z, p.z - r)};
        hi = {std::max(hi.x, p.x + r), std::max(hi.y, p.y + r), std::max(hi.z, p.z + r)};
    };
    for (const auto& chain : s.bones)
        for (const Capsule& c : chain) grow(start * c.a, c.ra), grow(start * c.b, c.rb);
    for (const Capsule& c : s.palm) grow(start * c.a, c.ra), grow(start * c.b, c.rb);
    for (Vec3 p : motionTrail(pose).points) grow(p, 8);
    Framing f;
    f.centre = (lo + hi) * 0.5f;
    f.span = kSpan;
    const float need = std::max(hi.x - lo.x, hi.y - lo.y) + 2 * kMargin;
    error = need > kSpan ? "needs " + std::to_string(int(std::ceil(need))) + " mm across" : "";
    // Then a little away from the label, where there is room.
    const float roomX = std::max(0.0f, kSpan - 2 * kMargin - (hi.x - lo.x));
    const float roomY = std::max(0.0f, kSpan - 2 * kMargin - (hi.y - lo.y));
    const Side side = sideOf(placement.corner);
    const float away = kAway * kSpan;
    f.centre.x += float(side.x) * std::min(roomX / 2, away);
    // A label beside the picture needs less room over it: the hand moves across only, and keeps
    // its height, which the tall open hands have little of.
    if (!placement.beside) f.centre.y -= float(side.y) * std::min(roomY / 2, away);
    return f;
}

LabelBox labelBox(const std::string& sign, const Placement& placement) {
    const bool number = !sign.empty() && std::isdigit(static_cast<unsigned char>(sign[0]));
    float ems = 0;
    for (char c : sign)
        ems += std::isdigit(static_cast<unsigned char>(c)) ? kDigitWidth
                                                           : kCapitalWidth[std::clamp(std::toupper(c) - 'A', 0, 25)];
    const float picture = number ? kNumberPicture : kLetterPicture;
    const float w = (ems * kFontSize + 2 * kRim) / picture, h = (kCapHeight * kFontSize + 2 * kRim) / picture;
    const Side side = sideOf(placement.corner);
    const float out = placement.beside ? kTileRim / picture : 0;
    LabelBox b;
    b.x0 = side.x > 0 ? 1 - w + out : -out, b.x1 = b.x0 + w;
    b.y0 = side.y > 0 ? 1 - h + out : -out, b.y1 = b.y0 + h;
    b.x0 = std::max(b.x0, 0.0f), b.x1 = std::min(b.x1, 1.0f), b.y0 = std::max(b.y0, 0.0f), b.y1 = std::min(b.y1, 1.0f);
    return b;
}

}  // namespace signlayout
