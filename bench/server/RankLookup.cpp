// Rank lookup at a million players: the in-memory index (through Ranking, as
// a request uses it) beside the same question asked of SQLite with count(*)
// over the score index. Also writes the database and a file of ids that
// run.sh then serves to wrk.
//
//   bench_server_rank --db PATH [--players N] [--ids-out PATH]
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "server/Countries.h"
#include "server/PlayerId.h"
#include "server/Ranking.h"
#include "server/SqliteStore.h"
#include "server/TreapRankIndex.h"

using namespace quindle::server;
using Timer = std::chrono::steady_clock;

namespace {

double ms(Timer::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double us(Timer::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

long rssKiB() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Scores are multiples of 100 up to 100,000, as the game's are, so there are
// many ties; the sequence numbers are a shuffle, unrelated to the scores.
void generate(const std::string& path, long players, std::vector<std::string>& ids) {
    { SqliteStore schema(path, SyncMode::Normal); }
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db, "open");
    check(sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* st = nullptr;
    check(
        sqlite3_prepare_v2(db,
                           "INSERT INTO players (id, name, country, gender, age, total_score, level_reached, score_seq,"
                           " created_at, updated_at, score_at) VALUES ($1, $2, 'US', 'F', 10, $3, 1, $4, 0, 0, 0)",
                           -1, &st, nullptr),
        db, "prepare");
    std::mt19937_64 rng(1);
    std::vector<int64_t> seqs(static_cast<size_t>(players));
    for (long i = 0; i < players; ++i) seqs[static_cast<size_t>(i)] = i + 1;
    std::shuffle(seqs.begin(), seqs.end(), rng);
    for (long i = 0; i < players; ++i) {
        std::string id = PlayerId::generate().text();
        std::string name = "player" + std::to_string(i);
        sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 3, static_cast<int64_t>(rng() % 1001) * 100);
        sqlite3_bind_int64(st, 4, seqs[static_cast<size_t>(i)]);
        check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
        ids.push_back(std::move(id));
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

void readIds(const std::string& path, std::vector<std::string>& ids) {
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db, "open");
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT id FROM players", -1, &st, nullptr), db, "prepare");
    while (sqlite3_step(st) == SQLITE_ROW) ids.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
}

}  // namespace

int main(int argc, char** argv) {
    std::string dbPath, idsOut;
    long players = 1'000'000;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--db")) dbPath = argv[i + 1];
        else if (!std::strcmp(argv[i], "--players"))
            players = std::stol(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--ids-out"))
            idsOut = argv[i + 1];
    }
    if (dbPath.empty() || players < 1) {
        std::fprintf(stderr, "usage: bench_server_rank --db PATH [--players N] [--ids-out PATH]\n");
        return 2;
    }

    std::vector<std::string> ids;
    if (access(dbPath.c_str(), F_OK) != 0) {
        auto t0 = Timer::now();
        generate(dbPath, players, ids);
        std::printf("generated %zu players in %.1f s\n", ids.size(), ms(Timer::now() - t0) / 1000);
    } else {
        readIds(dbPath, ids);
        std::printf("database holds %zu players\n", ids.size());
    }

    Countries countries = Countries::load(kDefaultIsoCodesPath);
    SqliteStore store(dbPath, SyncMode::Normal);
    TreapRankIndex index;
    Ranking ranking(store, index, countries, 100, steadyClock());
    long rssBefore = rssKiB();
    auto t0 = Timer::now();
    size_t loaded = ranking.load();
    std::printf("index rebuilt from the database: %zu players in %.2f s, %.0f MiB resident\n", loaded,
                ms(Timer::now() - t0) / 1000, static_cast<double>(rssKiB() - rssBefore) / 1024);

    std::mt19937_64 rng(2);
    const int lookups = 200000;
    std::vector<double> idx;
    idx.reserve(lookups);
    volatile long long sink = 0;  // keeps the lookups from being optimised away
    auto all0 = Timer::now();
    for (int i = 0; i < lookups; ++i) {
        const std::string& id = ids[rng() % ids.size()];
        auto a = Timer::now();
        sink = sink + ranking.rank(id).value_or(0);
        idx.push_back(us(Timer::now() - a));
    }
    double total = ms(Timer::now() - all0);
    std::printf("rank, in-memory index:   p50 %.2f us   p99 %.2f us   (%d lookups, %.0f per second on one thread)\n",
                percentile(idx, 0.5), percentile(idx, 0.99), lookups, lookups / (total / 1000));

    sqlite3* db = nullptr;
    check(sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), db, "open");
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db,
                             "SELECT 1 + count(*) FROM players"
                             " WHERE total_score > (SELECT total_score FROM players WHERE id = $1)",
                             -1, &st, nullptr),
          db, "prepare");
    const int queries = 300;
    std::vector<double> sql;
    int mismatches = 0;
    for (int i = 0; i < queries; ++i) {
        const std::string& id = ids[rng() % ids.size()];
        auto a = Timer::now();
        sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_STATIC);
        check(sqlite3_step(st), db, "count");
        int64_t r = sqlite3_column_int64(st, 0);
        sqlite3_reset(st);
        sql.push_back(ms(Timer::now() - a));
        if (ranking.rank(id).value_or(-1) != r) ++mismatches;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    std::printf(
        "rank, SQL count(*) on the score index: p50 %.2f ms   p99 %.2f ms   (%d queries; %d answers differ from the "
        "index)\n",
        percentile(sql, 0.5), percentile(sql, 0.99), queries, mismatches);

    if (!idsOut.empty()) {
        std::ofstream out(idsOut);
        for (int i = 0; i < 10000; ++i) out << ids[rng() % ids.size()] << '\n';
    }
    return 0;
}
