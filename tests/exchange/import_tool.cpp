// The import in a process of its own, for the test that kills it between batches:
//   vx_import_tool DIR FILE   imports FILE (CSV, mapping guessed, matched by company and
//                             name) into DIR's Contacts a row per batch, printing
//                             "batch N" after each commit and pausing 20 ms, until killed
//                             or done ("done").
//   vx_import_tool --survey FILE...
//                             imports each CSV or vCard FILE as the window guesses it
//                             into an empty folder of its own and prints a line a file:
//                             its contacts added, refused, values kept in Remarks, lines
//                             passed over and why the import stopped, if it did; then
//                             the totals (tools/import-survey runs it over a folder).
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numeric>
#include <thread>

#include "data/data_files.h"
#include "exchange/contact_import.h"
#include "exchange/import_file.h"
#include "exchange/import_setup.h"

using namespace vx;

namespace {

int survey(int count, char** paths) {
    std::int64_t added = 0, refused = 0, kept = 0, passed = 0;
    std::cout << "file\tin\trefused\tto Remarks\tpassed over\tstopped\n";
    for (int i = 0; i < count; ++i) {
        std::string dir = (std::filesystem::temp_directory_path() / "vx-survey-XXXXXX").string();
        if (!mkdtemp(dir.data())) return 1;
        {
            runtime::ScriptedSink sink;
            runtime::ErrorManager errors(&sink);
            data::DataFiles files(storage::openSqliteDatabase(dir), errors);
            files.contacts().fm.open();
            std::unique_ptr<exchange::ImportTable> table;
            if (exchange::looksLikeVCard(paths[i])) {
                table = std::make_unique<exchange::VCardTable>(
                    exchange::VCardTable::fromFile(paths[i]));
            } else {
                std::ifstream in(paths[i], std::ios::binary);
                table =
                    std::make_unique<exchange::CsvTable>(paths[i], exchange::detectCsvFormat(in));
            }
            exchange::ImportOptions options;
            exchange::guessOptions(*table, options);
            exchange::ContactImport import(files, *table, options);
            const bool ran = import.run();
            std::int64_t inRemarks = 0, over = 0;
            for (const auto& [label, n] : import.keptInRemarks()) inRemarks += n;
            std::string stopped;
            const std::string name = std::filesystem::path(paths[i]).filename().string();
            for (const auto& note : import.notes()) {
                if (note.kind == exchange::ImportNote::Kind::PassedOver) ++over;
                if (note.kind == exchange::ImportNote::Kind::Stopped) stopped = note.reason;
                // What was refused, cut or passed over, and why, beside the table.
                std::cerr << name << ":" << note.line << ": " << note.reason << "\n";
            }
            if (!ran && import.added() == 0 && stopped.empty()) {
                stopped = "not imported";
                for (const auto& m : sink.messages()) std::cerr << name << ": " << m.text << "\n";
            }
            std::cout << name << "\t" << import.added() << "\t" << import.refused() << "\t"
                      << inRemarks << "\t" << over << "\t" << stopped << "\n";
            added += import.added();
            refused += import.refused();
            kept += inRemarks;
            passed += over;
        }
        std::filesystem::remove_all(dir);
    }
    std::cout << "total\t" << added << "\t" << refused << "\t" << kept << "\t" << passed << "\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--survey") return survey(argc - 2, argv + 2);
    if (argc < 3) return 2;
    runtime::ScriptedSink sink;
    runtime::ErrorManager errors(&sink);
    data::DataFiles files(storage::openSqliteDatabase(argv[1]), errors);
    files.contacts().fm.open();
    std::ifstream in(argv[2], std::ios::binary);
    exchange::CsvTable table(argv[2], exchange::detectCsvFormat(in));
    exchange::ImportOptions options;
    options.mapping = exchange::guessMapping(table.header(), data::contactsDef());
    exchange::ContactImport import(files, table, options);
    if (!import.begin()) return 1;
    for (int batch = 1; import.step(std::chrono::milliseconds(0)); ++batch) {
        std::cout << "batch " << batch << std::endl;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::cout << "done" << std::endl;
    return import.state() == exchange::ContactImport::State::Complete ? 0 : 1;
}
