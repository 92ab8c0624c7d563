#pragma once

#include <QSet>
#include <QString>

#include <exception>
#include <functional>

class StoreSession;

// One unit of work for the database thread.
struct DatabaseJob {
    enum class Kind { read, write, transaction };

    Kind kind = Kind::read;
    // The tables a write declares; their live queries run again after it.
    QSet<QString> tables;
    // Runs on the database thread; throws to fail (a transaction then rolls back).
    std::function<void(StoreSession &)> run;
    // Called on the database thread after run, with the failure or null.
    std::function<void(std::exception_ptr)> done;
};

// A live query as the database thread keeps it.
struct LiveQueryEntry {
    quint64 id = 0;
    QSet<QString> tables;
    // Runs the query and hands its result to the owner; throws to report an error.
    std::function<void(StoreSession &)> run;
    // Hands an error to the owner; the live query goes on.
    std::function<void(std::exception_ptr)> fail;
    // False once the owner cancelled; checked before every run.
    std::function<bool()> alive;
};
