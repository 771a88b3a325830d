/*
 * On desktop Unix other than macOS, sends one SearchItems call to the freedesktop secret service
 * over a session bus connection of its own. The call carries the attributes the credential store
 * files an entry under, and the reply's two lists of item paths, unlocked then locked, are turned
 * into a Finding. The answer reaches the callback from the event loop, either through the
 * watcher's finished signal or, when no bus connects or the platform has no such service, through
 * a queued call. Each lambda holds its own copy of the callback.
 */
#include "SecretServiceProbe.h"

#include <QCoreApplication>
#include <QMetaObject>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMap>

namespace {

using Attributes = QMap<QString, QString>;
using Paths = QList<QDBusObjectPath>;

// A connection of its own: a secret service in this very process (the
// tests') is then asked over the bus like any other.
const char ConnectionName[] = "tolvi-secret-service-probe";

// The attributes under which the credential store's library files an
// entry, whatever the form of its secret.
Attributes attributesOf(const QString &service, const QString &key)
{
    return {{QStringLiteral("user"), key}, {QStringLiteral("server"), service}};
}

// Locked is checked before Unlocked, so a search matching one locked and one unlocked item reports
// Locked. An error reply, whatever its error, gives NoAnswer.
SecretServiceProbe::Finding findingOf(const QDBusPendingReply<Paths, Paths> &reply)
{
    if (reply.isError())
        return SecretServiceProbe::Finding::NoAnswer;
    if (!reply.argumentAt<1>().isEmpty())
        return SecretServiceProbe::Finding::Locked;
    if (!reply.argumentAt<0>().isEmpty())
        return SecretServiceProbe::Finding::Unlocked;
    return SecretServiceProbe::Finding::Absent;
}

} // namespace

void SecretServiceProbe::look(const QString &service, const QString &key, const Callback &done)
{
    // The static's initializer runs on the first call only, so the map's bus type is registered
    // once, before any map is marshalled into a message.
    static const int registered = qDBusRegisterMetaType<Attributes>();
    Q_UNUSED(registered)
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                        QLatin1String(ConnectionName));
    // Even a failed connection answers through a queued call, so done never runs before look
    // returns.
    if (!bus.isConnected()) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done] { done(Finding::NoAnswer); }, Qt::QueuedConnection);
        return;
    }
    QDBusMessage search = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
    search << QVariant::fromValue(attributesOf(service, key));
    // The watcher has no parent; its own finished handler deletes it, and the handler is bound to
    // the watcher as context, so the two go together.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(search));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [done](QDBusPendingCallWatcher *ended) {
        ended->deleteLater();
        done(findingOf(*ended));
    });
}

#else

void SecretServiceProbe::look(const QString &, const QString &, const Callback &done)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done] { done(Finding::NoAnswer); }, Qt::QueuedConnection);
}

#endif
