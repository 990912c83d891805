#include "model/Player.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <utility>

#include "engine/core/Console.h"
#include "model/DataNotices.h"
#include "model/Database.h"
#include "model/History.h"
#include "model/Migrations.h"
#include "model/Model.h"
#include "model/Utility.h"

namespace quindle {

namespace {

const char* kFile = "voc.sqlite";

constexpr const char* kSettingsTable =
    "CREATE TABLE IF NOT EXISTS player_settings ("
    " player INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " value TEXT NOT NULL,"
    " PRIMARY KEY (player, name))";

std::unique_ptr<Database> tryOpen(bool& broken) {
    broken = false;
    if (!setup_FILE(kFile)) return nullptr;
    std::string error;
    Database::OpenError kind;
    auto db = Database::open(pathIn(Folder::Documents, kFile), error, &kind);
    if (!db) {
        broken = kind == Database::OpenError::NotADatabase;
        eng::consoleLine(std::string(kFile) + " can't be opened: " + error);
        return nullptr;
    }
    if (!db->hasTable("playerinfo")) {
        broken = true;
        eng::consoleLine(std::string(kFile) + " has no table playerinfo");
        return nullptr;
    }
    return db;
}

// Whether SQLite finds every page of the file whole. quick_check leaves out only the check of
// each index against its table, which a launch can't afford on a long history.
bool isWhole(Database& db) {
    auto rows = db.query("PRAGMA quick_check");
    return rows && rows->size() == 1 && (*rows)[0].value("quick_check", "") == "ok";
}

std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The tables worth reading back from a damaged file: what the player typed and chose, and every
// answer. The history's totals are not among them: they are counted again from the answers.
const char* const kKeptTables[] = {"playerinfo", "player_settings", "answer_history", "word_answers"};

// Copies what can still be read of the damaged file into the new database, table by table, the
// columns both have: a table that can't be read whole is left out (it stays in the file).
void salvage(Database& db, const std::string& damagedPath) {
    if (!db.exec("ATTACH DATABASE ? AS damaged", {damagedPath})) return;
    db.exec(kSettingsTable);
    for (const char* table : kKeptTables) {
        auto columns = db.query(
            "SELECT m.name FROM pragma_table_info(?, 'main') AS m JOIN pragma_table_info(?, 'damaged') AS d "
            "ON m.name = d.name ORDER BY m.cid",
            {std::string(table), std::string(table)});
        if (!columns || columns->empty()) continue;
        std::string list;
        for (const auto& c : *columns) list += (list.empty() ? "" : ", ") + quoted(c.value("name", ""));
        if (!db.exec("INSERT OR REPLACE INTO main." + quoted(table) + " (" + list + ") SELECT " + list +
                     " FROM damaged." + quoted(table)))
            eng::consoleLine(std::string(kFile) + ": the table " + table + " could not be read back from " +
                             damagedPath);
    }
    db.exec("DETACH DATABASE damaged");
}

// Puts the damaged file aside with the journal SQLite may have left beside it, which belongs to
// that file and would otherwise be played into its replacement.
std::optional<std::string> putAside() {
    auto aside = keepAside(kFile);
    if (!aside) return std::nullopt;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::error_code ec;
        const std::string from = pathIn(Folder::Documents, std::string(kFile) + suffix);
        if (std::filesystem::exists(from, ec))
            std::filesystem::rename(from, pathIn(Folder::Documents, *aside + suffix), ec);
    }
    return aside;
}

}  // namespace

void openPlayerDatabase() {
    Model& app = appModel();
    // The old history writes out first, so the new one reads every answer given.
    app.history.reset();
    app.db.reset();
    bool broken = false;
    auto db = tryOpen(broken);
    // Once a run: the first menu looks the file over before anything is written to it.
    const bool firstLook = !std::exchange(app.databaseChecked, true);
    if (db && firstLook && !isWhole(*db)) {
        eng::consoleLine(std::string(kFile) + " fails its integrity check");
        db.reset();
        broken = true;
    }
    std::optional<std::string> aside;
    if (!db && broken) {
        aside = putAside();
        if (aside) {
            eng::consoleLine(std::string(kFile) + " kept aside as " + *aside + " and replaced from its seed");
            db = tryOpen(broken);
        }
    }
    if (!db) eng::consoleLine("running without the player database: the player record comes from playerinfo.json");
    app.db = std::move(db);
    std::vector<std::string> remade;
    const bool ready = app.db && migratePlayerDatabase(*app.db, &remade);
    if (ready && aside) salvage(*app.db, pathIn(Folder::Documents, *aside));
    if (ready) app.history = History::open(app.db->path(), kPlayerRow, wallNowMs);
    if (aside) tellPlayer("data_damaged");
    else if (!remade.empty())
        tellPlayer("data_remade");
    if (firstLook) checkProgressKept(pathIn(Folder::Documents, kFile));
}

void closePlayerDatabase() {
    Model& app = appModel();
    app.history.reset();
    app.db.reset();
}

