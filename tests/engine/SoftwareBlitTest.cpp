// The software renderer's own picture drawing against SDL's: quads at random turns, scales and
// fractions of a pixel, partly off the surface or cut by a clip, tinted and faded, in each blend,
// must give SDL_RenderGeometry's pixels exactly; the plain blit stays within SDL's blit rounding,
// and the blended fill gives SDL's blended rectangles exactly, and a filled outline the pixels of
// SDL's fan of triangles over it.
#include "engine/render/sdl/SoftwareBlit.h"
#include "engine/render/sdl/SoftwareFill.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int kW = 160, kH = 120;

struct Rng {
    uint32_t s = 2463534242u;
    uint32_t next() {
        s ^= s << 13, s ^= s >> 17, s ^= s << 5;
        return s;
    }
    float in(float lo, float hi) { return lo + (hi - lo) * float(next() % 10000) / 10000.0f; }
};

struct Surface {
    SDL_Surface* s;
    Surface(int w, int h) : s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888)) {}
    ~Surface() { SDL_FreeSurface(s); }
    uint32_t* px() const { return static_cast<uint32_t*>(s->pixels); }
    size_t count() const { return size_t(s->w) * size_t(s->h); }
};

// Detail everywhere and every kind of alpha: clear, opaque and in between.
void fillPicture(Surface& p, Rng& rng) {
    for (size_t i = 0; i < p.count(); ++i) {
        const uint32_t c = rng.next();
        const uint32_t a = i % 5 == 0 ? 0 : i % 5 == 1 ? 255 : c >> 24;
        p.px()[i] = a << 24 | (c & 0xFFFFFF);
    }
}

int worstChannel(const Surface& a, const Surface& b) {
    int worst = 0;
    for (size_t i = 0; i < a.count(); ++i)
        for (int shift = 0; shift < 32; shift += 8)
            worst = std::max(worst, std::abs(int((a.px()[i] >> shift) & 255) - int((b.px()[i] >> shift) & 255)));
    return worst;
}

class SoftwareBlit : public ::testing::Test {
protected:
    void SetUp() override {
        fillPicture(picture, rng);
        for (size_t i = 0; i < background.size(); ++i) background[i] = rng.next();
        renderer = SDL_CreateSoftwareRenderer(theirs.s);
        texture = SDL_CreateTextureFromSurface(renderer, picture.s);
    }
    void TearDown() override {
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
    }
    void reset() {
        std::memcpy(theirs.px(), background.data(), background.size() * 4);
        std::memcpy(ours.px(), background.data(), background.size() * 4);
    }
    static SDL_BlendMode sdlBlend(eng::PixelBlend b) {
        return b == eng::PixelBlend::None       ? SDL_BLENDMODE_NONE
               : b == eng::PixelBlend::Additive ? SDL_BLENDMODE_ADD
                                                : SDL_BLENDMODE_BLEND;
    }

    Rng rng;
    Surface picture{37, 23}, theirs{kW, kH}, ours{kW, kH};
    std::vector<uint32_t> background = std::vector<uint32_t>(size_t(kW) * kH);
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
};

