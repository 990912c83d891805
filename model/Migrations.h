// The player database's schema versions. The version lives in SQLite's user_version (0 for the
// database the app shipped before it kept a history); each step brings a database from one
// version to the next inside one transaction, so a step is made whole or not at all and every
// table and row already there stays as it was. A new table is a new row at the end of the list
// in Migrations.cpp.
#pragma once
#include <string>
#include <vector>

namespace quindle {

class Database;

// The version the list of steps ends at.
int latestSchemaVersion();
// The database's version (user_version); -1 when it can't be read.
int schemaVersion(Database& db);

// Runs every step the database lacks, in order. False, with a console line, when a step fails
// (that step and those after it are not made; the steps before it stay). A database newer than
// this app is left as it is, and counts as ready. A table of a step the database has that is gone
// is made again (empty; the history's totals then counted anew), its name put in `remadeTables`;
// a version reset below what the tables show is set back.
bool migratePlayerDatabase(Database& db, std::vector<std::string>* remadeTables = nullptr);

}  // namespace quindle
