// The software renderer's shortcuts (copies of stretched and turned pictures, unblended opaque
// pictures, the blended fill) put the same pixels on the screen as drawing each frame afresh:
// a frame drawn from the copies is compared with a new renderer's first frame, which has none.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "engine/Engine.h"
#include "engine/render/Renderer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kW = 160, kH = 256;
// SDL's blend rounds a little differently between its blit and its triangle paths.
constexpr int kTolerance = 5;  // of 255, per channel: 2%

// A picture with detail everywhere, so a shifted or resampled pixel shows: a colour ramp, with
// alpha falling off towards the right unless `opaque`.
void writeRamp(const fs::path& file, int w, int h, bool opaque) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Uint32 a = opaque ? 255 : 255 - 200 * x / w;
            Uint32 r = (x * 37 + y * 11) & 255, g = (x * 5 + y * 29) & 255, b = (x ^ y) * 7 & 255;
            static_cast<Uint32*>(s->pixels)[y * (s->pitch / 4) + x] = a << 24 | r << 16 | g << 8 | b;
        }
    IMG_SavePNG(s, file.c_str());
    SDL_FreeSurface(s);
}

SDL_Surface* shoot(eng::Renderer& r, eng::Group& root, const eng::ContentArea& a, const fs::path& file) {
    if (!r.screenshot(root, a, file.string())) return nullptr;
    SDL_Surface* png = IMG_Load(file.c_str());
    SDL_Surface* s = png ? SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    SDL_FreeSurface(png);
    return s;
}

int worstChannel(SDL_Surface* a, SDL_Surface* b) {
    int worst = 0;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x) {
            Uint32 p = static_cast<Uint32*>(a->pixels)[y * (a->pitch / 4) + x];
            Uint32 q = static_cast<Uint32*>(b->pixels)[y * (b->pitch / 4) + x];
            for (int shift = 0; shift < 24; shift += 8)
                worst = std::max(worst, std::abs(int((p >> shift) & 255) - int((q >> shift) & 255)));
        }
    return worst;
}

class RenderCopies : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quindle-copies-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        writeRamp(dir / "ramp.png", 37, 23, false);
        writeRamp(dir / "wall.png", 45, 71, true);
        area = eng::chooseContentArea("Desktop", kW, kH);  // 80 x 128 content units at 2 pixels each
    }
    void TearDown() override { fs::remove_all(dir); }

    std::unique_ptr<eng::Renderer> make() {
        auto r = eng::Renderer::createOffscreen(kW, kH);
        r->setFolders(dir.string(), dir.string());
        r->setDensity(area.scale);
        return r;
    }

    // `frames` frames through one renderer (`change` runs before each), then the last frame
    // against a fresh renderer's drawing of the same tree.
    int differenceAfter(int frames, const std::function<void(int)>& change) {
        auto warm = make();
        SDL_Surface* last = nullptr;
        for (int i = 0; i < frames; ++i) {
            change(i);
            SDL_FreeSurface(last);
            last = shoot(*warm, root, area, dir / "warm.png");
        }
        auto fresh = make();
        SDL_Surface* first = shoot(*fresh, root, area, dir / "fresh.png");
        int worst = last && first ? worstChannel(last, first) : 999;
        SDL_FreeSurface(last);
        SDL_FreeSurface(first);
        return worst;
    }

    fs::path dir;
    eng::ContentArea area;
    eng::Group root;
};

