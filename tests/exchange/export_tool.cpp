// The export in a process of its own, for the test that kills it while it writes:
//   vx_export_tool DIR FILE   exports DIR's Contacts by number to FILE as CSV a page a
//                             step, printing "page N" after each and pausing 20 ms, until
//                             killed or done ("done").
#include <chrono>
#include <iostream>
#include <thread>

#include "data/data_files.h"
#include "exchange/export_file.h"

using namespace vx;

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    runtime::ScriptedSink sink;
    runtime::ErrorManager errors(&sink);
    data::DataFiles files(storage::openSqliteDatabase(argv[1]), errors);
    files.contacts().fm.open();
    exchange::FileExport e(files.contacts(), storage::ViewSpec{data::con::KeyPID}, argv[2],
                           exchange::ExportFormat::Csv);
    if (!e.begin()) return 1;
    for (int page = 1; e.step(std::chrono::milliseconds(0)); ++page) {
        std::cout << "page " << page << std::endl;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::cout << "done" << std::endl;
    return e.state() == exchange::FileExport::State::Complete ? 0 : 1;
}
