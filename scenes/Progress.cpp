// The progress screen: what the player's answer history adds up to, read at a glance. The 36
// signs as small hand tiles coloured by their box, the five pairs the player mixes up most with
// what tells the two apart, and the right answers of each of the last four weeks' days as bars.
// Its review button starts a round on the signs that are due.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "model/Calendar.h"
#include "model/History.h"
#include "model/ProgressTexts.h"
#include "model/ReviewRound.h"
#include "model/Signs.h"
#include "model/Translations.h"
#include "scenes/HomeButton.h"
#include "scenes/ProgressLook.h"
#include "scenes/SceneTable.h"
#include "scenes/Screen.h"
#include "scenes/SignSet.h"

namespace quindle {
namespace {

constexpr int kChartDays = 28;
constexpr size_t kPairs = 5;
constexpr int kColumns = 9;

class Progress final : public Screen {
public:
    explicit Progress(Model& model) : Screen(model) {}

    std::vector<std::pair<std::string, int>> tiles_;  // sign, box: what the grid shows
    std::vector<MixUp> pairs_;
    std::vector<std::pair<std::string, int>> days_;  // day, right answers
    size_t due_ = 0;

    // A white line of text from (x, y) to the right, no wider than `maxWidth`.
    eng::Text* label(eng::Group& g, const std::string& s, float size, float x, float y, float maxWidth) {
        auto* t = outlinedText(g, s, size, x, y, 1);
        t->anchorX = 0;
        fitWidth(*t, maxWidth);
        return t;
    }

    void readSummary() {
        ProgressSummary none;
        const History* h = model().history.get();
        const ProgressSummary& s = h ? h->summary() : none;
        const int64_t now = model().wallNowMs();
        for (const std::string& sign : allSigns()) tiles_.emplace_back(sign, s.memoryOf(sign).box);
        pairs_ = mostMixedUp(s, kPairs);
        for (const std::string& day : daysEndingAt(now, kChartDays)) {
            auto it = s.days.find(day);
            days_.emplace_back(day, it == s.days.end() ? 0 : it->second.right);
        }
        due_ = signsToReview(s, now).size();  // what the review round will ask
    }

    void create() override {
        readSummary();
        eng::Group& v = view();
        const float w = width(), usable = height() - kBannerHeight;
        auto* bg = v.add<eng::Image>("images/bg_3dwood.png", w, height());
        bg->x = w / 2, bg->y = height() / 2;
        // The layout is made for the shortest area (430 units above the banner); taller ones give
        // the tiles, the pairs and the chart more room.
        const float extra = std::max(0.0f, usable - 430);

        // The top row: the title, the review button, home.
        const float topY = 24;
        addHomeButton(v, engine().stage(), "home", 40, w - 26, topY, [this] { leaveTo("scr_main"); });
        auto* review = addButton(v, "review", "images/wood_panel.png", "", 104, 34, w - 104, topY,
                                 text("review") + " (" + std::to_string(due_) + ")", [this] { leaveTo("scr_review"); });
        if (eng::Text* t = review->label()) fitWidth(*t, 96);
        label(v, text("my_progress"), 20, 10, topY, w - 170);

        // The grid, filled row by row, each tile's ground the colour of its box.
        const float cell = std::min((w - 16) / kColumns, 34 + extra / 8);
        const float gridLeft = (w - cell * kColumns) / 2;
        float y = 50;
        for (size_t i = 0; i < tiles_.size(); ++i) {
            const auto& [sign, box] = tiles_[i];
            const float cx = gridLeft + cell * (float(i % kColumns) + 0.5f);
            const float cy = y + cell * (float(i / kColumns) + 0.5f);
            auto* ground = v.add<eng::Rect>(cell - 3, cell - 3, boxColour(box));
            ground->name = "box_" + sign;
            ground->cornerRadius = 5;
            ground->stroke = kInk;
            ground->strokeWidth = 1;
            ground->x = cx, ground->y = cy;
            auto* hand = v.add<eng::Image>("zorvik/" + sign + ".png", cell - 7, cell - 7);
            hand->name = "tile_" + sign;
            hand->x = cx, hand->y = cy;
            // The label in the corner where it hides least of the hand, as on the letter grid.
            auto* caption = v.add<eng::Text>(signLabel(sign), font(), 8, eng::Color{1, 1, 1, 1});
            const LabelCorner corner = labelCorner(sign);
            const bool right = corner == LabelCorner::TopRight || corner == LabelCorner::BottomRight;
            const bool bottom = corner == LabelCorner::BottomLeft || corner == LabelCorner::BottomRight;
            caption->anchorX = right ? 1.0f : 0.0f, caption->anchorY = bottom ? 1.0f : 0.0f;
            caption->outlineWidth = 1;
            caption->x = cx + (right ? 1 : -1) * (cell / 2 - 3);
            caption->y = cy + (bottom ? 1 : -1) * (cell / 2 - 2);
        }
        y += cell * float((tiles_.size() + kColumns - 1) / kColumns) + 4;

        // What the colours mean.
        const char* legend[] = {"new", "weak", "learning", "known"};
        const int legendBox[] = {0, 1, 2, 5};
        const float legendStep = (w - 20) / 4;
        for (int i = 0; i < 4; ++i) {
            const float x = 10 + legendStep * float(i);
            auto* swatch = v.add<eng::Rect>(10, 10, boxColour(legendBox[i]));
            swatch->cornerRadius = 2;
            swatch->x = x + 5, swatch->y = y + 7;
            label(v, text(legend[i]), 10, x + 13, y + 7, legendStep - 16);
        }
        y += 18 + extra / 10;

        // The pairs mixed up most: both hands, each with what marks it out.
        label(v, text("mixed_up"), 13, 10, y + 7, w - 20);
        y += 16;
        const float row = 26 + std::min(extra / 10, 8.0f);
        if (pairs_.empty()) {
            label(v, text("no_mixups"), 11, 16, y + row / 2, w - 26);
        }
        for (size_t i = 0; i < pairs_.size(); ++i) {
            const MixUp& p = pairs_[i];
            const float cy = y + row * (float(i) + 0.5f);
            const std::string n = std::to_string(i + 1);
            float x = 10 + row / 2;
            for (const std::string* sign : {&p.a, &p.b}) {
                auto* ground = v.add<eng::Rect>(row - 2, row - 2, eng::Color::rgb(255, 248, 230));
                ground->cornerRadius = 4;
                ground->x = x, ground->y = cy;
                auto* hand = v.add<eng::Image>("zorvik/" + *sign + ".png", row - 3, row - 3);
                hand->name = "pair" + n + (sign == &p.a ? "_a" : "_b");
                hand->x = x, hand->y = cy;
                x += row;
            }
            const float textX = 10 + 2 * row + 6, room = w - textX - 8;
            const float line = row / 4;
            label(v, signLabel(p.a) + ": " + signTell(p.a, lang()), 9, textX, cy - line, room)->name =
                "pair" + n + "_tell_a";
            label(v, signLabel(p.b) + ": " + signTell(p.b, lang()), 9, textX, cy + line, room)->name =
                "pair" + n + "_tell_b";
        }
        y += row * float(kPairs) + 4 + extra / 10;

        // Right answers per day, the last four weeks, today at the right.
        label(v, text("right_per_day"), 13, 10, y + 7, w - 20);
        y += 16;
        const float chartTop = y + 10, chartBottom = usable - 14;
        drawChart(v, 10, w - 10, chartTop, chartBottom);
    }

