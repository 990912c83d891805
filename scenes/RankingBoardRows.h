// The ranking board's table: where its columns lie, and how one ranking row is drawn from
// whatever the server sent. Private to RankingBoard.cpp.
#pragma once
#include <string>

#include "model/RankingList.h"

namespace eng {
class Group;
}

namespace quindle::board {

// Centres of the columns, relative to the panel's centre; the header and the rows share them.
struct Columns {
    static constexpr float kRank = -128, kCountry = -95, kPlayer = -30, kGender = 32, kAge = 80, kScore = 124;
};

struct TableGeometry {
    float panelX = 0, panelY = 0;  // the panel's centre
    static constexpr float kPanelW = 320, kPanelH = 260;
    static constexpr float kHeaderY = -110;   // the header's centre, from the panel's centre
    static constexpr float kFirstRowY = -85;  // slot 1's centre, from the panel's centre
    static constexpr float kRowPitch = 21.5f;
    float slotY(int slot) const { return panelY + kFirstRowY + float(slot - 1) * kRowPitch; }
};

// Where a row's items go: its pictures (background, medal, flag, gender) below the board's glow,
// its texts above it, so the glow never washes out a name or a number.
struct RowLayers {
    eng::Group& pictures;
    eng::Group& texts;
};

// Draws row `number` of the list into `slot` (1 to 10); `medal` adds the gold, silver or bronze
// bar of slots 1 to 3, under the number; the country's name is in `lang`. Items are named
// "row<slot>_<item>".
void drawRow(const RowLayers& layers, const TableGeometry& g, const RankingRow& row, int number, int slot, bool medal,
             const std::string& font, const std::string& lang);

}  // namespace quindle::board
