// The INI manager's start and exit on a long sector list, against a plain read and write
// of the same file timed in turns with it (bench::paired): its lines read, split into
// sections and key=value pairs, and written back whole through a save file as the
// manager writes it, checked first to give back the very bytes. Both are linear in the
// file's size, so the ratio stays flat from 4,000 to 40,000 sectors; a lookup per key
// would make it grow with the list.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/ini_manager.h"
#include "bench/ratio_reporter.h"

namespace {

std::string writeSectors(const QTemporaryDir& dir, int count) {
    const std::string path =
        (dir.path() + "/korvan-" + QString::number(count) + ".INI").toStdString();
    std::string text = "[__Dont_Touch_Me__]\nSectors=" + std::to_string(count) + "\n";
    for (int i = 1; i <= count; ++i)
        text += "Sectors_" + std::to_string(i) + "=first " + std::to_string(i) + ",second,third\n";
    QFile f(QString::fromStdString(path));
    if (f.open(QIODevice::WriteOnly)) f.write(text.data(), qint64(text.size()));
    return path;
}

QByteArray readAll(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file read as plain INI text and written back: false when it could not be.
bool plainReadWrite(const std::string& path) {
    struct Pair {
        std::string key, value;
    };
    struct Section {
        std::string name;
        std::vector<Pair> pairs;
    };
    std::vector<Section> sections(1);
    const QByteArray bytes = readAll(path);
    const char* at = bytes.constData();
    const char* end = at + bytes.size();
    while (at < end) {
        const char* eol = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        if (!eol) eol = end;
        std::string_view line(at, size_t(eol - at));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            sections.push_back({std::string(line.substr(1, line.size() - 2)), {}});
        } else {
            const size_t eq = line.find('=');
            sections.back().pairs.push_back(
                eq == line.npos
                    ? Pair{std::string(line), {}}
                    : Pair{std::string(line.substr(0, eq)), std::string(line.substr(eq + 1))});
        }
        at = eol + 1;
    }
    std::string out;
    for (const Section& s : sections) {
        if (&s != &sections.front()) out += "[" + s.name + "]\n";
        for (const Pair& p : s.pairs)
            out += p.value.empty() ? p.key + "\n" : p.key + "=" + p.value + "\n";
    }
    QSaveFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly) &&
           file.write(out.data(), qint64(out.size())) == qint64(out.size()) && file.commit();
}

void registerCase(const QTemporaryDir& dir, int count) {
    const std::string path = writeSectors(dir, count);
    const std::string name = "ini/" + std::to_string(count) + "/manager";
    benchmark::RegisterBenchmark(
        name.c_str(),
        [path, count](benchmark::State& state) {
            // Both sides give the file back as it was, or the yardstick does other work.
            const QByteArray before = readAll(path);
            if (!plainReadWrite(path) || readAll(path) != before)
                return state.SkipWithError("the plain read and write changed the file");
            bool ok = true;
            vx::bench::paired(
                state, "plain", [] {},
                [&] {
                    vx::app::IniManager ini(path);
                    ok = ok && ini.load() && ini.sectors().size() == size_t(count) && ini.save();
                },
                [&] { ok = plainReadWrite(path) && ok; });
            if (!ok || readAll(path) != before)
                state.SkipWithError("the sector list did not go through");
        })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    for (int count : {4000, 40000}) registerCase(dir, count);
    vx::bench::RatioReporter reporter({"plain"});
    reporter.setTarget("ini", 3.0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.allTargetsMet() ? 0 : 1;
}
