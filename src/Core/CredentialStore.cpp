#include "CredentialStore.h"

#include <qt5keychain/keychain.h>

#include <QDebug>
#include <QEventLoop>
#include <QSettings>
#include <QTimer>

namespace {

int s_timeout = CredentialStore::Timeout;

// The settings key that lists, for one service, the entries of the calls
// given up on: a write that may still land, a removal that may not have.
QString abandonedListKey(const QString &service)
{
    return QStringLiteral("CredentialStore/") + service;
}

QStringList abandonedKeys(const QString &service)
{
    return QSettings().value(abandonedListKey(service)).toStringList();
}

void setAbandoned(const QString &service, const QString &key, bool abandoned)
{
    QSettings settings;
    const QString name = abandonedListKey(service);
    QStringList keys = settings.value(name).toStringList();
    if (keys.contains(key) == abandoned)
        return;
    if (abandoned)
        keys.append(key);
    else
        keys.removeAll(key);
    if (keys.isEmpty())
        settings.remove(name);
    else
        settings.setValue(name, keys);
    // Read again by the next start, also after a crash.
    settings.sync();
}

// Lets a started job end on its own; onEnd runs then. The store's calls run
// one after the other, in the order they were started: a call started later
// finds what this one did.
void runInBackground(QKeychain::Job *job, const std::function<void(QKeychain::Job &)> &onEnd)
{
    job->setAutoDelete(true);
    QObject::connect(job, &QKeychain::Job::finished, job, [onEnd](QKeychain::Job *done) { onEnd(*done); });
}

void warnUndoFailed(const QString &key, const QKeychain::Job &job)
{
    qWarning() << "[" << Q_FUNC_INFO << "] The entry" << key
               << "that an abandoned call may have left is kept until the next start :" << job.errorString();
}

// Removes an entry that a call given up on may have written, unless a later
// write kept it since. A read comes first: the secret service removes
// nothing from a locked keyring, and a read asks for it to be unlocked.
void undo(const QString &service, const QString &key)
{
    if (!abandonedKeys(service).contains(key))
        return;
    auto *read = new QKeychain::ReadPasswordJob(service);
    read->setKey(key);
    read->setInsecureFallback(false);
    runInBackground(read, [service, key](QKeychain::Job &done) {
        if (done.error() == QKeychain::EntryNotFound) {
            setAbandoned(service, key, false);
            return;
        }
        if (done.error() != QKeychain::NoError) {
            warnUndoFailed(key, done);
            return;
        }
        auto *removal = new QKeychain::DeletePasswordJob(service);
        removal->setKey(key);
        removal->setInsecureFallback(false);
        runInBackground(removal, [service, key](QKeychain::Job &removed) {
            if (removed.error() == QKeychain::NoError || removed.error() == QKeychain::EntryNotFound)
                setAbandoned(service, key, false);
            else
                warnUndoFailed(key, removed);
        });
        removal->start();
    });
    read->start();
}

} // namespace

CredentialStore::CredentialStore(const QString &serviceName)
    : m_service(serviceName)
{
}

bool CredentialStore::write(const QString &key, const QString &secret)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(secret);
    const QString service = m_service;
    // The caller told the member that nothing was kept.
    const LateEnd undoIfWritten = [service, key](QKeychain::Job &late) {
        if (late.error() == QKeychain::NoError)
            undo(service, key);
    };
    if (!execute(job, key, undoIfWritten))
        return false;
    setAbandoned(m_service, key, false);
    return true;
}

bool CredentialStore::read(const QString &key, QString *secret)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    const std::unique_ptr<QKeychain::Job> done = execute(job, key);
    if (!done)
        return false;
    *secret = job->textData();
    return true;
}

bool CredentialStore::remove(const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    const QString service = m_service;
    const LateEnd forgetIfRemoved = [service, key](QKeychain::Job &late) {
        const bool removed = late.error() == QKeychain::NoError || late.error() == QKeychain::EntryNotFound;
        if (removed)
            setAbandoned(service, key, false);
    };
    return execute(job, key, forgetIfRemoved) != nullptr;
}

void CredentialStore::undoAbandonedCalls()
{
    for (const QString &key : abandonedKeys(m_service))
        undo(m_service, key);
}

const QString &CredentialStore::getLastError() const
{
    return m_lastError;
}

void CredentialStore::setTimeout(int milliseconds)
{
    s_timeout = milliseconds;
}

std::unique_ptr<QKeychain::Job> CredentialStore::execute(QKeychain::Job *job, const QString &key,
                                                         const LateEnd &lateEnd)
{
    // Never a clear copy in a plain file when no store is usable.
    job->setInsecureFallback(false);
    job->setAutoDelete(false);

    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&]() {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(s_timeout, &loop, &QEventLoop::quit);
    job->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!finished) {
        QObject::disconnect(job, nullptr, &loop, nullptr);
        m_lastError = QStringLiteral("the credential store did not answer");
        if (lateEnd) {
            setAbandoned(m_service, key, true);
            runInBackground(job, lateEnd);
        } else {
            job->setAutoDelete(true);
        }
        return nullptr;
    }
    std::unique_ptr<QKeychain::Job> owner(job);
    if (job->error() != QKeychain::NoError) {
        m_lastError = job->errorString();
        return nullptr;
    }
    m_lastError.clear();
    return owner;
}
