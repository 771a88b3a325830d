#ifndef CREDENTIALSTORE_H
#define CREDENTIALSTORE_H

#include <QString>

#include <functional>

class QObject;

// The platform's credential store (the Windows credential store, the
// desktop's secret service elsewhere). It answers when it can: a keyring may
// first ask the member for a password of its own, for as long as the member
// takes. Every call returns at once and reports its end to a callback; the
// waiting forms, bounded in time, are for callers that need a value there
// and then.
//
// A later call for an entry always wins over an earlier one. Each call that
// changes an entry takes the entry's next number, listed in the settings
// store with what the call is for until it has ended that way; an earlier
// call that ends after a later one started is overtaken and does nothing
// more. A write given up on by its waiting form (the caller said that
// nothing was kept) is removed again once it lands, and a removal that did
// not end (the keyring stayed locked, or did not answer) is carried out by
// the next start, unless a later call came first.
class CredentialStore
{
public:
    enum class Result {
        Done,
        // A read found no such entry.
        NotFound,
        // No keyring answered, or it failed.
        Failed,
        // A keyring answered and did not do it: the member declined its
        // prompt (it stayed locked), or it refused.
        Declined,
        // A later call for the same entry started first: it decides.
        Overtaken
    };

    struct Answer {
        Result result = Result::Failed;
        // What a read found.
        QString secret;
        // Why it failed.
        QString error;
    };

    using Callback = std::function<void(const Answer &)>;

    // Longest wait of the waiting forms.
    static constexpr int Timeout = 10000;

    explicit CredentialStore(const QString &serviceName);

    // The callback runs from the event loop, once the store answered, unless
    // context is gone by then; without a context it runs as the store
    // answers.
    void write(const QString &key, const QString &secret, QObject *context, const Callback &done);
    // asksMember runs first, unless context is gone, when the keyring holds
    // the entry locked: it asks the member to unlock it, for as long as the
    // member takes.
    void read(const QString &key, QObject *context, const Callback &done,
              const std::function<void()> &asksMember = {});
    // Done once the entry is gone. A locked keyring removes nothing and says
    // nothing of it: the keyring is first asked to unlock the entry, and the
    // entry is looked for again after its removal. Declined when it stayed
    // locked.
    void remove(const QString &key, QObject *context, const Callback &done);

    // The waiting forms: false when the store refused or did not answer in
    // time (getLastError says why).
    bool writeAndWait(const QString &key, const QString &secret);
    bool readAndWait(const QString &key, QString *secret);

    // Carries out what the calls of earlier runs left undone: the removals,
    // and the undoing of the writes they gave up on. Asks the store nothing
    // when none was.
    void undoAbandonedCalls();

    // Why the last waiting call failed.
    const QString &getLastError() const;

    // Test seam: the longest wait of the waiting forms.
    static void setTimeout(int milliseconds);

private:
    // Starts the write and gives its number.
    quint64 startWrite(const QString &key, const QString &secret, QObject *context, const Callback &done);
    // Waits for a call that start begins and hands the callback to; false
    // when it did not end in time.
    bool wait(const std::function<void(const Callback &)> &start, Answer *answer);

    QString m_service;
    QString m_lastError;
};

#endif // CREDENTIALSTORE_H
