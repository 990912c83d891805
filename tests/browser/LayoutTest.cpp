// The grids and the card on every content area the app can choose: inside the screen, clear of
// the ad banner at the bottom, the grid centred, and no control lying over another.
#include <fstream>

#include "BrowserFixture.h"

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

TEST(BrowserLayout, TileLabelsSitInsideTheirPictureInTheCornerThePicturesLeaveFree) {
    // The corner is the one the pictures' generator found emptiest of the thumb and fingertips.
    std::ifstream in(std::string(QUINDLE_ASSETS_DIR) + "/zorvik/labels.json");
    json corners = json::parse(in, nullptr, false);
    ASSERT_TRUE(corners.is_object());
    struct Set {
        const char* button;
        const char* list;
        std::vector<std::string> items;
    } sets[] = {{"letters", "scr_quindle_list", {}}, {"numbers", "scr_quindle_list_numbers", {}}};
    for (char c = 'a'; c <= 'z'; ++c) sets[0].items.emplace_back(1, c);
    for (int i = 1; i <= 10; ++i) sets[1].items.push_back(std::to_string(i));
    int seen[4] = {};
    for (const Set& set : sets) {
        qtest::DriverProcess app;
        btest::openFromMenu(app, set.button, set.list);
        for (const std::string& item : set.items) {
            SCOPED_TRACE(item);
            json picture = btest::only(app, "tile_" + item, "image"), label = btest::only(app, "tile_" + item, "text");
            Box p = box(picture), l = box(label);
            // Across, the whole text; up and down, its capitals (the line box is taller).
            const float cap = 30 * 0.73f, lx = label["x"], ly = label["y"], px = picture["x"], py = picture["y"];
            EXPECT_GE(l.l, p.l - 0.5f);
            EXPECT_LE(l.r, p.r + 0.5f);
            EXPECT_GE(ly - cap / 2, p.t - 0.5f);
            EXPECT_LE(ly + cap / 2, p.b + 0.5f);
            const std::string want = corners.value(item, "");
            const std::string got = std::string(ly < py ? "top" : "bottom") + (lx < px ? "-left" : "-right");
            EXPECT_EQ(got, want);
            seen[(ly < py ? 0 : 2) + (lx < px ? 0 : 1)]++;
        }
    }
    // The signs differ enough that more than one corner is used.
    EXPECT_GE(int(seen[0] > 0) + int(seen[1] > 0) + int(seen[2] > 0) + int(seen[3] > 0), 3);
}

}  // namespace
