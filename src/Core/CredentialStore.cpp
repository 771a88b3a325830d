#include "CredentialStore.h"

#include <qt5keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>

CredentialStore::CredentialStore(const QString &serviceName)
    : m_service(serviceName)
{
}

bool CredentialStore::write(const QString &key, const QString &secret)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(secret);
    return execute(job) != nullptr;
}

bool CredentialStore::read(const QString &key, QString *secret)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    const std::unique_ptr<QKeychain::Job> done = execute(job);
    if (!done)
        return false;
    *secret = job->textData();
    return true;
}

bool CredentialStore::remove(const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    return execute(job) != nullptr;
}

const QString &CredentialStore::getLastError() const
{
    return m_lastError;
}

std::unique_ptr<QKeychain::Job> CredentialStore::execute(QKeychain::Job *job)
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
    QTimer::singleShot(Timeout, &loop, &QEventLoop::quit);
    job->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    if (!finished) {
        QObject::disconnect(job, nullptr, &loop, nullptr);
        job->setAutoDelete(true);
        m_lastError = QStringLiteral("the credential store did not answer");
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
