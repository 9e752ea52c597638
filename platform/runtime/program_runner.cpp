#include "program_runner.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace vx::runtime {

bool SystemProgramRunner::run(const std::string& commandLine) {
    QStringList parts = QProcess::splitCommand(QString::fromStdString(commandLine));
    if (parts.isEmpty()) return false;
    QString program = parts.takeFirst();
    // QProcess searches only the path for a bare name; the working directory comes
    // first here, as it does for programs started by name on the desktop.
    if (!program.contains('/') && !program.contains('\\')) {
        const QFileInfo local(QDir::current().filePath(program));
        if (local.isFile() && local.isExecutable()) program = local.absoluteFilePath();
    }
    return QProcess::startDetached(program, parts, QDir::currentPath());
}

}  // namespace vx::runtime