    void drawChart(eng::Group& v, float left, float right, float top, float bottom) {
        auto* panel = v.add<eng::Rect>(right - left, bottom - top + 22, eng::Color::rgb(0, 0, 0, 70));
        panel->cornerRadius = 4;
        panel->x = (left + right) / 2, panel->y = (top + bottom) / 2 + 3;
        int most = 0;
        for (const auto& d : days_) most = std::max(most, d.second);
        const float axisLeft = left + 22;
        const float step = (right - 4 - axisLeft) / float(days_.size());
        auto* axis = v.add<eng::Rect>(right - 4 - axisLeft, 1, eng::Color{1, 1, 1, 0.8f});
        axis->anchorX = 0;
        axis->x = axisLeft, axis->y = bottom;
        label(v, std::to_string(most), 9, left + 3, top + 2, 18);
        label(v, "0", 9, left + 3, bottom - 4, 18);
        for (size_t i = 0; i < days_.size(); ++i) {
            const auto& [day, right_] = days_[i];
            const float barH = most ? (bottom - top) * float(right_) / float(most) : 0;
            auto* bar =
                v.add<eng::Rect>(std::max(1.0f, step - 2), std::max(barH, 0.5f),
                                 i + 1 == days_.size() ? eng::Color::rgb(255, 214, 80) : eng::Color::rgb(120, 220, 90));
            bar->name = "day_" + day;
            bar->anchorY = 1;
            bar->x = axisLeft + step * (float(i) + 0.5f), bar->y = bottom;
            if (right_ == 0) bar->alpha = 0.3f;
        }
        // The first and last day under the axis, as month-day.
        for (size_t i : {size_t(0), days_.size() - 1}) {
            auto* t = label(v, days_[i].first.substr(5), 8, 0, bottom + 7, 40);
            t->anchorX = i ? 1.0f : 0.0f;
            t->x = i ? right - 4 : axisLeft;
        }
    }

    eng::Button* addButton(eng::Group& v, const char* name, const char* file, const char* over, float bw, float bh,
                           float x, float y, const std::string& text, std::function<void()> act) {
        eng::ButtonOptions o;
        o.name = name;
        o.defaultFile = file;
        o.overFile = over;
        o.width = bw, o.height = bh;
        o.label = text;
        o.font = font();
        o.fontSize = 15;
        o.onRelease = [act](const eng::TouchEvent&) { act(); };
        auto* b = v.add<eng::Button>(engine().stage(), o);
        b->x = x, b->y = y;
        return b;
    }

    nlohmann::json state() const override {
        nlohmann::json tiles = nlohmann::json::object(), pairs = nlohmann::json::array(),
                       days = nlohmann::json::array();
        for (const auto& [sign, box] : tiles_) tiles[sign] = box;
        for (const MixUp& p : pairs_) pairs.push_back({p.a, p.b, p.times});
        for (const auto& [day, n] : days_) days.push_back({day, n});
        return {{"tiles", tiles}, {"pairs", pairs}, {"days", days}, {"due", due_}};
    }
};

}  // namespace

std::unique_ptr<eng::Scene> newProgress(Model& model) { return std::make_unique<Progress>(model); }

}  // namespace quindle
