// The app's reader of playerinfo.json, the player's own record and settings, on any file: each
// member read as plain text, and the record reported again as it was read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/Utf8.h"
#include "model/PlayerInfo.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const nlohmann::json stored = nlohmann::json::parse(text, nullptr, false);
    if (stored.is_discarded()) return 0;
    const quindle::PlayerInfo info = quindle::readPlayerInfo(stored);
    const nlohmann::json reported = quindle::playerInfoJson(info);
    const std::string line = reported.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const quindle::PlayerInfo again = quindle::readPlayerInfo(nlohmann::json::parse(line, nullptr, false));
    for (const quindle::PlayerMember& m : quindle::kPlayerMembers) {
        if (eng::isValidUtf8(info.*m.field)) require(again.*m.field == info.*m.field);
    }
    return 0;
}
