/*
 * Turns the storage section of an INI file into a StorageChoice, and a StorageChoice into a
 * Database. A problem found while reading travels as text in `refused`, and the second function
 * hands it to a database object instead of connecting.
 */
#include "storage_choice.h"

#include "pg_database.h"
#include "platform/runtime/ini_file.h"
#include "platform/runtime/text.h"

namespace vx::storage {

StorageChoice readStorageChoice(const std::string& iniPath) {
    StorageChoice c;
    runtime::IniFile ini(iniPath);
    if (!ini.load()) {
        c.refused = iniPath + " cannot be read: " + ini.errorText();
        return c;
    }
    const std::string driver = runtime::upperAscii(ini.value(kStorageSection, "Driver", "SQLite"));
    // The name is upper-cased first, so "sqlite" and "SQLite" both end here, with server false and
    // refused empty.
    if (driver == "SQLITE") return c;
    if (driver != "POSTGRESQL") {
        c.refused = iniPath + ": [Storage] Driver=" + ini.value(kStorageSection, "Driver", "") +
                    " is not known (SQLite or PostgreSQL)";
        return c;
    }
    c.server = true;
    auto& s = c.settings;
    s.host = ini.value(kStorageSection, "Host", "");
    s.port = ini.value(kStorageSection, "Port", "");
    s.database = ini.value(kStorageSection, "Database", "");
    s.schema = ini.value(kStorageSection, "Schema", "");
    s.user = ini.value(kStorageSection, "User", "");
    s.sslmode = ini.value(kStorageSection, "SSLMode", "");
    if (ini.value(kStorageSection, "Password"))
        c.warning = iniPath +
                    ": [Storage] Password is not used; the password comes from "
                    "~/.pgpass, PGPASSFILE or PGPASSWORD";
    // server stays true here; the text in refused is what keeps openChosenDatabase from
    // connecting.
    if (s.schema.empty()) c.refused = iniPath + ": [Storage] names no Schema";
    return c;
}

std::unique_ptr<Database> openChosenDatabase(const std::string& directory,
                                             const StorageChoice& choice,
                                             pg::PasswordPrompt prompt) {
    // An INI file that failed to load also leaves server false, so refused is tested too;
    // otherwise that failure would open SQLite files.
    if (!choice.server && choice.refused.empty()) return openSqliteDatabase(directory);
    auto db = std::make_unique<pg::PgDatabase>(choice.settings);
    // Set before connect(), which may already have to ask for a password.
    db->setPasswordPrompt(std::move(prompt));
    if (!choice.refused.empty())
        db->refuse(Error{NotADataFile, choice.refused});
    else
        db->connect();  // a failure is kept and told at the first open
    return db;
}

}  // namespace vx::storage
