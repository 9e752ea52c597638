#pragma once
// Which driver a station uses, from the office's korvan.INI. With no [Storage] section (or
// Driver=SQLite) the data files are SQLite files in the data directory, as always. An
// office on a server names it there:
//
//   [Storage]
//   Driver=PostgreSQL
//   Host=db.office.lan        ; or the folder of the server's Unix socket
//   Port=5432
//   Database=vendrix
//   Schema=office1
//   User=vendrix_office1
//   SSLMode=verify-full
//
// Never a password: libpq takes it from ~/.pgpass, PGPASSFILE or PGPASSWORD, or else the
// station asks the user for it (kept in memory only). A password written there anyway is
// not used, and said so.

#include <memory>
#include <string>

#include "database.h"
#include "pg_connection.h"

namespace vx::storage {

struct StorageChoice {
    bool server = false;
    pg::ServerSettings settings;
    std::string refused;  // why the section cannot be followed (an unknown driver, a key missing)
    std::string warning;  // what of it is not used (a password)
};

inline constexpr const char* kStorageSection = "Storage";

// From the INI file at `iniPath` (a missing file chooses the SQLite files).
StorageChoice readStorageChoice(const std::string& iniPath);

// The station's database as chosen. A server that cannot be reached, refuses the login or
// lacks the schema gives a database whose every open fails with that cause (naming the
// server), so the program ends as it does on a file that cannot be opened.
// A server that asks for a password libpq does not find asks `prompt` (the station's
// dialog), up to three times.
std::unique_ptr<Database> openChosenDatabase(const std::string& directory,
                                             const StorageChoice& choice,
                                             pg::PasswordPrompt prompt = {});

}  // namespace vx::storage
