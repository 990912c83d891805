// The ranking board's table: where its columns lie, and how one ranking row is drawn from
// whatever the server sent. Private to ranking_board.cpp.
#pragma once
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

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

// Whether the code is one or more ASCII letters, the only codes that name a flag picture.
bool lettersOnly(const std::string& code);
// A field shown as text: a string as it is, a number in decimal; nothing for a missing field, null,
// true/false, an object or an array.
std::optional<std::string> fieldText(const nlohmann::json& row, const char* key);

// Where a row's items go: its pictures (background, medal, flag, gender) below the board's glow,
// its texts above it, so the glow never washes out a name or a number.
struct RowLayers {
    eng::Group& pictures;
    eng::Group& texts;
};

// Draws row `number` of the list into `slot` (1 to 10); `medal` adds the gold, silver or bronze
// bar of slots 1 to 3, under the number. Items are named "row<slot>_<item>".
void drawRow(const RowLayers& layers, const TableGeometry& g, const nlohmann::json& row, int number, int slot,
             bool medal, const std::string& font);

}  // namespace quindle::board
