// vx_gen_contacts DIR N: writes DIR/CONTACTS.TPS with N generated contacts (numbers 1 to
// N), or keeps the file there when it already holds N records.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/contact_generator.h"

// Exits with 0 on success, 1 when the file could not be made and 2 for wrong arguments.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DIR N\n", argv[0]);
        return 2;
    }
    char* end = nullptr;
    const long long n = std::strtoll(argv[2], &end, 10);
    // Text after the digits, as in "12x", leaves `end` short of the terminator and is refused. A
    // number too large for strtoll comes back as the largest long long and fails the upper limit.
    if (!end || *end != '\0' || n < 0 || n > 9999999) {
        std::fprintf(stderr, "N must be a number of contacts from 0 to 9999999\n");
        return 2;
    }
    vx::bench::GeneratedFile file;
    auto e = vx::bench::ensureContacts(argv[1], n, file, [](std::int64_t written) {
        std::fprintf(stderr, "\r%lld contacts", static_cast<long long>(written));
    });
    // Progress rewrites one line with "\r"; the newline ends it before a message follows. A kept
    // file needs none.
    if (!file.reused) std::fprintf(stderr, "\n");
    if (!e.ok()) {
        std::fprintf(stderr, "%s: %s\n", file.path.c_str(), e.describe().c_str());
        return 1;
    }
    if (file.reused)
        std::printf("%s: kept, %lld contacts, %.1f MB\n", file.path.c_str(),
                    static_cast<long long>(file.rows), double(file.bytes) / 1e6);
    else
        std::printf("%s: %lld contacts in %.1f s, %.1f MB\n", file.path.c_str(),
                    static_cast<long long>(file.rows), file.seconds, double(file.bytes) / 1e6);
    return 0;
}
