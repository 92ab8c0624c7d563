#pragma once

#include "platform/elevated_launcher.h"

#include <vector>

class QProcess;

// Linux's elevation: "pkexec" with the program and its arguments. pkexec asks through the
// desktop's polkit agent and then becomes the program, so its process lives as long as the
// program does; a refused or dismissed prompt exits 126, a missing program 127.
class PkexecLauncher final : public ElevatedLauncher
{
public:
    PkexecLauncher() = default;
    ~PkexecLauncher() override;

    std::shared_ptr<const ElevatedRun> start(const QString &program, const QStringList &arguments) override;

private:
    std::vector<QProcess *> m_processes;
};