TEST_F(RenderCopies, FramesFromTheCopiesMatchFreshDrawing) {
    auto* wall = root.add<eng::Image>("wall.png", 80, 128);  // opaque, stretched over the screen
    wall->x = 40, wall->y = 64;
    auto* stretched = root.add<eng::Image>("ramp.png", 50, 20);
    stretched->x = 30.3f, stretched->y = 20.7f;
    auto* turned = root.add<eng::Image>("ramp.png", 30, 18);
    turned->x = 40.25f, turned->y = 60.5f, turned->rotation = -15;
    auto* mirrored = root.add<eng::Image>("ramp.png", 20, 12);
    mirrored->x = 20, mirrored->y = 100, mirrored->xScale = -1.5f;
    auto* faded = root.add<eng::Image>("wall.png", 20, 20);
    faded->x = 65, faded->y = 100, faded->alpha = 0.5f;
    auto* additive = root.add<eng::Image>("ramp.png", 25, 25);
    additive->x = 60, additive->y = 30, additive->rotation = 40, additive->blend = eng::Blend::Additive;
    auto* sheet = root.add<eng::Rect>(60, 30, eng::Color::rgb(139, 137, 137));
    sheet->x = 40.2f, sheet->y = 80.4f, sheet->alpha = 0.8f;
    auto* crossing = root.add<eng::Image>("ramp.png", 30, 30);  // half outside: drawn directly
    crossing->x = 0, crossing->y = 10, crossing->rotation = 30;

    struct Case {
        const char* what;
        int frames;
        std::function<void(int)> change;
    } cases[] = {
        {"a still tree", 4, [](int) {}},
        {"moved by whole pixels", 4, [&](int i) { turned->x += 1, stretched->y += 0.5f; }},
        {"moved by fractions", 4, [&](int i) { turned->x += 0.3f, turned->y += 0.1f; }},
        {"size and turn changing every frame", 4,
         [&](int i) { stretched->xScale = 1 + 0.1f * i, turned->rotation = -15.0f + 7 * i; }},
        {"size changed once, then still", 5, [&](int i) { stretched->xScale = i < 2 ? 1.0f : 0.8f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_LE(differenceAfter(c.frames, c.change), kTolerance);
    }
}

TEST_F(RenderCopies, AScreensPicturesGoWithItAndComeBackTheSame) {
    // A screen's pictures are let go of when it leaves the stage and read again when it comes
    // back; the software renderer draws from the texture's own pixels. An opaque picture at its
    // own size shows the file's pixels exactly.
    auto screen = [&] {
        auto* g = root.add<eng::Group>();
        auto* wall = g->add<eng::Image>("wall.png", 45 / area.scale, 71 / area.scale);  // unscaled
        wall->x = (40 - area.offsetX) / area.scale, wall->y = (50 - area.offsetY) / area.scale;
        auto* ramp = g->add<eng::Image>("ramp.png", 50, 20);
        ramp->x = 100, ramp->y = 210, ramp->rotation = 10;  // clear of the wall
        return g;
    };
    auto r = make();
    eng::Group* first = screen();
    SDL_Surface* before = shoot(*r, root, area, dir / "before.png");
    root.remove(first);
    auto* other = root.add<eng::Image>("ramp.png", 80, 128);
    other->x = 40, other->y = 64;
    SDL_Surface* between = shoot(*r, root, area, dir / "between.png");
    root.remove(other);
    screen();
    SDL_Surface* after = shoot(*r, root, area, dir / "after.png");
    ASSERT_TRUE(before && between && after);
    EXPECT_EQ(worstChannel(before, after), 0);

    SDL_Surface* png = IMG_Load((dir / "wall.png").c_str());
    SDL_Surface* file = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0);
    // The picture's top left on the screen, at the whole pixel the renderer's copy takes.
    const int x0 = int(area.scale * ((40 - area.offsetX) / area.scale - 45 / area.scale / 2) + area.offsetX);
    const int y0 = int(area.scale * ((50 - area.offsetY) / area.scale - 71 / area.scale / 2) + area.offsetY);
    int worst = 0;
    for (int y = 0; y < file->h; ++y)
        for (int x = 0; x < file->w; ++x) {
            Uint32 p = static_cast<Uint32*>(file->pixels)[y * (file->pitch / 4) + x];
            Uint32 q = static_cast<Uint32*>(after->pixels)[(y0 + y) * (after->pitch / 4) + x0 + x];
            worst = std::max(worst, int((p ^ q) & 0xFFFFFF));
        }
    EXPECT_EQ(worst, 0);
    for (SDL_Surface* s : {before, between, after, png, file}) SDL_FreeSurface(s);
}

}  // namespace
