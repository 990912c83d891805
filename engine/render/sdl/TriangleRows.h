// SDL's software triangles, as found by comparing its output pixel for pixel: corners cut to whole
// pixels (towards zero) and kept at half-pixel precision, each pixel tested at its centre against
// the three edges (a pixel exactly on an edge belongs to the triangle left of or above it). The
// quad filler and the fan fill both take their pixels from here, so both cover exactly SDL's.
#pragma once
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace eng {

struct HalfPixels {
    int64_t x = 0, y = 0;
};

// Corners this far out keep the edge weights (times texel coordinates) within 64 bits.
constexpr float kFarthestCorner = 1 << 20;

// `p` cut as SDL cuts a corner; false for one out of reach or not a number.
inline bool cutCorner(SDL_FPoint p, HalfPixels& out) {
    if (!(std::fabs(p.x) < kFarthestCorner && std::fabs(p.y) < kFarthestCorner)) return false;
    out = {int64_t(int(p.x)) * 2, int64_t(int(p.y)) * 2};
    return true;
}

// a / b rounded down, b > 0.
inline int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

class TriangleRows {
public:
    TriangleRows(HalfPixels c0, HalfPixels c1, HalfPixels c2) {
        const HalfPixels c[3] = {c0, c1, c2};
        whole_ = cross(c0, c1, c2.x, c2.y);
        if (whole_ == 0) return;
        sign_ = whole_ < 0 ? -1 : 1;
        whole_ *= sign_;
        for (int k = 0; k < 3; ++k) {
            // Edge k lies opposite corner k, from a to b; its weight grows by stepX per pixel across.
            const HalfPixels a = c[(k + 1) % 3], b = c[(k + 2) % 3];
            // Taken the way round that makes the weights positive: a top edge (level, going left)
            // or a left one (going up) keeps the pixels exactly on it.
            const HalfPixels p = sign_ > 0 ? a : b, q = sign_ > 0 ? b : a;
            const bool topLeft = (p.y == q.y && q.x < p.x) || q.y < p.y;
            edges_[k] = {a, b, -(b.y - a.y) * 2 * sign_, topLeft ? 0 : 1};
        }
        int64_t minX = c0.x, maxX = c0.x, minY = c0.y, maxY = c0.y;
        for (const HalfPixels& p : c) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
        left_ = floorDiv(minX, 2) - 1, right_ = floorDiv(maxX, 2) + 1;
        top_ = floorDiv(minY, 2) - 1, bottom_ = floorDiv(maxY, 2) + 1;
    }

    // False for a triangle without area: it covers no pixel.
    bool covers() const { return whole_ != 0; }
    // The sum of the three corners' weights at any pixel (twice the area, in half pixels).
    int64_t whole() const { return whole_; }
    // How much corner k's weight grows from one pixel to the next across a row.
    int64_t stepX(int k) const { return edges_[k].stepX; }
    // The columns and rows whose pixel centres can lie inside.
    int64_t left() const { return left_; }
    int64_t right() const { return right_; }
    int64_t top() const { return top_; }
    int64_t bottom() const { return bottom_; }

    struct Span {
        int64_t first = 1, last = 0;  // none when first > last
        int64_t weight[3] = {};       // each corner's weight at the first pixel
    };
    // Row y's pixels among columns from..to.
    Span row(int64_t y, int64_t from, int64_t to) const {
        Span s;
        const int64_t px = 2 * from + 1, py = 2 * y + 1;
        int64_t first = 0, last = to - from, w[3];
        for (int k = 0; k < 3; ++k) {
            const Edge& e = edges_[k];
            w[k] = cross(e.a, e.b, px, py) * sign_;
            // w + i stepX >= least for the pixels i across from `from` that it keeps.
            const int64_t need = e.least - w[k], step = e.stepX;
            if (step > 0) first = std::max(first, -floorDiv(-need, step));
            else if (step < 0)
                last = std::min(last, floorDiv(-need, -step));
            else if (need > 0)
                return s;
        }
        if (first > last) return s;
        s.first = from + first, s.last = from + last;
        for (int k = 0; k < 3; ++k) s.weight[k] = w[k] + first * edges_[k].stepX;
        return s;
    }

private:
    // Positive on one side of the edge a-b.
    static int64_t cross(HalfPixels a, HalfPixels b, int64_t px, int64_t py) {
        return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
    }

    struct Edge {
        HalfPixels a, b;
        int64_t stepX = 0, least = 0;
    } edges_[3];
    int64_t sign_ = 1, whole_ = 0, left_ = 0, right_ = -1, top_ = 0, bottom_ = -1;
};

}  // namespace eng
