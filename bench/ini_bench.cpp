// The INI manager's start and exit on a long sector list, against reading and writing the
// same file as a plain INI file in the same run. Both are linear in the file's size, so
// the ratio stays flat from 4,000 to 40,000 sectors; a lookup per key would make it grow
// with the list.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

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

void registerCase(const QTemporaryDir& dir, int count) {
    const std::string path = writeSectors(dir, count);
    const std::string name = "ini/" + std::to_string(count) + "/";
    benchmark::RegisterBenchmark((name + "file").c_str(), [path](benchmark::State& state) {
        for (auto _ : state) {
            vx::runtime::IniFile ini(path);
            if (!ini.load() || !ini.save()) state.SkipWithError(ini.errorText().c_str());
        }
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "manager").c_str(), [path,
                                                              count](benchmark::State& state) {
        for (auto _ : state) {
            vx::app::IniManager ini(path);
            if (!ini.load() || ini.sectors().size() != size_t(count) || !ini.save())
                state.SkipWithError("the sector list did not go through");
        }
    })->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    for (int count : {4000, 40000}) registerCase(dir, count);
    vx::bench::RatioReporter reporter({"file"});
    reporter.setTarget("ini", 3.0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.allTargetsMet() ? 0 : 1;
}
