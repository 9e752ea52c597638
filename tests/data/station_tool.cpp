// A second station for the tests: a process of its own over the same data directory.
//   vx_station reserve DIR N             reserves and saves N contacts, prints each number
//   vx_station adds DIR N                reserves and saves N contacts back to back, waiting for a
//                                        lock as a user's station does; prints
//                                        "added: A failed: F"
//   vx_station hold DIR MS               holds the write lock of Contacts for MS milliseconds
//   vx_station read DIR MS               holds a read of CONTACTS.TPS open for MS milliseconds,
//                                        as another program's open query does
//   vx_station saves DIR PID N MS        saves contact PID N times, MS milliseconds apart, and
//                                        prints "saved: S failed: F"
//   vx_station replace DIR PID TEXT      deletes contact PID, then adds a new contact with
//                                        TEXT as its company through a reservation and
//                                        prints "number: N at P" (its position)
//   vx_station update DIR PID TEXT GO    reads contact PID, prints "read", waits until the
//                                        file GO exists, saves TEXT as its company and
//                                        prints the messages shown and the company it holds
//   vx_station renumber DIR OLD NEW      gives contact OLD the number NEW through the relation
//                                        manager (its issues and work follow); prints "done"
//   vx_station present DIR NAME          marks the station as using the files under NAME, prints
//                                        "present" and waits until it is killed
//   vx_station flips DIR A B N           renumbers contact A to B and back, N times in all
//                                        (each one transaction over the contact, its issues
//                                        and its work), waiting for a lock as a user's
//                                        station does; prints "flipped: S failed: F"
//   vx_station exclusive DIR FILE MS     holds an exclusive lock on FILE (readers wait) for MS
//                                        milliseconds, as a key rebuild does
//   vx_station create DIR                opens Contacts (creating it) as an unprivileged user
//                                        and prints the messages shown
//   vx_station delete DIR PID            deletes contact PID through the relation manager;
//                                        prints "deleted"
//   vx_station keepadding DIR N MS       reserves and saves N contacts, MS milliseconds apart,
//                                        going on after a failure; prints each number saved
//                                        and the messages shown
//   vx_station issue DIR CONPID TEXT     adds an issue of contact CONPID with TEXT as its
//                                        type through a reservation; prints "issue: N"
//   vx_station set DIR PID FIELD VALUE   sets FIELD ("CON:COMPANY", "CON:LCDATE") of contact
//                                        PID to VALUE (a number for a number or date field)
//                                        and saves it as a user's form does; prints "saved"
#ifndef _WIN32
#include <unistd.h>
#endif
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "data/data_files.h"
#include "platform/storage/storage_choice.h"

using namespace vx;

namespace {
class PrintingSink : public runtime::MessageSink {
public:
    bool withText = false;
    int autoIncrement = 0;
    runtime::Answer show(const runtime::Message& m) override {
        std::cout << "message: " << m.title << std::endl;
        if (m.title == "Auto Increment Error") ++autoIncrement;
        if (withText) std::cout << "text: " << m.text << std::endl;
        return m.kind == runtime::MessageKind::Question ? runtime::Answer::Yes
                                                        : runtime::Answer::Ok;
    }
};
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string cmd = argv[1], dir = argv[2];
    if (cmd == "exclusive" && argc >= 5) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((dir + "/" + argv[3]).c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
                SQLITE_OK ||
            sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return 1;
        std::cout << "held" << std::endl;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[4])));
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return 0;
    }
#ifndef _WIN32
    // Root may write anywhere; a read-only folder is seen as a user sees it.
    if (cmd == "create" && ::geteuid() == 0 && ::setuid(65534) != 0) return 3;
