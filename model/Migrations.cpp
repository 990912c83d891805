// The steps of the player database's schema, oldest first. To add a table: append a step with
// the next version, its statements, and (when rows must be moved or computed) a function run
// after them in the same transaction. Never change a step that has shipped: databases out there
// already have it.
#include "model/Migrations.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Console.h"
#include "model/Database.h"

namespace quindle {

namespace {

struct Step {
    int version;       // the version the database has after this step
    const char* what;  // for the console
    std::vector<const char*> statements;
    bool (*run)(Database&) = nullptr;
};

const Step kSteps[] = {
    {1,
     "answer history",
     {
         // Every answer given, in the order given. `player` is the row of playerinfo it belongs
         // to; `asked` and `answered` are sign ids ("a", "10"), `answered` "" when none was given;
         // `answered_at` is ms since 1970 (UTC) and `day` the player's own date then.
         "CREATE TABLE answer_history ("
         " id INTEGER PRIMARY KEY AUTOINCREMENT,"
         " player INTEGER NOT NULL,"
         " mode TEXT NOT NULL,"
         " asked TEXT NOT NULL,"
         " answered TEXT NOT NULL,"
         " correct INTEGER NOT NULL,"
         " answer_ms INTEGER NOT NULL,"
         " answered_at INTEGER NOT NULL,"
         " day TEXT NOT NULL)",
         "CREATE INDEX answer_history_player ON answer_history (player)",
         // What the history adds up to, kept up to date with each answer, so no screen has to
         // read the whole history: each sign's box (model/Mastery.h), the confusions (which sign was
         // answered for which, how often), the answers per day, and the last answer counted in.
         "CREATE TABLE sign_memory ("
         " player INTEGER NOT NULL,"
         " sign TEXT NOT NULL,"
         " box INTEGER NOT NULL,"
         " due_at INTEGER NOT NULL,"
         " last_at INTEGER NOT NULL,"
         " right_count INTEGER NOT NULL,"
         " wrong_count INTEGER NOT NULL,"
         " streak INTEGER NOT NULL,"
         " PRIMARY KEY (player, sign))",
         "CREATE TABLE confusions ("
         " player INTEGER NOT NULL,"
         " asked TEXT NOT NULL,"
         " answered TEXT NOT NULL,"
         " times INTEGER NOT NULL,"
         " last_at INTEGER NOT NULL,"
         " PRIMARY KEY (player, asked, answered))",
         "CREATE TABLE daily_answers ("
         " player INTEGER NOT NULL,"
         " day TEXT NOT NULL,"
         " right_count INTEGER NOT NULL,"
         " wrong_count INTEGER NOT NULL,"
         " PRIMARY KEY (player, day))",
         "CREATE TABLE history_counted ("
         " player INTEGER PRIMARY KEY,"
         " last_id INTEGER NOT NULL)",
     }},
    {2,
     "word answers",
     {
         // Each word of the word-reading screen answered (or skipped: typed ""): the speed it was
         // spelled at (the slowest of its replays), right or not, and the word's letters read
         // wrong or left out, in order. `answered_at` is ms since 1970 (UTC).
         "CREATE TABLE word_answers ("
         " id INTEGER PRIMARY KEY AUTOINCREMENT,"
         " player INTEGER NOT NULL,"
         " word TEXT NOT NULL,"
         " letters_per_second REAL NOT NULL,"
         " correct INTEGER NOT NULL,"
         " typed TEXT NOT NULL,"
         " missed TEXT NOT NULL,"
         " answered_at INTEGER NOT NULL)",
         "CREATE INDEX word_answers_player ON word_answers (player)",
     }},
};

bool runStep(Database& db, const Step& step) {
    Transaction t(db);
    if (!t.began()) return false;
    for (const char* sql : step.statements)
        if (!db.exec(sql)) return false;
    if (step.run && !step.run(db)) return false;
    // user_version takes no bound parameter; the value is our own constant.
    if (!db.exec("PRAGMA user_version = " + std::to_string(step.version))) return false;
    return t.commit();
}

}  // namespace

int latestSchemaVersion() { return std::end(kSteps)[-1].version; }

int schemaVersion(Database& db) {
    auto rows = db.query("PRAGMA user_version");
    if (!rows || rows->empty()) return -1;
    return (*rows)[0].value("user_version", -1);
}

namespace {

// The table a statement creates, or its index is on; "" for any other statement.
std::string tableOf(const std::string& sql) {
    auto word = [&](size_t from) {
        size_t end = sql.find_first_of(" (", from);
        return sql.substr(from, end - from);
    };
    if (sql.rfind("CREATE TABLE ", 0) == 0) return word(13);
    if (sql.rfind("CREATE INDEX ", 0) == 0) {
        size_t on = sql.find(" ON ");
        return on == std::string::npos ? "" : word(on + 4);
    }
    return "";
}

bool hasTablesOf(Database& db, const Step& step) {
    for (const char* sql : step.statements)
        if (std::string t = tableOf(sql); !t.empty() && !db.hasTable(t)) return false;
    return true;
}

// The totals of the answer history count the answers up to history_counted's last id. A totals
// table made anew leaves them short: all of them are counted again from the answers when the
// history opens. An answer history made anew numbers its answers from 1 again: the totals stay
// and count on from there.
bool recount(Database& db, const std::vector<std::string>& remade) {
    auto made = [&](const char* t) { return std::find(remade.begin(), remade.end(), t) != remade.end(); };
    if (made("sign_memory") || made("confusions") || made("daily_answers") || made("history_counted")) {
        for (const char* t : {"sign_memory", "confusions", "daily_answers", "history_counted"})
            if (!db.exec(std::string("DELETE FROM ") + t)) return false;
    } else if (made("answer_history")) {
        return db.exec("DELETE FROM history_counted");
    }
    return true;
}

// Makes again the tables of the steps the database already has that are gone from it (with
// their indexes), in one transaction.
bool remakeMissing(Database& db, int have, std::vector<std::string>& remade) {
    std::vector<const char*> wanted;
    for (const Step& step : kSteps) {
        if (step.version > have) break;
        for (const char* sql : step.statements)
            if (std::string t = tableOf(sql); !t.empty() && !db.hasTable(t)) wanted.push_back(sql);
    }
    if (wanted.empty()) return true;
    Transaction t(db);
    if (!t.began()) return false;
    for (const char* sql : wanted) {
        if (std::string(sql).rfind("CREATE TABLE ", 0) == 0) remade.push_back(tableOf(sql));
        if (!db.exec(sql)) return false;
    }
    return recount(db, remade) && t.commit();
}

}  // namespace

bool migratePlayerDatabase(Database& db, std::vector<std::string>* remadeTables) {
    int have = schemaVersion(db);
    if (have < 0) return false;
    if (have > latestSchemaVersion()) {
        eng::consoleLine("voc.sqlite: schema version " + std::to_string(have) + " is newer than this app's " +
                         std::to_string(latestSchemaVersion()) + "; left as it is");
        return true;
    }
    // A version reset to an older one (a tool, a restored header) while the steps' tables are all
    // there: the database is taken at the version its tables show, not made again over them.
    int shown = have;
    for (const Step& step : kSteps)
        if (step.version > shown && hasTablesOf(db, step)) shown = step.version;
        else if (step.version > shown)
            break;
    if (shown > have) {
        if (!db.exec("PRAGMA user_version = " + std::to_string(shown))) return false;
        eng::consoleLine("voc.sqlite: its schema version read " + std::to_string(have) +
                         " though it has the tables of " + std::to_string(shown) + "; set to " + std::to_string(shown));
        have = shown;
    }
    std::vector<std::string> remade;
    const bool repaired = remakeMissing(db, have, remade);
    if (!remade.empty() || !repaired) {
        std::string names;
        for (const std::string& t : remade) names += (names.empty() ? "" : ", ") + t;
        eng::consoleLine(repaired ? "voc.sqlite: the missing tables " + names + " were made again"
                                  : "voc.sqlite: its missing tables could not be made again");
    }
    if (!repaired) return false;
    if (remadeTables) *remadeTables = remade;
    for (const Step& step : kSteps) {
        if (step.version <= have) continue;
        if (!runStep(db, step)) {
            eng::consoleLine("voc.sqlite: the step to version " + std::to_string(step.version) + " (" + step.what +
                             ") failed; the database stays at version " + std::to_string(schemaVersion(db)));
            return false;
        }
    }
    return true;
}

}  // namespace quindle
