// The app's reader of ranking_data.json, the last list it was sent, on any file: read as the
// board reads it at start, and written back as it saves it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "model/RankingList.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const nlohmann::json stored = nlohmann::json::parse(text, nullptr, false);
    if (stored.is_discarded()) return 0;
    const quindle::RankingRows rows = quindle::readRankingRows(stored);
    require(rows.size() == (stored.is_array() ? stored.size() : 0));
    const std::string written =
        quindle::rankingRowsJson(rows).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    require(!nlohmann::json::parse(written, nullptr, false).is_discarded());
    return 0;
}