TEST_F(SoftwareBlit, QuadsMatchSdlTrianglesPixelForPixel) {
    const eng::PixelBlend blends[] = {eng::PixelBlend::Normal, eng::PixelBlend::Additive, eng::PixelBlend::None};
    const SDL_Rect clips[] = {{0, 0, kW, kH}, {23, 17, 90, 70}};
    int drawn = 0;
    for (int trial = 0; trial < 240; ++trial) {
        const eng::PixelBlend blend = blends[trial % 3];
        const SDL_Rect& clip = clips[trial / 3 % 2];
        SDL_Color c{255, 255, 255, 255};
        if (trial % 4 == 1) c.a = Uint8(rng.next());
        if (trial % 4 == 2) c = {Uint8(rng.next()), Uint8(rng.next()), Uint8(rng.next()), Uint8(rng.next())};
        // Centres from beyond the left and top edges to beyond the right and bottom ones.
        const float cx = rng.in(-20, kW + 20), cy = rng.in(-20, kH + 20), turn = rng.in(0, 2 * float(M_PI));
        const float hw = 37 * rng.in(0.3f, 3) / 2, hh = 23 * rng.in(0.3f, 3) / 2, shear = rng.in(-0.3f, 0.3f);
        const float xs[4] = {-hw, hw, hw, -hw}, ys[4] = {-hh, -hh, hh, hh}, us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
        SDL_Vertex v[4];
        SDL_FPoint corners[4];
        for (int i = 0; i < 4; ++i) {
            const float x = xs[i] + shear * ys[i], y = ys[i];
            corners[i] = {cx + std::cos(turn) * x - std::sin(turn) * y, cy + std::sin(turn) * x + std::cos(turn) * y};
            v[i] = {corners[i], c, {us[i], vs[i]}};
        }
        reset();
        SDL_SetTextureBlendMode(texture, sdlBlend(blend));
        SDL_RenderSetClipRect(renderer, &clip);
        static const int idx[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_EQ(SDL_RenderGeometry(renderer, texture, v, 4, idx, 6), 0);
        SDL_RenderFlush(renderer);
        ASSERT_TRUE(eng::drawQuad(ours.s, clip, picture.s, corners, c, blend));
        SCOPED_TRACE("trial " + std::to_string(trial));
        ASSERT_EQ(worstChannel(ours, theirs), 0);
        drawn += std::memcmp(ours.px(), background.data(), background.size() * 4) != 0;
    }
    EXPECT_GT(drawn, 150);  // most quads land inside the clip
}

TEST_F(SoftwareBlit, LevelQuadsAndOtherFormatsAreLeftToSdl) {
    const SDL_Rect clip{0, 0, kW, kH};
    const SDL_FPoint level[4] = {{10.5f, 10.2f}, {40.5f, 10.2f}, {40.5f, 30.7f}, {10.5f, 30.7f}};
    const SDL_FPoint upright[4] = {{40.5f, 10.2f}, {40.5f, 40.2f}, {10.5f, 40.2f}, {10.5f, 10.2f}};
    const SDL_FPoint far[4] = {{1e9f, 10}, {1e9f + 40, 12}, {1e9f + 38, 50}, {1e9f - 2, 48}};
    const SDL_FPoint turned[4] = {{10, 10}, {40, 12}, {38, 50}, {8, 48}};
    const SDL_Color white{255, 255, 255, 255};
    reset();
    EXPECT_FALSE(eng::drawQuad(ours.s, clip, picture.s, level, white, eng::PixelBlend::Normal));
    EXPECT_FALSE(eng::drawQuad(ours.s, clip, picture.s, upright, white, eng::PixelBlend::Normal));
    EXPECT_FALSE(eng::drawQuad(ours.s, clip, picture.s, far, white, eng::PixelBlend::Normal));
    SDL_Surface* rgb565 = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 16, SDL_PIXELFORMAT_RGB565);
    EXPECT_FALSE(eng::drawQuad(rgb565, clip, picture.s, turned, white, eng::PixelBlend::Normal));
    EXPECT_FALSE(eng::blitPicture(rgb565, clip, picture.s, 3, 4, white, eng::PixelBlend::Normal));
    SDL_FreeSurface(rgb565);
    EXPECT_EQ(std::memcmp(ours.px(), background.data(), background.size() * 4), 0);
}

TEST_F(SoftwareBlit, PlainBlitsMatchSdlCopies) {
    const struct {
        int x, y;
        SDL_Color c;
        eng::PixelBlend blend;
    } cases[] = {
        {5, 7, {255, 255, 255, 255}, eng::PixelBlend::Normal},
        {-9, -4, {255, 255, 255, 128}, eng::PixelBlend::Normal},
        {140, 110, {200, 40, 90, 255}, eng::PixelBlend::Normal},
        {60, 50, {90, 200, 255, 77}, eng::PixelBlend::Additive},
        {20, 30, {255, 255, 255, 255}, eng::PixelBlend::None},
        {30, 20, {255, 255, 255, 255}, eng::PixelBlend::Additive},
    };
    const SDL_Rect clip{10, 5, 140, 100};
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.y));
        reset();
        SDL_SetTextureBlendMode(texture, sdlBlend(k.blend));
        SDL_SetTextureColorMod(texture, k.c.r, k.c.g, k.c.b);
        SDL_SetTextureAlphaMod(texture, k.c.a);
        SDL_RenderSetClipRect(renderer, &clip);
        const SDL_Rect at{k.x, k.y, picture.s->w, picture.s->h};
        SDL_RenderCopy(renderer, texture, nullptr, &at);
        SDL_RenderFlush(renderer);
        ASSERT_TRUE(eng::blitPicture(ours.s, clip, picture.s, k.x, k.y, k.c, k.blend));
        // SDL's blit rounds its blend a little differently from its triangles, which ours follow.
        EXPECT_LE(worstChannel(ours, theirs), 2);
    }
}

