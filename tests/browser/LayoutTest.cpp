// The grids and the card on every content area the app can choose: inside the screen, clear of
// the ad banner at the bottom, the grid centred, and no control lying over another.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "hand/Landmarks.h"
#include "tests/browser/BrowserFixture.h"
#include "tools/signs/SignLayout.h"

namespace {

using btest::json;

struct Box {
    float l, t, r, b;
};
Box box(const json& o) {
    float x = o["x"], y = o["y"], w = o["w"], h = o["h"];
    return {x - w / 2, y - h / 2, x + w / 2, y + h / 2};
}
bool overlap(const Box& a, const Box& b) {
    return a.l < b.r - 0.01f && b.l < a.r - 0.01f && a.t < b.b - 0.01f && b.t < a.b - 0.01f;
}

constexpr float kBanner = 50;

struct Area {
    std::vector<std::string> args;
    int w, h;
};
const Area kAreas[] = {
    {{"--model", "iPad", "--screen", "768x1024"}, 360, 480},
    {{"--model", "iPhone", "--screen", "640x960"}, 320, 480},
    {{"--model", "iPhone", "--screen", "640x1136"}, 320, 568},
    {{"--screen", "720x1280"}, 320, 570},
    {{}, 320, 512},
};

void expectAboveBanner(const json& o, const Area& a) {
    Box b = box(o);
    EXPECT_GE(b.l, 0) << o.dump();
    EXPECT_GE(b.t, 0) << o.dump();
    EXPECT_LE(b.r, a.w) << o.dump();
    EXPECT_LE(b.b, a.h - kBanner) << o.dump();
}

void checkGrid(qtest::DriverProcess& app, const Area& a, const std::vector<std::string>& items, size_t columns) {
    std::vector<json> tiles, backgrounds = app.findAll({{"image", "images/quindle_bg.png"}});
    for (auto& item : items) tiles.push_back(btest::only(app, "tile_" + item, "image"));
    ASSERT_EQ(backgrounds.size(), items.size());
    float minX = 1e9f, maxX = -1e9f;
    for (size_t k = 0; k < tiles.size(); ++k) {
        expectAboveBanner(tiles[k], a);
        expectAboveBanner(backgrounds[k], a);
        minX = std::min(minX, tiles[k]["x"].get<float>());
        maxX = std::max(maxX, tiles[k]["x"].get<float>());
        // Filled row by row: the next tile is to the right in the same row, or starts the next row.
        if (k + 1 < tiles.size()) {
            const char* along = (k + 1) % columns ? "x" : "y";
            EXPECT_GT(tiles[k + 1][along], tiles[k][along]) << items[k + 1];
        }
        for (size_t j = 0; j < k; ++j) EXPECT_FALSE(overlap(box(tiles[j]), box(tiles[k]))) << items[j] << items[k];
    }
    EXPECT_NEAR(minX + maxX, float(a.w), 0.5f) << "the grid is centred";
    json home = btest::only(app, "home");
    expectAboveBanner(home, a);
    // The tiles' pictures are what takes their touches; and the button touches no tile either.
    for (auto& t : tiles) EXPECT_FALSE(overlap(box(home), box(t))) << t.dump();
    for (auto& b : backgrounds) EXPECT_FALSE(overlap(box(home), box(b))) << b.dump();
}

void checkCard(qtest::DriverProcess& app, const Area& a) {
    json picture = btest::only(app, "card_picture"), caption = btest::only(app, "card_caption");
    json home = btest::only(app, "home"), left = btest::only(app, "left_arrow"),
         right = btest::only(app, "right_arrow");
    for (auto* o : {&picture, &caption, &home, &left, &right}) expectAboveBanner(*o, a);
    EXPECT_NEAR(picture["x"].get<float>(), a.w / 2.0f, 0.5f);
    EXPECT_NEAR(caption["x"].get<float>(), a.w / 2.0f, 0.5f);
    EXPECT_FALSE(overlap(box(picture), box(caption)));
    EXPECT_GT(caption["y"], picture["y"]);
    for (auto* o : {&picture, &caption, &left, &right}) EXPECT_FALSE(overlap(box(home), box(*o))) << o->dump();
    EXPECT_FALSE(overlap(box(left), box(caption)));
    EXPECT_FALSE(overlap(box(right), box(caption)));
    EXPECT_NEAR(left["y"].get<float>(), right["y"].get<float>(), 0.01f);
    json handSwitch = btest::only(app, "hand_switch_right");
    expectAboveBanner(handSwitch, a);
    for (auto* o : {&picture, &caption, &home, &left, &right})
        EXPECT_FALSE(overlap(box(handSwitch), box(*o))) << o->dump();
}

TEST(BrowserLayout, GridsAndCardsFitEveryContentAreaClearOfTheBanner) {
    std::vector<std::string> letters, numbers;
    for (char c = 'a'; c <= 'z'; ++c) letters.emplace_back(1, c);
    for (int i = 1; i <= 10; ++i) numbers.push_back(std::to_string(i));
    for (const Area& a : kAreas) {
        SCOPED_TRACE(std::to_string(a.w) + "x" + std::to_string(a.h));
        qtest::DriverProcess app(a.args);
        json g = app.state()["globals"];
        ASSERT_EQ(g["_W"], a.w);
        ASSERT_EQ(g["_H"], a.h);

        btest::openFromMenu(app, "letters", "scr_quindle_list");
        checkGrid(app, a, letters, 4);
        app.tapName("tile_m");  // "M m", the widest caption
        app.advance(300);
        checkCard(app, a);
        app.tapName("home");
        app.advance(150);
        app.tapName("home");
        app.advance(150);

        btest::openFromMenu(app, "numbers", "scr_quindle_list_numbers");
        checkGrid(app, a, numbers, 3);
        app.tapName("tile_10");
        app.advance(300);
        checkCard(app, a);
    }
}

TEST(BrowserLayout, TileLabelsCoverNoFingerInEitherListForEitherHand) {
    // Where the pictures' generator put each label: a corner of the picture, or beside it over
    // the tile's rim. The hand is drawn again as the picture shows it, telling which pixels are
    // fingers, and the label's box as the list lays it out (mirrored with the picture for a left
    // hand) must cover none of them.
    std::ifstream in(std::string(QUINDLE_ASSETS_DIR) + "/zorvik/labels.json");
    json places = json::parse(in, nullptr, false);
    ASSERT_TRUE(places.is_object());
    struct Set {
        const char* button;
        const char* list;
        float picture, tile;
        std::vector<std::string> items;
    } sets[] = {{"letters", "scr_quindle_list", 50, 65, {}}, {"numbers", "scr_quindle_list_numbers", 60, 75, {}}};
    for (char c = 'a'; c <= 'z'; ++c) sets[0].items.emplace_back(1, c);
    for (int i = 1; i <= 10; ++i) sets[1].items.push_back(std::to_string(i));
    // Per sign and hand, the label's box over the picture in shares of its side from its top left.
    std::map<std::string, Box> labels[2];
    int seen[4] = {};
    for (int left = 0; left < 2; ++left) {
        qtest::DriverProcess app;
        auto home = [&] {
            app.tapName("home");
            app.advance(150);
        };
        if (left) {
            btest::openFromMenu(app, "letters", "scr_quindle_list");
            app.tapName("tile_a");
            app.advance(300);
            app.tapName("hand_switch_right");
            ASSERT_TRUE(app.state()["myapp"]["left_handed"]);
            home();
            home();
        }
        for (const Set& set : sets) {
            btest::openFromMenu(app, set.button, set.list);
            for (const std::string& item : set.items) {
                SCOPED_TRACE(item + (left ? " left" : " right"));
                signlayout::Placement place;
                ASSERT_TRUE(signlayout::parsePlacement(places.value(item, ""), place));
                json picture = btest::only(app, "tile_" + item, "image"),
                     label = btest::only(app, "tile_" + item, "text");
                EXPECT_EQ(picture.value("mirrored", false), bool(left));
                const Box p = box(picture), l = box(label);
                // Across, the whole text; up and down, its capitals (the line box is taller); the
                // rim around both.
                const float cap = 30 * 0.73f, rim = 1.5f, ly = label["y"];
                const Box ink = {l.l - rim, ly - cap / 2 - rim, l.r + rim, ly + cap / 2 + rim};
                // Inside the picture, or beside it within the tile.
                const float reach = place.beside ? (set.tile - set.picture) / 2 : 0;
                EXPECT_GE(ink.l, p.l - reach - 0.5f);
                EXPECT_LE(ink.r, p.r + reach + 0.5f);
                EXPECT_GE(ink.t, p.t - reach - 0.5f);
                EXPECT_LE(ink.b, p.b + reach + 0.5f);
                // In the corner the generator chose, the other side for a mirrored picture.
                const bool right = (ink.l + ink.r) / 2 > (p.l + p.r) / 2,
                           bottom = (ink.t + ink.b) / 2 > (p.t + p.b) / 2;
                const bool wantRight =
                    place.corner == signlayout::Corner::TopRight || place.corner == signlayout::Corner::BottomRight;
                const bool wantBottom =
                    place.corner == signlayout::Corner::BottomLeft || place.corner == signlayout::Corner::BottomRight;
                EXPECT_EQ(right, wantRight != bool(left));
                EXPECT_EQ(bottom, wantBottom);
                if (!left) seen[(bottom ? 2 : 0) + (right ? 1 : 0)]++;
                auto share = [&](float v, float lo, float size) { return std::clamp((v - lo) / size, 0.0f, 1.0f); };
                Box b = {share(ink.l, p.l, p.r - p.l), share(ink.t, p.t, p.b - p.t), share(ink.r, p.l, p.r - p.l),
                         share(ink.b, p.t, p.b - p.t)};
                if (left) b = {1 - b.r, b.t, 1 - b.l, b.b};  // on the picture as drawn, before its mirror
                labels[left][item] = b;
            }
            home();
        }
    }
    // The signs differ enough that more than one corner is used.
    EXPECT_GE(int(seen[0] > 0) + int(seen[1] > 0) + int(seen[2] > 0) + int(seen[3] > 0), 3);

    hand::HandRenderer renderer(2);
    hand::DrawOptions options;
    options.fingers = true;
    constexpr int kSize = 250;
    for (const auto& [item, rightBox] : labels[0]) {
        SCOPED_TRACE(item);
        const hand::Pose* pose = hand::signs().find(item);
        ASSERT_NE(pose, nullptr);
        signlayout::Placement place;
        ASSERT_TRUE(signlayout::parsePlacement(places.value(item, ""), place));
        std::string error;
        const hand::Framing framing = signlayout::pictureFraming(*pose, place, error);
        EXPECT_EQ(error, "");
        hand::Picture picture;
        renderer.draw(*pose, hand::View{}, framing, kSize, picture, options);
        ASSERT_EQ(picture.fingers.size(), size_t(kSize) * kSize);
        for (int left = 0; left < 2; ++left) {
            const Box& b = labels[left].at(item);
            int covered = 0, inBox = 0;
            for (int y = int(b.t * kSize); y < int(std::ceil(b.b * kSize)); ++y)
                for (int x = int(b.l * kSize); x < int(std::ceil(b.r * kSize)); ++x, ++inBox)
                    covered += picture.fingers[size_t(y) * kSize + x] > 0;
            // W's three fingers fill the top and its thumb and curled little finger the middle:
            // beside the picture its label still takes the edge of the thumb's tip and of the
            // little finger's knuckle, never the fingers that make the sign.
            const float allowed = item == "w" ? 0.04f : 0;
            EXPECT_LE(float(covered), allowed * float(inBox))
                << (left ? "left" : "right") << " hand: " << covered << " of the label's " << inBox << " pixels";
        }
    }
}

}  // namespace
