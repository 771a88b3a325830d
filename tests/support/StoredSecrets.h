#ifndef STOREDSECRETS_H
#define STOREDSECRETS_H

#include "CredentialStore.h"
#include "LocalSettings.h"
#include "TestWaits.h"

#include <QEventLoop>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <functional>

// What the credential store keeps, waited for as the program never does. The
// store runs its calls in the order they were started: an answer comes after
// every call started before it has ended.
namespace StoredSecrets {

// Runs start, handing it a function that ends the wait.
inline void waitFor(const std::function<void(const std::function<void()> &)> &start)
{
    QEventLoop loop;
    bool ended = false;
    start([&] {
        ended = true;
        loop.quit();
    });
    if (ended)
        return;
    QTimer::singleShot(TestWaits::EventMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// The remembered password, as the program is given it.
inline QString password(LocalSettings &settings)
{
    QObject context;
    QString given;
    waitFor([&](const std::function<void()> &end) {
        settings.requestPassword(&context, [&given, end](const QString &password) {
            given = password;
            end();
        });
    });
    return given;
}

// Removes an entry of the program's own, as a test leaves the store.
inline void forget(const QString &key)
{
    QObject context;
    waitFor([&](const std::function<void()> &end) {
        CredentialStore(QStringLiteral("Dunmarel/Tolvi")).remove(key, &context, [end](const CredentialStore::Answer &) { end(); });
    });
}

// True once no call that changes an entry is left going: a removal, which
// the program never waits for, has ended.
inline bool settled()
{
    return QTest::qWaitFor(
        [] { return QSettings().value(QStringLiteral("CredentialStore/Dunmarel/Tolvi")).toStringList().isEmpty(); },
        TestWaits::EventMs);
}

} // namespace StoredSecrets

#endif // STOREDSECRETS_H