TEST_F(SoftwareBlit, BlendedFillsMatchSdlRectangles) {
    const SDL_Rect clip{10, 5, 140, 100};
    const SDL_Rect rects[] = {{-5, -5, 60, 40}, {33, 21, 101, 77}, {150, 2, 30, 30}, {40, 40, 3, 1}};
    for (int trial = 0; trial < 24; ++trial) {
        const SDL_Rect& r = rects[trial % 4];
        const SDL_Color c{Uint8(rng.next()), Uint8(rng.next()), Uint8(rng.next()), Uint8(trial % 3 ? rng.next() : 255)};
        reset();
        SDL_RenderSetClipRect(renderer, &clip);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
        SDL_RenderFillRect(renderer, &r);
        SDL_RenderFlush(renderer);
        ASSERT_TRUE(eng::blendFill(ours.s, r, &clip, c));
        SCOPED_TRACE("trial " + std::to_string(trial));
        ASSERT_EQ(worstChannel(ours, theirs), 0);
    }
}

TEST_F(SoftwareBlit, FilledOutlinesCoverTheSameAsSdlFans) {
    // Rounded rectangles at fractions of a pixel, turned, cut by the clip and the surface's edge,
    // with the fan from the middle that SDL would be given.
    const SDL_Rect clip{10, 5, 140, 100};
    for (int trial = 0; trial < 40; ++trial) {
        const float cx = rng.in(-10, kW + 10), cy = rng.in(-10, kH + 10), hw = rng.in(1, 70), hh = rng.in(1, 50);
        const float radius = trial % 5 == 0 ? 0 : rng.in(0, std::min(hw, hh)), turn = trial % 2 ? rng.in(-1, 1) : 0;
        std::vector<SDL_FPoint> outline;
        const float corner[4][3] = {{hw - radius, -hh + radius, -90},
                                    {hw - radius, hh - radius, 0},
                                    {-hw + radius, hh - radius, 90},
                                    {-hw + radius, -hh + radius, 180}};
        for (const auto& k : corner)
            for (int i = 0; i <= 10; ++i) {
                const float a = (k[2] + 9.0f * float(i)) * 3.14159265f / 180;
                const float x = k[0] + radius * std::cos(a), y = k[1] + radius * std::sin(a);
                outline.push_back(
                    {cx + x * std::cos(turn) - y * std::sin(turn), cy + x * std::sin(turn) + y * std::cos(turn)});
            }
        // Opaque, the two must agree on every pixel; see-through, within SDL's own two ways of
        // rounding its blend (its triangles against its fills). Turned, SDL blends a few pixels
        // two of its triangles share twice, which ours never does: those are opaque.
        const bool opaque = trial % 3 == 0 || turn != 0;
        const SDL_Color c{Uint8(rng.next()), Uint8(rng.next()), Uint8(rng.next()), Uint8(opaque ? 255 : rng.next())};
        std::vector<SDL_Vertex> v{{SDL_FPoint{cx, cy}, c, {0, 0}}};
        std::vector<int> idx;
        for (const SDL_FPoint& p : outline) v.push_back({p, c, {0, 0}});
        for (int i = 0; i < int(outline.size()); ++i)
            idx.insert(idx.end(), {0, 1 + i, 1 + (i + 1) % int(outline.size())});
        reset();
        SDL_RenderSetClipRect(renderer, trial % 4 ? &clip : nullptr);
        SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
        ASSERT_EQ(SDL_RenderGeometry(renderer, nullptr, v.data(), int(v.size()), idx.data(), int(idx.size())), 0);
        SDL_RenderFlush(renderer);
        ASSERT_TRUE(eng::blendFan(ours.s, SDL_FPoint{cx, cy}, outline, trial % 4 ? &clip : nullptr, c));
        SCOPED_TRACE("trial " + std::to_string(trial));
        ASSERT_LE(worstChannel(ours, theirs), opaque ? 0 : 2);
    }
}

}  // namespace
