// The sign browser, written once for both sets: a list screen of tiles and a card screen that
// steps through the set. The letter and number pairs differ only in the table they are given.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace eng {
class Scene;
}

namespace quindle {

struct SignSet {
    std::string listScene, cardScene;
    std::vector<std::string> items;  // in order; myapp().image_no is a 1-based place in it
    int columns = 0, rows = 0;
    float tileSize = 0;                // the tile background, square
    float pictureSize = 0;             // the sign picture on the tile, square
    float spacingX = 0, spacingY = 0;  // between tile centres
    std::string (*tileLabel)(const std::string& item) = nullptr;
    std::string (*caption)(const std::string& item) = nullptr;
};

const SignSet& letterSet();
const SignSet& numberSet();

std::unique_ptr<eng::Scene> newSignList(const SignSet& set);
std::unique_ptr<eng::Scene> newSignCard(const SignSet& set);

}  // namespace quindle
