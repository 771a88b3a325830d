#ifndef CREDENTIALSTORE_H
#define CREDENTIALSTORE_H

#include <QString>

#include <memory>

namespace QKeychain {
class Job;
}

// Synchronous access to the platform's credential store (the Windows
// credential store, the desktop's secret service elsewhere). The store
// answers asynchronously; each call waits for it in a local event loop, for
// a bounded time, so that callers keep plain getters and setters.
class CredentialStore
{
public:
    // Longest wait for one answer of the store.
    static constexpr int Timeout = 10000;

    explicit CredentialStore(const QString &serviceName);

    bool write(const QString &key, const QString &secret);
    bool read(const QString &key, QString *secret);
    bool remove(const QString &key);

    // Why the last call failed.
    const QString &getLastError() const;

private:
    // Runs the job to its end. Gives it back when it succeeded; otherwise it
    // is freed (or frees itself once a late store answers) and null comes back.
    std::unique_ptr<QKeychain::Job> execute(QKeychain::Job *job);

    QString m_service;
    QString m_lastError;
};

#endif // CREDENTIALSTORE_H
