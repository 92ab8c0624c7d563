/*
 * Stores secrets in the desktop keyring, one QtKeychain job for each operation, and changes over
 * to memory when there is no keyring. Each operation looks at m_fallback first, then runs its job
 * and sorts the result into success, missing keyring or a thrown SecureStorageError. The change
 * goes one way: once m_fallback is set, no new job is started and m_memory alone holds the values.
 */
#include "platform/keychain_secure_storage.h"

#include "platform/app_log.h"

#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

struct JobDeleter {
    // The awaiting coroutine can resume from inside the job's own finished signal, so deleting the
    // job directly could destroy it while it is still emitting.
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

template<typename JobType>
using JobPtr = std::unique_ptr<JobType, JobDeleter>;

template<typename JobType>
JobPtr<JobType> makeJob(const QString &service, const QString &key)
{
    JobPtr<JobType> job(new JobType(service));
    // The job has to outlive finished, as its error and text are read after the await.
    job->setAutoDelete(false);
    // Never the plaintext settings file: a token there would sit on disk in the clear.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Starts the job on the next turn of the loop, after the await below has
// connected to finished, so a job that fails at once is not missed.
QCoro::Task<> runJob(QKeychain::Job *job)
{
    // The job is also the timer's context, so the start is dropped if the job is destroyed first.
    QTimer::singleShot(0, job, [job] { job->start(); });
    co_await qCoro(job, &QKeychain::Job::finished);
}

// No keyring to talk to: no backend, or no Secret Service on the session bus
// (QtKeychain reports the latter as OtherError).
bool keyringMissing(const QKeychain::Job &job)
{
    return job.error() == QKeychain::NoBackendAvailable || job.error() == QKeychain::NotImplemented
        || job.error() == QKeychain::OtherError;
}

SecureStorageError jobError(const char *what, const QString &key, const QKeychain::Job &job)
{
    return SecureStorageError(QStringLiteral("KeychainSecureStorage: cannot %1 %2: %3 (error %4)")
                                  .arg(QLatin1String(what), key, job.errorString())
                                  .arg(int(job.error()))
                                  .toStdString());
}

} // namespace

KeychainSecureStorage::KeychainSecureStorage(QString service, QStringList knownKeys)
    : m_service(std::move(service))
    , m_knownKeys(std::move(knownKeys))
{
}

void KeychainSecureStorage::fallBack(const QString &reason)
{
    // Several operations can be waiting when the keyring turns out to be missing; only the first
    // logs the warning.
    if (m_fallback)
        return;
    m_fallback = true;
    appLog().warning(QStringLiteral("KeychainSecureStorage: no keyring available (%1); secrets are kept in memory "
                                    "for this session only")
                         .arg(reason));
}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key)
{
    if (m_fallback)
        co_return m_memory.value(key);
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await runJob(job.get());
    if (job->error() == QKeychain::NoError)
        co_return job->textData();
    // A missing entry is an ordinary answer, not a failure.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (keyringMissing(*job)) {
        fallBack(job->errorString());
        co_return m_memory.value(key);
    }
    throw jobError("read", key, *job);
}

QCoro::Task<> KeychainSecureStorage::write(QString key, QString value)
{
    // Noted before the attempt, so deleteAll covers the key even when this write throws.
    m_writtenKeys.insert(key);
    if (m_fallback) {
        m_memory.setValue(key, value);
        co_return;
    }
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await runJob(job.get());
    if (job->error() == QKeychain::NoError)
        co_return;
    if (keyringMissing(*job)) {
        fallBack(job->errorString());
        // The value that the keyring could not take is kept here, so the caller's write still
        // succeeds.
        m_memory.setValue(key, value);
        co_return;
    }
    throw jobError("write", key, *job);
}

QCoro::Task<> KeychainSecureStorage::deleteKey(QString key)
{
    m_memory.remove(key);
    if (m_fallback)
        co_return;
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await runJob(job.get());
    // Deleting an absent entry counts as done. deleteAll relies on this, as it goes through known
    // keys that may never have been written.
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound)
        co_return;
    if (keyringMissing(*job)) {
        fallBack(job->errorString());
        co_return;
    }
    throw jobError("delete", key, *job);
}

QCoro::Task<> KeychainSecureStorage::deleteAll()
{
    // A set, so a key that is both known and written is deleted once. It is a local copy, which a
    // write during the awaits cannot change under the loop.
    QSet<QString> keys(m_knownKeys.cbegin(), m_knownKeys.cend());
    keys.unite(m_writtenKeys);
    for (const QString &key : std::as_const(keys))
        co_await deleteKey(key);
    m_memory.clear();
}
