#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// How a program started with administrator rights is doing, filled in on the UI thread as the
// launcher learns it. The launcher may still run while its program does (pkexec becomes the
// program), so a start is judged by the program's own answer; a non-zero exit before that is
// a refused prompt or a failed start.
struct ElevatedRun {
    bool exited = false;
    int exitCode = 0;
    QString errorOutput;
};

// Starts a program with administrator rights from an argument list, never a shell string.
class ElevatedLauncher
{
public:
    virtual ~ElevatedLauncher() = default;

    // Returns at once; the prompt, if any, shows while the caller waits for the program.
    virtual std::shared_ptr<const ElevatedRun> start(const QString &program, const QStringList &arguments) = 0;
};
