#pragma once

#include "platform/memory_secure_storage.h"

#include <QObject>

#include <qcoro/qcorosignal.h>

#include <deque>
#include <memory>

// Opened by a test to let one waiting read answer.
class ReadGate : public QObject
{
    Q_OBJECT

signals:
    void opened();
};

// Secure storage over values in memory whose reads, while gated, wait until
// the test opens their gate, as a keyring's D-Bus round trip does, in any
// order the test likes. Counts the reads; can refuse writes.
class GatedSecureStorage final : public SecureStorage
{
public:
    MemorySecureStorage values;
    bool gated = false;
    bool failWrites = false;
    int reads = 0;
    std::deque<std::shared_ptr<ReadGate>> gates; // one per read made while gated, oldest first

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        ++reads;
        if (gated) {
            auto gate = std::make_shared<ReadGate>();
            gates.push_back(gate);
            co_await qCoro(gate.get(), &ReadGate::opened);
        }
        co_return values.value(key);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        if (failWrites)
            throw SecureStorageError("GatedSecureStorage: write refused");
        values.setValue(key, value);
        co_return;
    }
    QCoro::Task<> deleteKey(QString key) override
    {
        values.remove(key);
        co_return;
    }
    QCoro::Task<> deleteAll() override
    {
        values.clear();
        co_return;
    }
    void open(size_t index) { emit gates.at(index)->opened(); }
};
