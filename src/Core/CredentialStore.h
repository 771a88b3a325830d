#ifndef CREDENTIALSTORE_H
#define CREDENTIALSTORE_H

#include <QString>

#include <functional>
#include <memory>

namespace QKeychain {
class Job;
}

// Synchronous access to the platform's credential store (the Windows
// credential store, the desktop's secret service elsewhere). The store
// answers asynchronously; each call waits for it in a local event loop, for
// a bounded time, so that callers keep plain getters and setters.
//
// A write or a removal that the program gave up waiting for may still be
// carried out once the store answers (after a prompt of its own, say): the
// caller told the member that nothing was kept, so a late write is undone at
// once. Until then the settings store lists the entry, and the next start
// undoes it if the program ended first.
class CredentialStore
{
public:
    // Longest wait for one answer of the store.
    static constexpr int Timeout = 10000;

    explicit CredentialStore(const QString &serviceName);

    bool write(const QString &key, const QString &secret);
    bool read(const QString &key, QString *secret);
    bool remove(const QString &key);

    // Removes, in the background, what the calls given up on by earlier
    // runs may have left. Asks the store nothing when none was.
    void undoAbandonedCalls();

    // Why the last call failed.
    const QString &getLastError() const;

    // Test seam: the longest wait for one answer.
    static void setTimeout(int milliseconds);

private:
    using LateEnd = std::function<void(QKeychain::Job &)>;

    // Runs the job to its end. Gives it back when it succeeded; otherwise it
    // is freed and null comes back. A job that does not end in time goes on
    // alone; with a lateEnd, its entry is listed as abandoned and lateEnd
    // runs when it ends.
    std::unique_ptr<QKeychain::Job> execute(QKeychain::Job *job, const QString &key, const LateEnd &lateEnd = {});

    QString m_service;
    QString m_lastError;
};

#endif // CREDENTIALSTORE_H