void readPlayerRow() {
    Model& app = appModel();
    if (!app.db) return;
    auto rows = app.db->query("SELECT * FROM playerinfo WHERE id = ?", {1LL});
    if (!rows || rows->empty()) return;
    const nlohmann::json& row = rows->front();
    PlayerInfo& info = app.playerInfo;
    for (size_t m = 0; m < std::size(kPlayerMembers); ++m) {
        const PlayerMember& member = kPlayerMembers[m];
        if (!row.contains(member.name)) continue;
        const nlohmann::json& column = row[member.name];
        info.*member.field = memberText(column);
        info.held.set(m, !column.is_null());
        info.others.erase(member.name);
    }
}

std::string profileFieldProblem(const PlayerInfo& info) {
    // The ranking server's own limits: an age that is a whole number from 0 to 130, or none at all.
    constexpr long long kMaxAge = 130;
    constexpr size_t kMaxNameBytes = 64;
    const std::string& age = info.age;
    const bool digits =
        age.size() <= 18 && std::all_of(age.begin(), age.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits || (!age.empty() && std::stoll(age) > kMaxAge)) return "age_range";
    if (info.name.size() > kMaxNameBytes) return "name_long";
    return "";
}

bool storeProfile() {
    Model& app = appModel();
    if (!app.db) return false;
    const PlayerInfo& info = app.playerInfo;
    auto updated = app.db->query("UPDATE playerinfo SET name = ?, gender = ?, age = ? WHERE id = ? RETURNING id",
                                 {info.name, info.gender, info.age, kPlayerRow});
    if (!updated) return false;
    if (!updated->empty()) return true;
    eng::consoleLine(std::string(kFile) + " has no row 1: it is created");
    return app.db->exec(
        "INSERT INTO playerinfo (id, name, gender, age, connected, player_id) VALUES (?, ?, ?, ?, ?, ?)",
        {kPlayerRow, info.name, info.gender, info.age, info.connected, info.playerId});
}

void storeRegistration(const std::string& playerId) {
    Model& app = appModel();
    if (!app.db) return;
    app.db->exec("UPDATE playerinfo SET connected = ?, name = ?, player_id = ? WHERE id = ?",
                 {std::string("TRUE"), app.playerInfo.name, playerId, 1LL});
}

void readPlayerSettings() {
    Model& app = appModel();
    app.leftHanded = false;
    app.musicOn = true;
    if (!app.db || !app.db->hasTable("player_settings")) return;
    auto rows = app.db->query("SELECT name, value FROM player_settings WHERE player = ?", {kPlayerRow});
    if (!rows) return;
    for (const nlohmann::json& row : *rows)
        if (row.value("name", "") == "left_handed") app.leftHanded = row["value"] == "1";
        else if (row.value("name", "") == "music_on")
            app.musicOn = row["value"] != "0";
}

bool storeLeftHanded(bool on) {
    Model& app = appModel();
    app.leftHanded = on;
    if (!app.db) return false;
    if (!app.db->exec(kSettingsTable) ||
        !app.db->exec("INSERT OR REPLACE INTO player_settings (player, name, value) VALUES (?, ?, ?)",
                      {kPlayerRow, std::string("left_handed"), std::string(on ? "1" : "0")})) {
        eng::consoleLine(std::string(kFile) + ": the left-handed setting could not be stored");
        return false;
    }
    return true;
}

std::string registrationKey() {
    Model& app = appModel();
    if (!app.db) return "";
    auto isHex = [](const std::string& k) {
        return k.size() == 32 &&
               std::all_of(k.begin(), k.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    };
    if (std::string key = playerSetting("registration_key"); isHex(key)) return key;
    std::random_device random;
    std::string key;
    static const char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 4; ++i) {  // 128 bits
        const uint32_t word = random();
        for (int b = 0; b < 4; ++b) key += {kHex[(word >> (8 * b + 4)) & 15], kHex[(word >> (8 * b)) & 15]};
    }
    // A key that can't be kept is still sent; the next registration then makes another.
    if (!storePlayerSetting("registration_key", key))
        eng::consoleLine(std::string(kFile) + ": the registration key could not be stored");
    return key;
}

std::string playerSetting(const std::string& name) {
    Model& app = appModel();
    if (!app.db || !app.db->hasTable("player_settings")) return "";
    auto rows = app.db->query("SELECT value FROM player_settings WHERE player = ? AND name = ?", {kPlayerRow, name});
    return rows && !rows->empty() ? (*rows)[0].value("value", "") : "";
}

bool storePlayerSetting(const std::string& name, const std::string& value) {
    Model& app = appModel();
    return app.db && app.db->exec(kSettingsTable) &&
           app.db->exec("INSERT OR REPLACE INTO player_settings (player, name, value) VALUES (?, ?, ?)",
                        {kPlayerRow, name, value});
}

bool storeMusicOn(bool on) {
    appModel().musicOn = on;
    if (storePlayerSetting("music_on", on ? "1" : "0")) return true;
    eng::consoleLine(std::string(kFile) + ": the music setting could not be stored");
    return false;
}

}  // namespace quindle
