// The two sets of the sign browser, letters and numbers: the list and card screens are written
// once (SignList.cpp, SignCard.cpp) and differ only in the set they are given.
#pragma once
#include <string>
#include <vector>

namespace quindle {

struct SignSet {
    std::string listScene, cardScene;
    std::string checkScene;          // the card's sign signed to the camera
    std::vector<std::string> items;  // in order; model().imageNo is a 1-based place in it
    int columns = 0, rows = 0;
    float tileSize = 0;                // the tile background, square
    float pictureSize = 0;             // the sign picture on the tile, square
    float spacingX = 0, spacingY = 0;  // between tile centres
    std::string (*tileLabel)(const std::string& item) = nullptr;
    std::string (*caption)(const std::string& item) = nullptr;
};

const SignSet& letterSet();
const SignSet& numberSet();

// The sign picture of an item, as the resources name it.
std::string signPicture(const std::string& item);

// The corner of an item's picture where its tile label covers none of the fingers and hides
// least of the rest of the hand, as the pictures' generator found it: zorvik/labels.json, read
// once. An item the file does not name, or a file that can't be read, gets the top left.
enum class LabelCorner { TopLeft, TopRight, BottomLeft, BottomRight };
LabelCorner labelCorner(const std::string& item);
// Whether the label stands beside the picture, out over the tile's rim, because over the picture
// it would cover a finger in every corner ("top-left beside" in the file).
bool labelBeside(const std::string& item);

}  // namespace quindle
