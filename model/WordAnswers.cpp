/*
 * Turns each typed word into stored answers and reads them back as scores. storeWordAnswer lines
 * the typed text up with the right word, and the resulting pairs give both the missed letters and
 * the letter answers handed to the history. Without a history only the word itself is inserted,
 * straight into the database. The score readers use the main connection, so they flush the history
 * first. The screen's settings take a separate path, as short texts that are checked when read.
 */
#include "model/WordAnswers.h"

#include <algorithm>

#include "engine/core/Ascii.h"
#include "engine/core/Console.h"
#include "model/DataNotices.h"
#include "model/Database.h"
#include "model/History.h"
#include "model/Model.h"
#include "model/Player.h"

namespace quindle {

std::string normalizedAnswer(const std::string& typed) {
    std::string out;
    for (char c : typed) {
        if (c == ' ' || c == '\t') continue;
        out += eng::asciiLower(c);
    }
    return out;
}

// Fills a table of edit costs, then walks it back from the full lengths to recover one cheapest
// line-up. "cat" against "ct" costs 1 and gives (c,c), (a,0), (t,t). The comparison is
// case-sensitive, so the caller passes the typed word already normalized.
std::vector<LetterPair> lineUp(const std::string& word, const std::string& typed) {
    const size_t n = word.size(), m = typed.size();
    // cost[i][j]: the fewest changes from the first i letters of the word to the first j typed.
    std::vector<std::vector<int>> cost(n + 1, std::vector<int>(m + 1));
    for (size_t i = 0; i <= n; ++i) cost[i][0] = int(i);
    for (size_t j = 0; j <= m; ++j) cost[0][j] = int(j);
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j)
            cost[i][j] = std::min(
                {cost[i - 1][j - 1] + (word[i - 1] == typed[j - 1] ? 0 : 1), cost[i - 1][j] + 1, cost[i][j - 1] + 1});
    std::vector<LetterPair> out;
    size_t i = n, j = m;
    // On a tie the changed letter wins over a gap: "ab" typed as "ba" becomes (a,b), (b,a),
    // although two gaps would also cost 2.
    while (i > 0 || j > 0) {
        if (i > 0 && j > 0 && cost[i][j] == cost[i - 1][j - 1] + (word[i - 1] == typed[j - 1] ? 0 : 1)) {
            out.push_back({word[i - 1], typed[j - 1]});
            --i, --j;
        } else if (i > 0 && cost[i][j] == cost[i - 1][j] + 1) {
            out.push_back({word[i - 1], 0});
            --i;
        } else {
            // Here j is above 0: either i has reached 0, or the cost can only have come from the
            // cell to the left.
            out.push_back({0, typed[j - 1]});
            --j;
        }
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// A letter typed in excess has no right letter and adds nothing, so "caat" for "cat" misses "".
std::string missedLetters(const std::vector<LetterPair>& pairs) {
    std::string out;
    for (const LetterPair& p : pairs)
        if (p.right && !p.same()) out += p.right;
    return out;
}

bool storeWordAnswer(const WordAnswer& a, double answerMs) {
    Model& app = appModel();
    const std::vector<LetterPair> pairs = lineUp(a.word, normalizedAnswer(a.typed));
    const WordRecord word{a.word, a.typed, a.right ? "" : missedLetters(pairs), a.lettersPerSecond, a.right};
    if (History* h = app.history.get()) {
        std::vector<Answer> letters;
        for (const LetterPair& p : pairs) {
            if (!p.right) continue;
            // A gap (0) or a character outside a to z is recorded as an empty answer. A skipped
            // word therefore gives an empty answer for each of its letters.
            const bool letter = p.typed >= 'a' && p.typed <= 'z';
            letters.push_back(
                {"words", std::string(1, p.right), letter ? std::string(1, p.typed) : "", answerMsOf(answerMs)});
        }
        h->recordWord(word, letters);
        return true;
    }
    // Without a history the letters are kept nowhere; the word still counts for the scores.
    if (app.db && app.db->exec("INSERT INTO word_answers (player, word, letters_per_second, correct, typed, missed, "
                               "answered_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
                               {kPlayerRow, word.word, word.lettersPerSecond, (long long)word.right, word.typed,
                                word.missed, (long long)wallNowMs()}))
        return true;
    eng::consoleLine("voc.sqlite: the word answer could not be stored");
    if (app.db) progressNotKept(app.db->path());
    return false;
}

namespace {

// The scores are read on the main connection: what the history's writer still holds goes first.
void flushHistory() {
    if (History* h = appModel().history.get()) h->flush();
}

}  // namespace

WordScores readWordScores() {
    WordScores s;
    Model& app = appModel();
    flushHistory();
    if (!app.db || !app.db->hasTable("word_answers")) return s;
    auto best = app.db->query(
        "SELECT MAX(letters_per_second) AS best FROM word_answers WHERE player = ? AND correct = 1", {kPlayerRow});
    // MAX over no rows still returns one row, holding NULL, so the type is checked before the
    // value is taken.
    if (best && !best->empty() && (*best)[0]["best"].is_number()) s.bestSpeed = (*best)[0]["best"];
    // Counts right answers with an id above the last wrong one: right, wrong, right, right gives
    // 2. COALESCE covers a player with no wrong answer, since comparing with NULL would match no
    // row.
    auto streak = app.db->query(
        "SELECT COUNT(*) AS n FROM word_answers WHERE player = ? AND correct = 1 AND id > "
        "(SELECT COALESCE(MAX(id), 0) FROM word_answers WHERE player = ? AND correct = 0)",
        {kPlayerRow, kPlayerRow});
    if (streak && !streak->empty()) s.streak = (*streak)[0].value("n", 0);
    return s;
}

// A word answered twice appears twice.
std::vector<std::string> answeredWords() {
    std::vector<std::string> out;
    Model& app = appModel();
    flushHistory();
    if (!app.db || !app.db->hasTable("word_answers")) return out;
    auto rows = app.db->query("SELECT word FROM word_answers WHERE player = ? ORDER BY id", {kPlayerRow});
    if (rows)
        for (const auto& r : *rows)
            if (r["word"].is_string()) out.push_back(r["word"]);
    return out;
}

namespace {

// Text that isn't one to three digits gives the fallback; the length limit also keeps stoi from
// overflowing. Other numbers are clamped: for the speed, "12" becomes 8 and "0" becomes 1, while
// "-2" gives the fallback.
int settingNumber(const char* name, int fallback, int lo, int hi) {
    const std::string v = playerSetting(name);
    if (v.empty() || v.size() > 3 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return fallback;
    return std::clamp(std::stoi(v), lo, hi);
}

}  // namespace

WordSettings readWordSettings() {
    WordSettings s;
    s.speed = settingNumber("words_speed", s.speed, WordSettings::kSlowest, WordSettings::kFastest);
    s.longest = settingNumber("words_longest", s.longest, WordSettings::kShortest, WordSettings::kLongest);
    const std::string kind = playerSetting("words_kind");
    if (kind == "words" || kind == "names" || kind == "both") s.kind = kind;
    // A setting never stored reads as empty, which leaves autoplay on.
    s.autoplay = playerSetting("words_autoplay") != "0";
    return s;
}

bool storeWordSettings(const WordSettings& s) {
    const bool ok = storePlayerSetting("words_speed", std::to_string(s.speed)) &&
                    storePlayerSetting("words_longest", std::to_string(s.longest)) &&
                    storePlayerSetting("words_kind", s.kind) &&
                    storePlayerSetting("words_autoplay", s.autoplay ? "1" : "0");
    if (!ok) eng::consoleLine("voc.sqlite: the word reading settings could not be stored");
    return ok;
}

}  // namespace quindle
