// The app's reader of levels.json on any file: the records read, written back and read again
// are the same records, and the total the server is sent stays in its bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/LevelRecord.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

bool sameRecord(const quindle::LevelRecord& a, const quindle::LevelRecord& b) {
    return a.highscore == b.highscore && a.complete == b.complete && a.star == b.star && a.scoreTotal == b.scoreTotal &&
           a.held == b.held;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const nlohmann::json stored = nlohmann::json::parse(text, nullptr, false);
    if (stored.is_discarded()) return 0;
    const quindle::LevelList levels = quindle::readLevels(stored);
    const std::string written =
        quindle::levelsJson(levels).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const nlohmann::json reread = nlohmann::json::parse(written, nullptr, false);
    require(!reread.is_discarded());
    const quindle::LevelList again = quindle::readLevels(reread);
    require(again.size() == levels.size());
    for (size_t i = 0; i < levels.size(); ++i) require(sameRecord(levels[i], again[i]));
    const quindle::LevelTotal total = quindle::totalOfLevels(levels);
    require(total.reached >= 1 && total.total <= (1LL << 61) && total.total >= -(1LL << 61));
    quindle::LevelList played = levels;
    if (!played.empty()) played.front().countGame(1000);
    return 0;
}
