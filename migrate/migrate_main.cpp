// vendrix-migrate: moves an office's data files between the SQLite files of a folder and
// a schema on a PostgreSQL server (the one a korvan.INI's [Storage] section names).
//   vendrix-migrate to-server FOLDER INI    the folder's files into the (empty) schema
//   vendrix-migrate to-files INI FOLDER     the schema into files in the folder (none there)
// The source is never changed. Exit status 0 when every file was copied and checked.

#include <cstdio>
#include <iostream>
#include <vector>

#include "data/dictionary.h"
#include "migrate/office_copy.h"
#include "platform/storage/pg_database.h"
#include "platform/storage/storage_choice.h"

using namespace vx;

namespace {
const char kUsage[] =
    "usage: vendrix-migrate to-server FOLDER INI\n"
    "       vendrix-migrate to-files INI FOLDER\n"
    "Copies an office's data files between the SQLite files of FOLDER and the schema on a\n"
    "PostgreSQL server that INI's [Storage] section names (Driver=PostgreSQL, Host, Port,\n"
    "Database, Schema, User, SSLMode; the password from ~/.pgpass, PGPASSFILE or\n"
    "PGPASSWORD). The target must hold no data; the source is never changed. Each file is\n"
    "copied in one transaction and checked by its count and a checksum.\n"
    "Exit status: 0 copied and checked, 1 a file was not, 2 called wrongly.\n";
}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    if (argc != 4 || (std::string(argv[1]) != "to-server" && std::string(argv[1]) != "to-files")) {
        std::cerr << kUsage;
        return 2;
    }
    const bool toServer = std::string(argv[1]) == "to-server";
    const std::string folder = toServer ? argv[2] : argv[3];
    const std::string ini = toServer ? argv[3] : argv[2];
    const auto choice = storage::readStorageChoice(ini);
    if (!choice.refused.empty() || !choice.server) {
        std::cerr << "vendrix-migrate: "
                  << (choice.refused.empty()
                          ? ini + " names no server ([Storage] Driver=PostgreSQL)"
                          : choice.refused)
                  << "\n";
        return 1;
    }
    if (!choice.warning.empty()) std::cerr << "vendrix-migrate: " << choice.warning << "\n";
    storage::Error e;
    auto server = storage::openPostgresDatabase(choice.settings, e);
    if (!server) {
        std::cerr << "vendrix-migrate: " << e.describe() << "\n";
        return 1;
    }
    auto files = storage::openSqliteDatabase(folder);
    std::vector<storage::TableDef> tables;
    for (const auto* f : data::allFiles()) tables.push_back(f->table);
    auto result = migrate::copyOffice(toServer ? *files : *server, toServer ? *server : *files,
                                      tables, [](const std::string& label, std::int64_t n) {
                                          std::cout << "\r" << label << ": " << n << " records"
                                                    << std::flush;
                                      });
    std::cout << "\n";
    for (const auto& t : result.tables)
        std::printf("%-10s %10lld records  checksum %016llx%s\n", t.label.c_str(),
                    static_cast<long long>(t.records), static_cast<unsigned long long>(t.checksum),
                    t.missing ? "  (no such file in the source: made empty)" : "");
    if (!result.ok) {
        std::cerr << "vendrix-migrate: " << result.error << "\n";
        return 1;
    }
    std::cout << "copied and checked\n";
    return 0;
}
