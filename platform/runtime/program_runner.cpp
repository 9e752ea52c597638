#include "program_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <map>
#include <vector>

#ifdef __linux__
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vx::runtime {

// The started processes that became this process's children (adopted once the detaching
// process in between ended), each waited for when it ends: through a descriptor of the
// process, which the system makes readable at its end, or where there is none a check
// every second.
class SystemProgramRunner::Adopted {
public:
    ~Adopted() {
        for (auto& [pid, notifier] : m_waiting) {
#ifdef __linux__
            ::close(int(notifier->socket()));
#endif
            delete notifier;
        }
        delete m_poll;
    }

    void watch(qint64 pid) {
#ifdef __linux__
        int status = 0;
        // 0: a child of ours still running; the pid: one that ended already (waited for
        // now); -1: not ours (init or another subreaper has it), nothing to do.
        if (::waitpid(pid_t(pid), &status, WNOHANG) != 0) return;
        const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
        if (fd < 0) {
            m_polled.push_back(pid);
            if (!m_poll) {
                m_poll = new QTimer;
                QObject::connect(m_poll, &QTimer::timeout, [this] { poll(); });
                m_poll->start(1000);
            }
            return;
        }
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        QObject::connect(notifier, &QSocketNotifier::activated, [this, pid] { ended(pid); });
        m_waiting[pid] = notifier;
#else
        Q_UNUSED(pid);
#endif
    }

    int count() const { return int(m_waiting.size() + m_polled.size()); }

private:
    void ended(qint64 pid) {
#ifdef __linux__
        int status = 0;
        ::waitpid(pid_t(pid), &status, WNOHANG);
        const auto it = m_waiting.find(pid);
        if (it == m_waiting.end()) return;
        const int fd = int(it->second->socket());
        it->second->setEnabled(false);
        it->second->deleteLater();
        ::close(fd);
        m_waiting.erase(it);
#endif
    }

    void poll() {
#ifdef __linux__
        std::erase_if(m_polled, [](qint64 pid) {
            int status = 0;
            return ::waitpid(pid_t(pid), &status, WNOHANG) != 0;
        });
        if (m_polled.empty()) {
            m_poll->deleteLater();
            m_poll = nullptr;
        }
#endif
    }

    std::map<qint64, QSocketNotifier*> m_waiting;
    std::vector<qint64> m_polled;
    QTimer* m_poll = nullptr;
};

SystemProgramRunner::SystemProgramRunner() : m_adopted(std::make_unique<Adopted>()) {}
SystemProgramRunner::~SystemProgramRunner() = default;

int SystemProgramRunner::waitingFor() const { return m_adopted->count(); }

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
    // Qt detaches through a process in between, which it waits for, and a new session;
    // what it started is then ours only where this process adopts orphans.
    qint64 pid = 0;
    if (!QProcess::startDetached(program, parts, QDir::currentPath(), &pid)) return false;
    if (pid > 0 && QCoreApplication::instance()) m_adopted->watch(pid);
    return true;
}

}  // namespace vx::runtime
