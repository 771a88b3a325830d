#ifndef SECRETSERVICEPROBE_H
#define SECRETSERVICEPROBE_H

#include <QString>

#include <functional>

// Asks the desktop's secret service, without a prompt, what it holds under
// an entry of the credential store. The credential store's library answers
// "not found" both for an entry that is gone and for one that a locked
// keyring keeps once the member dismissed its unlock prompt, and "failed"
// both where no keyring exists and where one declined: only the keyring
// itself tells them apart.
class SecretServiceProbe
{
public:
    enum class Finding {
        // No secret service answered: none on this system, or another kind
        // of credential store.
        NoAnswer,
        Absent,
        Unlocked,
        Locked
    };

    using Callback = std::function<void(Finding)>;

    // done runs from the event loop once the service answered, whatever
    // the calls of the credential store wait for meanwhile (a prompt).
    static void look(const QString &service, const QString &key, const Callback &done);
};

#endif // SECRETSERVICEPROBE_H
