// A second station for the tests: a process of its own over the same data directory.
//   vx_station reserve DIR N             reserves and saves N contacts, prints each number
//   vx_station hold DIR MS               holds the write lock of Contacts for MS milliseconds
//   vx_station replace DIR PID TEXT      deletes contact PID, then adds a new contact with
//                                        TEXT as its company through a reservation and
//                                        prints "number: N at P" (its position)
//   vx_station update DIR PID TEXT GO    reads contact PID, prints "read", waits until the
//                                        file GO exists, saves TEXT as its company and
//                                        prints the messages shown and the company it holds
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "data/data_files.h"

using namespace vx;

namespace {
class PrintingSink : public runtime::MessageSink {
public:
    runtime::Answer show(const runtime::Message& m) override {
        std::cout << "message: " << m.title << std::endl;
        return m.kind == runtime::MessageKind::Question ? runtime::Answer::Yes
                                                        : runtime::Answer::Ok;
    }
};
}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const std::string cmd = argv[1], dir = argv[2];
    PrintingSink sink;
    runtime::ErrorManager errors(&sink);
    data::DataFiles files(storage::openSqliteDatabase(dir), errors);
    // This station is about numbers and versions, not about how long a lock is waited for.
    files.database().setLockWait(std::chrono::seconds(10));
    auto& c = files.contacts();
    c.rm.open();
    if (cmd == "reserve") {
        int n = std::stoi(argv[3]);
        for (int i = 0; i < n; ++i) {
            c.buffer.clear();
            if (c.fm.reserveNumber() != data::Outcome::Ok) return 1;
            c.buffer.setText(data::con::COMPANY, "station " + std::to_string(::getpid()));
            // On a loaded machine a flush can keep the other station's lock past the
            // wait; a user would press OK and save again.
            int tries = 0;
            while (c.fm.insert() != data::Outcome::Ok)
                if (++tries == 5) return 1;
            std::cout << "number: " << c.buffer.number(data::con::PID) << "\n";
        }
    } else if (cmd == "hold") {
        if (c.fm.ensureOpen() != data::Outcome::Ok) return 1;
        storage::Transaction tx(files.database(), {c.fm.file()});
        if (!tx.beginError().ok()) return 1;
        std::cout << "held" << std::endl;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[3])));
    } else if (cmd == "replace" && argc >= 5) {
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, std::stoll(argv[3]));
        if (c.fm.fetch(data::con::KeyPID) != data::Outcome::Ok) return 1;
        if (c.fm.remove() != data::Outcome::Ok) return 1;
        c.buffer.clear();
        if (c.fm.reserveNumber() != data::Outcome::Ok) return 1;
        c.buffer.setText(data::con::COMPANY, argv[4]);
        if (c.fm.insert() != data::Outcome::Ok) return 1;
        std::cout << "number: " << c.buffer.number(data::con::PID) << " at " << c.buffer.position()
                  << std::endl;
    } else if (cmd == "update" && argc >= 6) {
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, std::stoll(argv[3]));
        if (c.fm.fetch(data::con::KeyPID) != data::Outcome::Ok) return 1;
        std::cout << "read" << std::endl;
        while (!std::filesystem::exists(argv[5]))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        c.rm.beginChange();
        c.buffer.setText(data::con::COMPANY, argv[4]);
        c.rm.update(true);
        std::cout << "company: " << c.buffer.text(data::con::COMPANY) << std::endl;
    }
    c.rm.close();
    return 0;
}
