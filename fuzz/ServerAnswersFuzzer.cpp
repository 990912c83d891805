// The app's readers of the ranking server's answers on any body: the ranking list (read into
// rows, written back as the app stores it and read again to the same rows), the rank as the board
// shows it (valid UTF-8, cut to its length), and a registration's id.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/Utf8.h"
#include "model/RankingList.h"
#include "net/RankingRequests.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

bool sameRow(const quindle::RankingRow& a, const quindle::RankingRow& b) {
    return a.hasCountry == b.hasCountry && a.flag == b.flag && a.countryName == b.countryName &&
           a.playerName == b.playerName && a.gender == b.gender && a.age == b.age && a.totalScore == b.totalScore;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    if (auto rows = quindle::net::parseRankingList(body)) {
        const std::string stored =
            quindle::rankingRowsJson(*rows).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        const nlohmann::json reread = nlohmann::json::parse(stored, nullptr, false);
        require(!reread.is_discarded());
        const quindle::RankingRows again = quindle::readRankingRows(reread);
        require(again.size() == rows->size());
        // Rows of valid UTF-8 come back the same (a broken byte is stored as U+FFFD).
        if (eng::isValidUtf8(body))
            for (size_t i = 0; i < again.size(); ++i) require(sameRow(rows->at(i), again[i]));
    }
    constexpr size_t kMaxRankBytes = 256;  // as the board shows a rank
    std::string rank = eng::validUtf8(body.substr(0, kMaxRankBytes + 4));
    require(eng::isValidUtf8(rank));
    if (rank.size() > kMaxRankBytes) rank = eng::cutUtf8Bytes(rank, kMaxRankBytes);
    require(rank.size() <= kMaxRankBytes && eng::isValidUtf8(rank));
    if (quindle::net::isPlainToken(body)) require(!body.empty() && body.size() <= 64);
    return 0;
}
