// One ranking row on the board, drawn item by item from what the row holds.
#include "scenes/RankingBoardRows.h"

#include <algorithm>
#include <optional>

#include "engine/core/Utf8.h"
#include "engine/display/Shapes.h"
#include "model/CountryNames.h"
#include "model/Translations.h"
#include "scenes/ProgressLook.h"

namespace quindle::board {

namespace {

const eng::Color kInk = eng::Color::rgb(74, 44, 16);

template <class T>
T* named(T* obj, int slot, const char* item) {
    obj->name = "row" + std::to_string(slot) + "_" + item;
    return obj;
}

}  // namespace

void drawRow(const RowLayers& layers, const TableGeometry& g, const RankingRow& row, int number, int slot, bool medal,
             const std::string& font, const std::string& lang) {
    const float y = g.slotY(slot);
    const float x0 = g.panelX;
    eng::Group& pictures = layers.pictures;
    eng::Group& texts = layers.texts;

    auto* bg = named(pictures.add<eng::Image>("images/rank_4.png", 300, 20), slot, "bg");
    bg->setPosition(x0, y);

    if (medal && slot >= 1 && slot <= 3) {
        auto* bar =
            named(pictures.add<eng::Image>("images/rank_" + std::to_string(slot) + ".png", 300, 20), slot, "medal");
        bar->setPosition(x0, y);
    }

    auto* rank = named(texts.add<eng::Text>(std::to_string(number), font, 12, kInk), slot, "rank");
    rank->setPosition(x0 + Columns::kRank, y);

    if (row.flag) {
        auto* flag = named(pictures.add<eng::Image>("country/" + *row.flag + ".png", 20, 17), slot, "flag");
        flag->setPosition(x0 + Columns::kCountry, y);
        // Without metrics (no renderer) nothing can be looked up, so the flag stays.
        if (eng::metrics() && !flag->found()) flag->removeSelf();
    }

    if (row.playerName) {
        auto* t = named(texts.add<eng::Text>(eng::cutUtf8(*row.playerName, 10), font, 12, kInk), slot, "name");
        t->setPosition(x0 + Columns::kPlayer, row.countryName ? y - 3 : y);
    }
    if (row.countryName) {
        // In the interface's language where the code names a country we know; in English, and
        // for any other code, as the server sent it.
        std::optional<std::string> name;
        if (row.flag && languageColumn(lang) != 0) name = countryName(*row.flag, lang);
        auto* t =
            named(texts.add<eng::Text>("(" + name.value_or(*row.countryName) + ")", font, 7, kInk), slot, "country");
        t->setPosition(x0 + Columns::kPlayer, y + 6);
        // From the flag's edge to the gender picture, either side of the column's centre.
        fitWidth(*t, 2 * std::min(Columns::kPlayer - Columns::kCountry - 10, Columns::kGender - 5 - Columns::kPlayer));
    }

    if (row.gender) {
        const bool male = *row.gender == Gender::Male;
        auto* pic =
            named(pictures.add<eng::Image>(male ? "images/boy.png" : "images/girl.png", 10, 20), slot, "gender");
        pic->setPosition(x0 + Columns::kGender, y);
    }

    if (row.age) {
        auto* t = named(texts.add<eng::Text>(*row.age, font, 12, kInk), slot, "age");
        t->setPosition(x0 + Columns::kAge, y);
    }
    if (row.totalScore) {
        auto* t = named(texts.add<eng::Text>(*row.totalScore, font, 10, kInk), slot, "score");
        t->setPosition(x0 + Columns::kScore, y);
    }
}
}  // namespace quindle::board
