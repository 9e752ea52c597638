// The import in a process of its own, for the test that kills it between batches:
//   vx_import_tool DIR FILE   imports FILE (CSV, mapping guessed, matched by company and
//                             name) into DIR's Contacts a row per batch, printing
//                             "batch N" after each commit and pausing 20 ms, until killed
//                             or done ("done").
#include <chrono>
#include <fstream>
#include <iostream>
#include <thread>

#include "data/data_files.h"
#include "exchange/contact_import.h"

using namespace vx;

int main(int argc, char** argv) {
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
