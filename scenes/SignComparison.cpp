/*
 * Lays out two equal columns in the caller's group, from one loop over a two-entry table. A column
 * stacks a light ground, the hand picture, its mark, the sign's label and its tell. Texts go
 * through one helper that outlines them and fits them to the column's room; a tell that this
 * squeezes too far is broken near its middle and each part is fitted again. No state is kept
 * between calls.
 */
#include "scenes/SignComparison.h"

#include "engine/display/Shapes.h"
#include "model/ProgressTexts.h"
#include "model/Signs.h"
#include "scenes/ProgressLook.h"
#include "scenes/Screen.h"

namespace quindle {

namespace {

constexpr float kTellSize = 11;
// A tell squeezed narrower than this is set on two lines instead.
constexpr float kLeastSqueeze = 0.8f;
constexpr const char* kIdeographicComma = "、";
constexpr size_t kCommaBytes = 3;  // its UTF-8 length

eng::Text* caption(eng::Group& g, const std::string& s, const std::string& font, float size, float x, float y,
                   float room) {
    auto* t = g.add<eng::Text>(s, font, size, eng::Color{1, 1, 1, 1});
    t->x = x, t->y = y;
    t->outlineWidth = 1.5f;
    t->outline = Screen::kInk;
    fitWidth(*t, room);
    return t;
}

// The values are unsigned, so a plain a - b would wrap round to a huge number when b is larger.
size_t absDiff(size_t a, size_t b) { return a > b ? a - b : b - a; }

// The space, or the start of an ideographic comma, nearest the middle of the text; npos for none.
size_t middleBreak(const std::string& s) {
    // Positions are bytes, not letters. In "ab cd ef" the middle is 4 and the spaces are at 2 and
    // 5, so 5 wins and the lines read "ab cd" and "ef". On a tie the first one tried stays, and
    // spaces are tried before commas.
    size_t best = std::string::npos;
    auto closer = [&](size_t at) {
        if (best == std::string::npos || absDiff(at, s.size() / 2) < absDiff(best, s.size() / 2)) best = at;
    };
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == ' ') closer(i);
    for (size_t at = s.find(kIdeographicComma); at != std::string::npos; at = s.find(kIdeographicComma, at + 1))
        closer(at);
    return best;
}

void tellLines(eng::Group& g, const std::string& tell, const std::string& font, float x, float y, float room,
               const std::string& name) {
    auto* first = caption(g, tell, font, kTellSize, x, y, room);
    first->name = name;
    const size_t cut = first->xScale < kLeastSqueeze ? middleBreak(tell) : std::string::npos;
    // With nowhere to break, the tell stays on one line, however squeezed.
    if (cut == std::string::npos) return;
    // A space goes with the break; a comma stays at the end of the first line.
    const bool space = tell[cut] == ' ';
    // Drops the squeeze meant for the whole tell, so that the shorter line is fitted afresh.
    first->xScale = 1;
    first->setText(tell.substr(0, space ? cut : cut + kCommaBytes));
    fitWidth(*first, room);
    first->y = y - 6;
    caption(g, tell.substr(space ? cut + 1 : cut + kCommaBytes), font, kTellSize, x, y + 7, room)->name = name + "_2";
}

}  // namespace

void drawSignComparison(eng::Group& layer, float w, float cy, const std::string& font, const std::string& right,
                        const std::string& chosen, const std::string& lang) {
    // Half a column's width. With w = 320 it is 80: the centres are 84 and 236, and the grounds,
    // 136 wide, span 16 to 152 and 168 to 304 inside a panel from 8 to 312.
    const float half = w / 4;
    auto* panel = layer.add<eng::Rect>(w - 16, 250, eng::Color::rgb(40, 24, 12, 200));
    panel->name = "compare_panel";
    panel->cornerRadius = 10;
    panel->x = w / 2, panel->y = cy;
    struct Side {
        const std::string& sign;
        const char* mark;
        const char* which;
        float x;
    } sides[] = {{right, "images/tick.png", "right", half + 4}, {chosen, "images/cross.png", "chosen", w - half - 4}};
    for (const Side& s : sides) {
        const std::string which = s.which;
        auto* ground = layer.add<eng::Rect>(half * 2 - 24, half * 2 - 24, eng::Color::rgb(255, 248, 230));
        ground->cornerRadius = 8;
        ground->x = s.x, ground->y = cy - 30;
        auto* hand = layer.add<eng::Image>("zorvik/" + s.sign + ".png", half * 2 - 30, half * 2 - 30);
        hand->name = "compare_" + which;
        hand->x = s.x, hand->y = cy - 30;
        auto* mark = layer.add<eng::Image>(s.mark, 30, 30);
        // The mark's centre lies 10 inside the ground's top left corner at any width, so its 30
        // units stick out by 5.
        mark->x = s.x - half + 22, mark->y = cy - 30 - half + 22;
        caption(layer, signLabel(s.sign), font, 26, s.x, cy + half - 10, half * 2 - 16);
        tellLines(layer, signTell(s.sign, lang), font, s.x, cy + half + 18, half * 2 - 14,
                  "compare_" + which + "_tell");
    }
}

}  // namespace quindle
