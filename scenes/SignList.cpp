// The list of the sign browser: a tile for each item of its set; a tile speaks its item and
// opens the item's card.
#include <algorithm>
#include <map>
#include <utility>

#include "model/Utility.h"
#include "scenes/SceneTable.h"
#include "scenes/SignScreen.h"

namespace quindle {
namespace {

constexpr float kTileFontSize = 30;
// The height of a capital or a digit of the bold font, as a share of its size.
constexpr float kCapHeight = 0.73f;
constexpr float kHomeGap = 2;  // between the home button and the tiles above it

// The spoken sounds are loaded on first use and kept: a child taps the same tiles over and over,
// and the audio service decodes a file anew on every load.
eng::SoundId spokenSound(eng::Audio& audio, const std::string& item) {
    static std::map<std::pair<eng::Audio*, std::string>, eng::SoundId> loaded;
    auto key = std::make_pair(&audio, item);
    auto it = loaded.find(key);
    if (it == loaded.end()) it = loaded.emplace(key, audio.load("letter_sound/" + item + ".mp3")).first;
    return it->second;
}

class SignList final : public SignScreen {
public:
    SignList(Model& model, const SignSet& set) : SignScreen(model, set) {}

private:
    void create() override {
        model().imageNo = 1;
        addBackground();
        // The grid is centred in the area above the banner; its places are filled row by row.
        const float x0 = width() / 2 - float(set_.columns - 1) * set_.spacingX / 2;
        const float y0 = usableHeight() / 2 - float(set_.rows - 1) * set_.spacingY / 2;
        eng::Button* home = addHome("scr_main");
        // On a short area the grid reaches down beside the home button: the button moves down,
        // as far as the area above the banner allows, to clear the tiles over it.
        const float homeLeft = home->x - kHomeSize / 2, homeRight = home->x + kHomeSize / 2;
        float clearY = 0;  // the lowest tile edge across the button's width
        for (int k = 0; k < size() && k < set_.columns * set_.rows; ++k) {
            const float x = x0 + float(k % set_.columns) * set_.spacingX;
            const float y = y0 + float(k / set_.columns) * set_.spacingY;
            addTile(set_.items[size_t(k)], k + 1, x, y);
            if (x + set_.tileSize / 2 > homeLeft && x - set_.tileSize / 2 < homeRight)
                clearY = std::max(clearY, y + set_.tileSize / 2);
        }
        home->y = std::clamp(clearY + kHomeGap + kHomeSize / 2, home->y, usableHeight() - kHomeSize / 2);
        view().toFront(home);
    }

    void addTile(const std::string& item, int position, float x, float y) {
        auto* bg = view().add<eng::Image>("images/quindle_bg.png", set_.tileSize, set_.tileSize);
        bg->x = x, bg->y = y;
        eng::ButtonOptions o;
        o.name = "tile_" + item;
        o.defaultFile = signPicture(item);
        o.width = o.height = set_.pictureSize;
        o.label = set_.tileLabel(item);
        o.font = font();
        o.fontSize = kTileFontSize;
        o.onRelease = [this, item, position](const eng::TouchEvent&) {
            if (!beginLeaving()) return;
            model().imageNo = position;
            engine().audio().play(spokenSound(engine().audio(), item));
            switchTo(set_.cardScene, eng::Effect::CrossFade, 250);
        };
        auto* tile = view().add<eng::Button>(engine().stage(), o);
        tile->x = x, tile->y = y;
        // A left-handed player sees the sign as a left hand makes it; the label stays as it reads.
        if (model().leftHanded && tile->picture()) tile->picture()->xScale = -1;
        // White letters over a light hand vanish: a dark rim keeps them readable. The label sits
        // in the picture's corner where it covers no finger, its letters just inside the
        // picture's edge (or the tile's, where every corner of the picture has a finger).
        if (eng::Text* label = tile->label()) {
            label->outlineWidth = 1.5f;
            label->outline = eng::Color::rgb(70, 40, 15, 230);
            const LabelCorner corner = labelCorner(item);
            // A mirrored picture has its empty corner on the other side.
            const bool right =
                (corner == LabelCorner::TopRight || corner == LabelCorner::BottomRight) != model().leftHanded;
            const bool bottom = corner == LabelCorner::BottomLeft || corner == LabelCorner::BottomRight;
            // Beside the picture: out to the tile's edge.
            const float half = (labelBeside(item) ? set_.tileSize : set_.pictureSize) / 2 - label->outlineWidth;
            const float dx = std::max(0.0f, half - label->width() / 2);
            const float dy = std::max(0.0f, half - kTileFontSize * kCapHeight / 2);
            label->x = right ? dx : -dx;
            label->y = bottom ? dy : -dy;
        }
    }
};

}  // namespace

std::unique_ptr<eng::Scene> newSignList(Model& model, const SignSet& set) {
    return std::make_unique<SignList>(model, set);
}

}  // namespace quindle
