// The letter and number sets: their items, grids, labels and captions.
#include "scenes/SignSet.h"

#include <cctype>
#include <map>
#include <sstream>

#include "engine/core/Console.h"
#include "model/Utility.h"

#include "scenes/LetterQuestion.h"

namespace quindle {

namespace {

// Works byte by byte, so it suits letters of a single byte. The cast matters: toupper is undefined
// for a negative char.
std::string upper(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string letterLabel(const std::string& item) { return upper(item); }
// Both cases side by side: "a" gives "A a".
std::string letterCaption(const std::string& item) { return upper(item) + " " + item; }
std::string numberText(const std::string& item) { return item; }

}  // namespace

std::string signPicture(const std::string& item) { return "zorvik/" + item + ".png"; }

namespace {

// The defaults are what an item without a usable entry in the table gets: top left, inside the
// picture.
struct LabelPlace {
    LabelCorner corner = LabelCorner::TopLeft;
    bool beside = false;
};

// The table is read on the first call and kept, so later changes to the file don't show until the
// next start. The reference returned stays valid, as both the map and the fallback are static.
const LabelPlace& labelPlace(const std::string& item) {
    static const std::map<std::string, LabelPlace> places = [] {
        std::map<std::string, LabelPlace> out;
        const std::map<std::string, LabelCorner> names = {{"top-left", LabelCorner::TopLeft},
                                                          {"top-right", LabelCorner::TopRight},
                                                          {"bottom-left", LabelCorner::BottomLeft},
                                                          {"bottom-right", LabelCorner::BottomRight}};
        auto text = jsonFile("zorvik/labels.json", Folder::Resources);
        // With exceptions off, malformed text gives a discarded value, and no text gives null.
        // Neither is an object, so both end in the fallback below.
        nlohmann::json table = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        if (!table.is_object()) {
            eng::consoleLine("zorvik/labels.json can't be read; the tile labels go top left");
            return out;
        }
        // "top-left", or a corner followed by words: "beside" (out over the tile's rim) and
        // others that only the pictures' generator reads.
        for (const auto& [key, value] : table.items()) {
            // A bad entry is skipped on its own; the rest of the table still counts.
            if (!value.is_string()) continue;
            std::istringstream words(value.get<std::string>());
            std::string corner, word;
            // "bottom-left beside" gives BottomLeft with beside set. An empty string leaves the
            // corner empty, which matches no name, so the entry is skipped.
            words >> corner;
            auto it = names.find(corner);
            if (it == names.end()) continue;
            LabelPlace place;
            place.corner = it->second;
            while (words >> word) place.beside = place.beside || word == "beside";
            out[key] = place;
        }
        return out;
    }();
    static const LabelPlace none;
    auto it = places.find(item);
    return it == places.end() ? none : it->second;
}

}  // namespace

LabelCorner labelCorner(const std::string& item) { return labelPlace(item).corner; }
bool labelBeside(const std::string& item) { return labelPlace(item).beside; }

// Built on first use and kept to the end of the program: the screens hold a reference to the set,
// not a copy.
const SignSet& letterSet() {
    static const SignSet s = [] {
        SignSet l;
        l.listScene = "scr_quindle_list";
        l.cardScene = "scr_quindle_content";
        l.checkScene = "scr_sign_check";
        l.items = alphabet();
        // 28 places; the list makes no tile for an item beyond columns times rows.
        l.columns = 4, l.rows = 7;
        // Tiles are 5 narrower than the column step but 5 taller than the row step, so
        // neighbouring rows overlap slightly. The whole grid takes 275 by 425.
        l.tileSize = 65, l.pictureSize = 50;
        l.spacingX = 70, l.spacingY = 60;
        l.tileLabel = letterLabel;
        l.caption = letterCaption;
        return l;
    }();
    return s;
}

const SignSet& numberSet() {
    static const SignSet s = [] {
        SignSet n;
        n.listScene = "scr_quindle_list_numbers";
        n.cardScene = "scr_quindle_content_number";
        n.checkScene = "scr_sign_check_number";
        // Ten items in twelve places: "10" has index 9, so it starts the fourth row alone.
        for (int i = 1; i <= 10; ++i) n.items.push_back(std::to_string(i));
        n.columns = 3, n.rows = 4;
        n.tileSize = 75, n.pictureSize = 60;
        n.spacingX = 75, n.spacingY = 70;
        // A number reads the same on its tile and on its card, so one function serves both.
        n.tileLabel = numberText;
        n.caption = numberText;
        return n;
    }();
    return s;
}

}  // namespace quindle
