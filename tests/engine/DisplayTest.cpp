// The content area, the choice of picture resolution, text with a fallback font, group removal,
// and what a frame looks like.
#include <SDL.h>
#include <SDL_image.h>

#include "engine/ui/Button.h"
#include "tests/engine/EngineFixture.h"

namespace {

TEST(ContentArea, TheFirstMatchingRowChoosesTheArea) {
    struct Case {
        const char* model;
        int w, h, aw, ah;
    } cases[] = {
        {"iPad Air", 1536, 2048, 360, 480}, {"iPhone", 640, 1136, 320, 568},  {"iPhone", 640, 960, 320, 480},
        {"iPod touch", 320, 480, 320, 480}, {"Pixel", 1000, 1780, 320, 570},  // 1.78
        {"Pixel", 1000, 1720, 320, 512},                                      // exactly 1.72 falls through
        {"Pixel", 1000, 1600, 320, 512},    {"Desktop", 640, 1024, 320, 512},
    };
    for (auto c : cases) {
        eng::ContentArea a = eng::chooseContentArea(c.model, c.w, c.h);
        EXPECT_EQ(a.width, c.aw) << c.model << " " << c.w << "x" << c.h;
        EXPECT_EQ(a.height, c.ah) << c.model << " " << c.w << "x" << c.h;
    }
}

TEST(ContentArea, OneScaleFitsTheWholeAreaCentred) {
    eng::ContentArea a = eng::chooseContentArea("Desktop", 1000, 1000);  // 320 x 512 in a square
    EXPECT_FLOAT_EQ(a.scale, 1000.0f / 512);
    EXPECT_NEAR(a.offsetX, (1000 - 320 * a.scale) / 2, 1e-3);
    EXPECT_FLOAT_EQ(a.offsetY, 0);
    a.fit(640, 2048);  // a resize re-fits the same area
    EXPECT_FLOAT_EQ(a.scale, 2);
    EXPECT_FLOAT_EQ(a.offsetY, (2048 - 1024) / 2.0f);
}

TEST(ContentArea, DensityPicksTheResolution) {
    struct Case {
        float d;
        const char* s;
    } cases[] = {{1, ""}, {1.49f, ""}, {1.5f, "@2x"}, {2.99f, "@2x"}, {3, "@4x"}, {6, "@4x"}};
    for (auto c : cases) EXPECT_STREQ(eng::densitySuffix(c.d), c.s) << c.d;
}

using DisplayTest = qtest::EngineFixture;

TEST_F(DisplayTest, AMissingResolutionFallsBackToTheNearestFile) {
    // The fixture's screen has 2 device pixels per content unit: "@2x" first.
    writePicture("p.png", 10, 10, 0xffffffff);
    writePicture("p@2x.png", 20, 20, 0xffffffff);
    writePicture("q.png", 10, 10, 0xffffffff);
    writePicture("q@4x.png", 40, 40, 0xffffffff);
    writePicture("r.png", 30, 20, 0xffffffff);
    EXPECT_EQ(renderer->resolvedFile("p.png"), "p@2x.png");
    EXPECT_EQ(renderer->resolvedFile("q.png"), "q@4x.png");  // sharper before softer
    EXPECT_EQ(renderer->resolvedFile("r.png"), "r.png");
    EXPECT_EQ(renderer->resolvedFile("none.png"), "");
    // Own size in content units, whichever file was found.
    eng::Image q("q.png"), r("r.png");
    EXPECT_FLOAT_EQ(q.width(), 10);
    EXPECT_FLOAT_EQ(r.width(), 30);
    EXPECT_FLOAT_EQ(r.height(), 20);
}

// A frame written to a PNG by the renderer and read back as 32-bit pixels.
class Shot {
public:
    Shot(eng::Renderer& r, eng::Group& root, const eng::ContentArea& a, const std::string& name) {
        std::string file = std::string(QUINDLE_TEST_OUT) + "/" + name;
        if (!r.screenshot(root, a, file)) return;
        if (SDL_Surface* png = IMG_Load(file.c_str())) {
            s_ = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(png);
        }
    }
    ~Shot() { SDL_FreeSurface(s_); }
    explicit operator bool() const { return s_ != nullptr; }
    Uint32 rgb(int x, int y) const { return static_cast<Uint32*>(s_->pixels)[y * (s_->pitch / 4) + x] & 0xffffff; }
    // Pixels with any colour inside a box (device pixels).
    int inkIn(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += rgb(x, y) != 0;
        return n;
    }

private:
    SDL_Surface* s_ = nullptr;
};

TEST_F(DisplayTest, ChineseTextDrawsRealGlyphsFromTheFallbackFont) {
    // A box the primary font would draw for a missing glyph looks alike for every character;
    // real glyphs differ. Two different Chinese texts of the same length must differ in ink.
    for (const char* text : {"最高分數", "全球玩家排名"}) {
        eng::Text t(text, "", 20, eng::Color{1, 1, 1, 1});
        EXPECT_GT(t.width(), 60) << text;
    }
    auto& root = engine->stage().scenes();
    auto* a = root.add<eng::Text>("最高分數", "", 30, eng::Color{1, 1, 1, 1});
    a->x = 160;
    a->y = 100;
    Shot shot(*renderer, engine->stage().root(), engine->area(), "cjk.png");
    ASSERT_TRUE(shot);
    int w = int(a->width() * 2), left = int(320 - w / 2);
    std::vector<int> perChar;
    for (int i = 0; i < 4; ++i) perChar.push_back(shot.inkIn(left + i * w / 4, 170, left + (i + 1) * w / 4, 230));
    for (int n : perChar) EXPECT_GT(n, 100);
    EXPECT_NE(perChar[0], perChar[1]);
    EXPECT_NE(perChar[2], perChar[3]);
}

TEST_F(DisplayTest, ANameBeyondTheInterfaceCharactersFindsAFurtherFallback) {
    // 李小龍 is no interface text, so our subset lacks it; the system's full font draws it.
    auto& root = engine->stage().scenes();
    auto* t = root.add<eng::Text>("李小龍", "", 30, eng::Color{1, 1, 1, 1});
    t->x = 160;
    t->y = 100;
    Shot shot(*renderer, engine->stage().root(), engine->area(), "name.png");
    ASSERT_TRUE(shot);
    int w = int(t->width() * 2), left = int(320 - w / 2);
    std::vector<int> ink;
    for (int i = 0; i < 3; ++i) ink.push_back(shot.inkIn(left + i * w / 3, 170, left + (i + 1) * w / 3, 230));
    for (int n : ink) EXPECT_GT(n, 100);
    EXPECT_NE(ink[0], ink[2]);
    EXPECT_NE(ink[1], ink[2]);
}

TEST_F(DisplayTest, RemovingAGroupDestroysEverythingBelowIt) {
    auto& root = engine->stage().scenes();
    auto* g = root.add<eng::Group>();
    auto* inner = g->add<eng::Group>();
    auto* leaf = inner->add<eng::Rect>(1, 1);
    std::weak_ptr<void> innerLife = inner->lifeToken(), leafLife = leaf->lifeToken();
    g->clear();
    EXPECT_EQ(g->numChildren(), 0u);
    EXPECT_TRUE(innerLife.expired());
    EXPECT_TRUE(leafLife.expired());
    EXPECT_TRUE(g->alive());
    g->clear();  // empty: nothing happens
    EXPECT_EQ(root.numChildren(), 1u);
}

TEST_F(DisplayTest, ACanvasIsPaintedAtItsScreenSizeOnlyWhenAskedAndShown) {
    auto& root = engine->stage().scenes();
    auto* canvas = root.add<eng::Canvas>(40, 30);
    canvas->x = 100;
    canvas->y = 100;
    int painted = 0, lastW = 0, lastH = 0;
    uint32_t colour = 0xff0000ff;  // RGBA bytes in order: red
    canvas->setPainter([&](eng::Canvas& c, int w, int h) {
        ++painted, lastW = w, lastH = h;
        std::vector<uint8_t> px(size_t(w) * h * 4);
        for (size_t i = 0; i < px.size(); i += 4)
            for (int k = 0; k < 4; ++k) px[i + k] = uint8_t(colour >> (24 - 8 * k));
        c.setPixels(w, h, std::move(px));
    });
    EXPECT_EQ(painted, 0) << "nothing is painted before it is drawn";
    const int cx = 200, cy = 200;  // the canvas's centre on a screen of two pixels per unit
    {
        Shot shot(*renderer, engine->stage().root(), engine->area(), "canvas1.png");
        ASSERT_TRUE(shot);
        EXPECT_EQ(shot.rgb(cx, cy), 0xff0000u);
        EXPECT_EQ(shot.rgb(cx + 45, cy), 0u) << "drawn at its own size";
    }
    EXPECT_EQ(painted, 1);
    EXPECT_EQ(lastW, 80);
    EXPECT_EQ(lastH, 60);
    Shot again(*renderer, engine->stage().root(), engine->area(), "canvas2.png");
    EXPECT_EQ(painted, 1) << "unchanged: not painted again";
    colour = 0x00ff00ff;
    canvas->invalidate();
    {
        Shot shot(*renderer, engine->stage().root(), engine->area(), "canvas3.png");
        EXPECT_EQ(shot.rgb(cx, cy), 0x00ff00u);
    }
    canvas->setScale(2);
    Shot bigger(*renderer, engine->stage().root(), engine->area(), "canvas4.png");
    EXPECT_EQ(painted, 3);
    EXPECT_EQ(lastW, 160);
    canvas->visible = false;
    canvas->invalidate();
    Shot hidden(*renderer, engine->stage().root(), engine->area(), "canvas5.png");
    EXPECT_EQ(painted, 3) << "a hidden canvas is not painted";
    // Pixels of the wrong size are refused.
    uint64_t version = canvas->version();
    canvas->setPixels(10, 10, std::vector<uint8_t>(12));
    EXPECT_EQ(canvas->version(), version);
}

TEST_F(DisplayTest, AFrameShowsPictureChineseTextAndAPressedButtonInsideTheArea) {
    writePicture("pic.png", 100, 100, 0xff2080ff);
    writePicture("btn.png", 80, 40, 0xff30a030);
    writePicture("btn_ovr.png", 80, 40, 0xffd04020);
    auto& root = engine->stage().scenes();
    auto* bg = root.add<eng::Rect>(320, 512, eng::Color::rgb(200, 160, 110));
    bg->x = 160;
    bg->y = 256;
    auto* pic = root.add<eng::Image>("pic.png", 100, 100);
    pic->x = 160;
    pic->y = 120;
    pic->rotation = 15;
    auto* t = root.add<eng::Text>("全球玩家排名", "", 24, eng::Color::rgb(200, 0, 0));
    t->x = 160;
    t->y = 230;
    eng::ButtonOptions o;
    o.name = "b";
    o.defaultFile = "btn.png";
    o.overFile = "btn_ovr.png";
    o.width = 120;
    o.height = 50;
    o.label = "OK";
    auto* b = root.add<eng::Button>(engine->stage(), o);
    b->x = 160;
    b->y = 320;
    engine->stage().touch(eng::TouchPhase::Began, 160, 320);
    Shot shot(*renderer, engine->stage().root(), engine->area(), "frame.png");
    ASSERT_TRUE(shot);
    auto px = [&](int x, int y) { return shot.rgb(x, y); };
    // Pressed picture at the button (content 160,320 -> device 320,640), tolerance 8 per channel.
    Uint32 p = px(320 + 60, 640 + 20);
    EXPECT_NEAR(int((p >> 16) & 255), 0xd0, 8);
    EXPECT_NEAR(int((p >> 8) & 255), 0x40, 8);
    EXPECT_EQ(px(320, 240), 0x2080ffu);
    // The text takes its own colour: red ink in its box, no white.
    int red = 0, white = 0;
    for (int y = 440; y < 480; ++y)
        for (int x = 180; x < 460; ++x) {
            Uint32 c = px(x, y);
            int r = (c >> 16) & 255, g = (c >> 8) & 255;
            red += r > 150 && g < 60;
            white += r > 230 && g > 230;
        }
    EXPECT_GT(red, 300);
    EXPECT_EQ(white, 0);
}

TEST(Letterbox, TheStripsOutsideTheAreaStayBlank) {
    auto r = eng::Renderer::createOffscreen(400, 400);
    ASSERT_TRUE(r);
    eng::ContentArea a = eng::chooseContentArea("Desktop", 400, 400);
    eng::Group root;
    auto* full = root.add<eng::Rect>(2000, 2000, eng::Color{1, 1, 1, 1});  // spills far outside
    full->x = 160;
    full->y = 256;
    Shot shot(*r, root, a, "strips.png");
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot.rgb(5, 200), 0u);    // left strip
    EXPECT_EQ(shot.rgb(394, 200), 0u);  // right strip
    EXPECT_EQ(shot.rgb(200, 200), 0xffffffu);
}

}  // namespace
