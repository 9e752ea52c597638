#include "program_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace vx::runtime {

bool SystemProgramRunner::run(const std::string& commandLine) {
    QStringList parts = QProcess::splitCommand(QString::fromStdString(commandLine));
    if (parts.isEmpty()) return false;
    QString program = parts.takeFirst();
    // QProcess searches only the path for a bare name; this program's own folder comes
    // first, so the programs delivered with it are found wherever it was installed.
    if (!program.contains('/') && !program.contains('\\') && QCoreApplication::instance()) {
        const QFileInfo beside(QDir(QCoreApplication::applicationDirPath()).filePath(program));
        if (beside.isFile() && beside.isExecutable()) program = beside.absoluteFilePath();
    }
    return QProcess::startDetached(program, parts, QDir::currentPath());
}

}  // namespace vx::runtime