#endif
    PrintingSink sink;
    sink.withText = cmd == "create";
    runtime::ErrorManager errors(&sink);
    // The folder's korvan.INI may put its files on a server, as the program's does.
    data::DataFiles files(
        storage::openChosenDatabase(dir, storage::readStorageChoice(dir + "/korvan.INI")), errors);
    // This station is about numbers and versions, not about how long a lock is waited for.
    files.database().setLockWait(std::chrono::seconds(10));
    auto& c = files.contacts();
    c.rm.open();
    if (cmd == "create") {
        c.fm.ensureOpen();
    } else if (cmd == "renumber" && argc >= 5) {
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, std::stoll(argv[3]));
        if (c.fm.fetch(data::con::KeyPID) != data::Outcome::Ok) return 1;
        c.rm.beginChange();
        c.buffer.setNumber(data::con::PID, std::stoll(argv[4]));
        if (c.rm.update(data::ChangedText::Plain) != data::Outcome::Ok) return 1;
        std::cout << "done" << std::endl;
    } else if (cmd == "present" && argc >= 4) {
        if (!files.database().markInUse(argv[3]).ok()) return 1;
        std::cout << "present" << std::endl;
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    } else if (cmd == "flips" && argc >= 6) {
        files.database().setLockWait(std::chrono::seconds(2));
        std::int64_t from = std::stoll(argv[3]), to = std::stoll(argv[4]);
        int flipped = 0, failed = 0;
        for (int i = 0, n = std::stoi(argv[5]); i < n; ++i) {
            c.buffer.clear();
            c.buffer.setNumber(data::con::PID, from);
            if (c.fm.fetch(data::con::KeyPID) != data::Outcome::Ok) return 1;
            c.rm.beginChange();
            c.buffer.setNumber(data::con::PID, to);
            if (c.rm.update(data::ChangedText::Plain) == data::Outcome::Ok) {
                ++flipped;
                std::swap(from, to);
            } else {
                ++failed;
            }
        }
        std::cout << "flipped: " << flipped << " failed: " << failed << std::endl;
    } else if (cmd == "reserve") {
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
    } else if (cmd == "keepadding" && argc >= 5) {
        for (int i = 0, n = std::stoi(argv[3]); i < n; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[4])));
            c.buffer.clear();
            if (c.fm.reserveNumber() != data::Outcome::Ok) {
                if (c.fm.reservationPending()) c.fm.cancelReservation();
                continue;
            }
            c.buffer.setText(data::con::COMPANY, "station " + std::to_string(::getpid()));
            if (c.fm.insert() == data::Outcome::Ok)
                std::cout << "number: " << c.buffer.number(data::con::PID) << std::endl;
            else if (c.fm.reservationPending())
                c.fm.cancelReservation();
        }
    } else if (cmd == "adds") {
        // A failed add is one a user would have seen fail: "Auto Increment Error" asked
        // (three tries that each waited the two seconds in vain) or the save refused.
        files.database().setLockWait(std::chrono::seconds(2));
        int added = 0, failed = 0;
        for (int i = 0, n = std::stoi(argv[3]); i < n; ++i) {
            c.buffer.clear();
            const int asked = sink.autoIncrement;
            if (c.fm.reserveNumber() != data::Outcome::Ok || sink.autoIncrement != asked) {
                ++failed;
                if (c.fm.reservationPending()) c.fm.cancelReservation();
                continue;
            }
            c.buffer.setText(data::con::COMPANY, "station " + std::to_string(::getpid()));
            (c.fm.insert() == data::Outcome::Ok ? added : failed)++;
        }
        std::cout << "added: " << added << " failed: " << failed << std::endl;
    } else if (cmd == "hold") {
        if (c.fm.ensureOpen() != data::Outcome::Ok) return 1;
        storage::Transaction tx(files.database(), {c.fm.file()});
        if (!tx.beginError().ok()) return 1;
        std::cout << "held" << std::endl;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[3])));
    } else if (cmd == "read") {
        sqlite3* db = nullptr;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_open_v2((dir + "/CONTACTS.TPS").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
                SQLITE_OK ||
            sqlite3_prepare_v2(db, "SELECT rowid FROM Contacts", -1, &st, nullptr) != SQLITE_OK ||
            sqlite3_step(st) != SQLITE_ROW)
            return 1;
        std::cout << "reading" << std::endl;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[3])));
        sqlite3_finalize(st);
        sqlite3_close(db);
    } else if (cmd == "saves" && argc >= 6) {
        // The two seconds a save waits for a transaction are the point here.
        files.database().setLockWait(std::chrono::seconds(2));
        int saved = 0, failed = 0;
        for (int i = 0, n = std::stoi(argv[4]); i < n; ++i) {
            c.buffer.clear();
            c.buffer.setNumber(data::con::PID, std::stoll(argv[3]));
            if (c.fm.fetch(data::con::KeyPID) != data::Outcome::Ok) return 1;
            c.rm.beginChange();
            c.buffer.setText(data::con::COMPANY, "save " + std::to_string(i));
            (c.rm.update(data::ChangedText::FromRecallForm) == data::Outcome::Ok ? saved
                                                                                 : failed)++;
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[5])));
        }
        std::cout << "saved: " << saved << " failed: " << failed << std::endl;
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
    } else if (cmd == "delete" && argc >= 4) {
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, std::stoll(argv[3]));
        if (c.fm.fetch(data::con::KeyPID) != data::Outcome::Ok) return 1;
        if (c.rm.remove(false) != data::Outcome::Ok) return 1;
        std::cout << "deleted" << std::endl;
    } else if (cmd == "issue" && argc >= 5) {
        auto& i = files.issue();
        i.buffer.clear();
        if (i.fm.reserveNumber() != data::Outcome::Ok) return 1;
        i.buffer.setText(data::iss::CONPID, argv[3]);
        i.buffer.setText(data::iss::TYPE, argv[4]);
        if (i.fm.insert() != data::Outcome::Ok) return 1;
        std::cout << "issue: " << i.buffer.number(data::iss::NUM) << std::endl;
    } else if (cmd == "set" && argc >= 6) {
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, std::stoll(argv[3]));
        if (c.fm.fetch(data::con::KeyPID) != data::Outcome::Ok) return 1;
        const int field = c.buffer.indexOf(argv[4]);
        if (field < 0) return 1;
        c.rm.beginChange();
        const data::FieldType type = c.buffer.def().field(field).type;
        const bool set = type == data::FieldType::Text || type == data::FieldType::Memo
                             ? c.buffer.setText(field, argv[5])
                             : c.buffer.setNumber(field, std::stoll(argv[5]));
        if (!set || c.rm.update(data::ChangedText::Plain) != data::Outcome::Ok) return 1;
        std::cout << "saved" << std::endl;
    } else if (cmd == "update" && argc >= 6) {
        c.buffer.clear();
        c.buffer.setNumber(data::con::PID, std::stoll(argv[3]));
        if (c.fm.fetch(data::con::KeyPID) != data::Outcome::Ok) return 1;
        std::cout << "read" << std::endl;
        while (!std::filesystem::exists(argv[5]))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        c.rm.beginChange();
        c.buffer.setText(data::con::COMPANY, argv[4]);
        c.rm.update(data::ChangedText::FromRecallForm);
        std::cout << "company: " << c.buffer.text(data::con::COMPANY) << std::endl;
    }
    c.rm.close();
    return 0;
}
