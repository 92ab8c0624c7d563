#include "platform/pkexec_launcher.h"

#include <QProcess>

PkexecLauncher::~PkexecLauncher()
{
    // A started daemon outlives the application, and a process running as root cannot be
    // stopped from here: QProcess's destructor would kill and then wait for it in vain, so the
    // objects of programs still running are let go instead.
    for (QProcess *process : m_processes) {
        if (process->state() == QProcess::NotRunning)
            delete process;
        else
            process->disconnect();
    }
}

std::shared_ptr<const ElevatedRun> PkexecLauncher::start(const QString &program, const QStringList &arguments)
{
    auto run = std::make_shared<ElevatedRun>();
    auto *process = new QProcess;
    m_processes.push_back(process);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [run, process](int exitCode, QProcess::ExitStatus status) {
        run->exitCode = status == QProcess::NormalExit ? exitCode : -1;
        run->errorOutput = QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
        run->exited = true;
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [run, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        run->exitCode = -1;
        run->errorOutput = process->errorString();
        run->exited = true;
    });
    QStringList all{program};
    all += arguments;
    process->start(QStringLiteral("pkexec"), all);
    return run;
}
