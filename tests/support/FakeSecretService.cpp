/*
 * Implements a small freedesktop Secret Service as a virtual object on the session bus, served
 * from the test's own process. FakeSecretService registers BusObject under the root path and takes
 * the service name. Every method call under that path reaches handleMessage, which records it and
 * then either holds it or answers it through answer. BusObject keeps the items, the pending
 * prompts, and the lock and write switches that the public setters change. Work that needs the
 * member's consent is returned as a prompt path and kept as a callback; it runs only when
 * answerPrompts ends the shown prompts with a Completed signal.
 */
#include "FakeSecretService.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

const QString kServiceName = QStringLiteral("org.freedesktop.secrets");
const QString kRootPath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString kCollectionInterface = QStringLiteral("org.freedesktop.Secret.Collection");
const QString kItemInterface = QStringLiteral("org.freedesktop.Secret.Item");
const QString kPromptInterface = QStringLiteral("org.freedesktop.Secret.Prompt");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// Item and prompt paths take their numbers from the single lastId counter through newPath.
const QString kItemPrefix = kRootPath + QStringLiteral("/collection/login/");
const QString kPromptPrefix = kRootPath + QStringLiteral("/prompt/");
// The protocol's "/" path means no prompt, and here also stands for no item.
const QString kNoPrompt = QStringLiteral("/");
// Error name sent when a locked keyring is asked for secrets, a deletion or a new item.
const QString kIsLocked = QStringLiteral("org.freedesktop.Secret.Error.IsLocked");

// A secret as the protocol carries it: session, parameters, value, type.
struct WireSecret {
    QDBusObjectPath session;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
};

using StringMap = QMap<QString, QString>;
using WireSecrets = QMap<QDBusObjectPath, WireSecret>;

} // namespace

// These declarations let QVariant and qdbus_cast carry the types; the constructor registers them
// with the bus.
Q_DECLARE_METATYPE(WireSecret)
Q_DECLARE_METATYPE(WireSecrets)

namespace {

// Marshalled as a structure of object path, two byte arrays and a string, in field order;
// operator>> below must read them in the same order.
QDBusArgument &operator<<(QDBusArgument &argument, const WireSecret &secret)
{
    argument.beginStructure();
    argument << secret.session << secret.parameters << secret.value << secret.contentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, WireSecret &secret)
{
    argument.beginStructure();
    argument >> secret.session >> secret.parameters >> secret.value >> secret.contentType;
    argument.endStructure();
    return argument;
}

QList<QDBusObjectPath> pathsOf(const QStringList &paths)
{
    QList<QDBusObjectPath> objects;
    for (const QString &path : paths)
        objects << QDBusObjectPath(path);
    return objects;
}

} // namespace

// Answers every call on the root path and below. Its state fields are public, so FakeSecretService
// sets and reads them directly.
class FakeSecretService::BusObject : public QDBusVirtualObject
{
public:
    struct StoredItem {
        QString path;
        Item item;
    };

    // No introspection XML is given for any path.
    QString introspect(const QString &) const override { return QString(); }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Signals and replies are left to other handlers; only method calls are answered here.
        if (message.type() != QDBusMessage::MethodCallMessage)
            return false;
        const QString method = message.interface() + QLatin1Char('.') + message.member();
        // A call is recorded before any hold, so a held call appears in getCalls at once.
        calls << method;
        // An empty heldMethod never matches, because method always contains at least the dot.
        if (method == heldMethod) {
            held << message;
            return true;
        }
        // The answer goes out on the connection the call came in on.
        connection.send(answer(message));
        return true;
    }

    void releaseCalls()
    {
        heldMethod.clear();
        // std::exchange empties held before the answers are sent, so each held call is answered
        // once. Each answer reflects the keyring's state at release, not at arrival.
        for (const QDBusMessage &message : std::exchange(held, {}))
            QDBusConnection::sessionBus().send(answer(message));
    }

    // A prompt can be answered or dismissed once the client has shown it.
    struct Prompt {
        // Runs when the member answers. Its result goes into Completed, and it may also change
        // state, as unlock's callback clears locked.
        std::function<QVariant()> onAnswer;
        // What the keyring sends when the member dismisses it.
        QVariant onDismissal;
        // Set by the client's Prompt call; only prompts marked shown are ended by answerPrompts or
        // dismissPrompts.
        bool shown = false;
    };

    QStringList shownPrompts() const
    {
        QStringList shown;
        // QMap keeps keys sorted as strings, so prompts are listed in that order: "/prompt/10"
        // comes before "/prompt/2".
        for (auto it = prompts.cbegin(); it != prompts.cend(); ++it) {
            if (it->shown)
                shown << it.key();
        }
        return shown;
    }

    void endPrompts(bool dismissed)
    {
        for (const QString &path : shownPrompts()) {
            // The prompt is taken out of the map before the signal is sent, so it completes only
            // once.
            const Prompt prompt = prompts.take(path);
            QDBusMessage completed = QDBusMessage::createSignal(path, kPromptInterface, QStringLiteral("Completed"));
            // Completed carries the dismissed flag and a variant result; the ternary evaluates
            // only one branch, so onAnswer runs only when the prompt is not dismissed.
            completed << dismissed << QVariant::fromValue(QDBusVariant(dismissed ? prompt.onDismissal : prompt.onAnswer()));
            QDBusConnection::sessionBus().send(completed);
        }
    }

    // Entries in creation order; a write whose attributes match stored ones replaces the first
    // match in place.
    QList<StoredItem> items;
    QMap<QString, Prompt> prompts;
    QStringList calls;
    QString heldMethod;
    QList<QDBusMessage> held;
    // When set, CreateItem returns a prompt, and the item is stored only once that prompt is
    // answered.
    bool writesPrompt = false;
    bool refusesWrites = false;
    bool locked = false;
    // The last number handed out by newPath; reset does not zero it, so paths do not repeat within
    // a process.
    int lastId = 0;

private:
    QDBusMessage answer(const QDBusMessage &message)
    {
        const QString method = message.interface() + QLatin1Char('.') + message.member();
        const QVariantList arguments = message.arguments();
        // Any Properties call, whatever its member, is answered with an empty map.
        if (message.interface() == kPropertiesInterface)
            return message.createReply(QVariant::fromValue(QVariantMap()));
        if (method == kServiceInterface + QStringLiteral(".OpenSession"))
            return openSession(message);
        if (method == kServiceInterface + QStringLiteral(".SearchItems"))
            return searchItems(message, qdbus_cast<StringMap>(arguments.value(0)));
        if (method == kServiceInterface + QStringLiteral(".Unlock"))
            return unlock(message, qdbus_cast<QList<QDBusObjectPath>>(arguments.value(0)));
        if (method == kServiceInterface + QStringLiteral(".GetSecrets"))
            return getSecrets(message, qdbus_cast<QList<QDBusObjectPath>>(arguments.value(0)));
        if (method == kCollectionInterface + QStringLiteral(".CreateItem"))
            return createItem(message);
        if (method == kItemInterface + QStringLiteral(".Delete"))
            return deleteItem(message);
        if (method == kPromptInterface + QStringLiteral(".Prompt")) {
            if (prompts.contains(message.path()))
                prompts[message.path()].shown = true;
            return message.createReply();
        }
        if (method == kPromptInterface + QStringLiteral(".Dismiss")) {
            prompts.remove(message.path());
            return message.createReply();
        }
        // Any method not listed above fails with UnknownMethod, and the error text names the
        // method.
        return message.createErrorReply(QDBusError::UnknownMethod, method);
    }

    // Pre-increment: the first path made ends in 1, for example ".../prompt/1".
    QString newPath(const QString &prefix) { return prefix + QString::number(++lastId); }

    // What is done at once, and the prompt ("/" for none) that does the rest.
    static QDBusMessage withPrompt(const QDBusMessage &message, const QVariant &done, const QString &prompt)
    {
        // The reply has two arguments: the result available now, and the prompt path that
        // completes the rest.
        return message.createReply(QVariantList{done, QVariant::fromValue(QDBusObjectPath(prompt))});
    }

    QString addPrompt(const std::function<QVariant()> &onAnswer, const QVariant &onDismissal)
    {
        const QString path = newPath(kPromptPrefix);
        prompts.insert(path, {onAnswer, onDismissal});
        return path;
    }

    // Only the plain session: the other algorithms are refused, and the
    // client falls back to it.
    static QDBusMessage openSession(const QDBusMessage &message)
    {
        // The first argument is the algorithm name; anything other than "plain" gets NotSupported.
        if (message.arguments().value(0).toString() != QLatin1String("plain"))
            return message.createErrorReply(QDBusError::NotSupported, QStringLiteral("plain only"));
        // A plain session exchanges no key, so its output is an empty string variant, and every
        // session gets the same path.
        return message.createReply(QVariantList{QVariant::fromValue(QDBusVariant(QString())),
                                    QVariant::fromValue(QDBusObjectPath(kRootPath + QStringLiteral("/session/1")))});
    }

    // An empty wanted map matches every stored item.
    QStringList matching(const StringMap &wanted) const
    {
        QStringList paths;
        for (const StoredItem &stored : items) {
            bool matches = true;
            // Stops at the first attribute whose value differs.
            for (auto it = wanted.cbegin(); it != wanted.cend() && matches; ++it)
                matches = stored.item.attributes.value(it.key()) == it.value();
            if (matches)
                paths << stored.path;
        }
        return paths;
    }

    QDBusMessage searchItems(const QDBusMessage &message, const StringMap &wanted) const
    {
        const QList<QDBusObjectPath> found = pathsOf(matching(wanted));
        const QList<QDBusObjectPath> none;
        // Found paths go in the first, unlocked list when the keyring is open, and in the second,
        // locked list when it is locked; the other list is empty.
        return message.createReply(
            QVariantList{QVariant::fromValue(locked ? none : found), QVariant::fromValue(locked ? found : none)});
    }

    // Dismissed, the keyring stays locked and completes the prompt with an
    // empty list, as gnome-keyring does.
    QDBusMessage unlock(const QDBusMessage &message, const QList<QDBusObjectPath> &objects)
    {
        const QVariant none = QVariant::fromValue(QList<QDBusObjectPath>());
        // When already open, the objects come back as unlocked and no prompt is needed.
        if (!locked)
            return withPrompt(message, QVariant::fromValue(objects), kNoPrompt);
        // When locked, nothing is unlocked now. Answering the prompt clears locked and completes
        // with the objects; dismissing it completes with an empty list and leaves the keyring
        // locked.
        const QString prompt = addPrompt(
            [this, objects] {
                locked = false;
                return QVariant::fromValue(objects);
            },
            none);
        return withPrompt(message, none, prompt);
    }

    QDBusMessage getSecrets(const QDBusMessage &message, const QList<QDBusObjectPath> &wanted) const
    {
        // A locked keyring gives IsLocked, with no message, before any item is looked at.
        if (locked)
            return message.createErrorReply(kIsLocked, QString());
        WireSecrets secrets;
        for (const StoredItem &stored : items) {
            // Requested paths that are not stored are left out without error. Each secret names
            // the session passed as the second argument and has empty parameters.
            if (wanted.contains(QDBusObjectPath(stored.path)))
                secrets.insert(QDBusObjectPath(stored.path),
                               {message.arguments().value(1).value<QDBusObjectPath>(), QByteArray(),
                                stored.item.secret, QStringLiteral("text/plain")});
        }
        return message.createReply(QVariant::fromValue(secrets));
    }

    QDBusMessage createItem(const QDBusMessage &message)
    {
        // Refusal is checked before the lock, so a locked keyring that also refuses writes answers
        // AccessDenied.
        if (refusesWrites)
            return message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("nothing can be kept"));
        // gnome-keyring's answer: the client unlocks the collection (a
        // prompt) and asks again.
        if (locked)
            return message.createErrorReply(kIsLocked, QStringLiteral("Cannot create an item in a locked collection"));
        // Argument 0 is the property map, whose Attributes entry gives the item's attributes;
        // argument 1 is the secret structure, of which only the value is kept.
        const QVariantMap properties = qdbus_cast<QVariantMap>(message.arguments().value(0));
        Item item{qdbus_cast<StringMap>(properties.value(kItemInterface + QStringLiteral(".Attributes"))),
                  qdbus_cast<WireSecret>(message.arguments().value(1)).value};
        // Captures a copy of item so it can run later from a prompt. A stored item holding all the
        // new attributes is overwritten and keeps its path; otherwise the item is appended under a
        // new path. For example, storing {user: a} twice leaves one item.
        const auto store = [this, item] {
            const QStringList same = matching(item.attributes);
            // Only the first match is replaced, even when several items hold those attributes.
            if (!same.isEmpty()) {
                for (StoredItem &stored : items) {
                    if (stored.path == same.first())
                        stored.item = item;
                }
                return same.first();
            }
            items.append({newPath(kItemPrefix), item});
            return items.last().path;
        };
        const QVariant noItem = QVariant::fromValue(QDBusObjectPath(kNoPrompt));
        // Without a prompt, the item is stored now, and its path is returned with "/" as the
        // prompt.
        if (!writesPrompt)
            return withPrompt(message, QVariant::fromValue(QDBusObjectPath(store())), kNoPrompt);
        // With a prompt, the reply's item is "/". The item is stored only if the prompt is
        // answered, and a dismissal completes with "/".
        const QString prompt = addPrompt([store] { return QVariant::fromValue(QDBusObjectPath(store())); }, noItem);
        return withPrompt(message, noItem, prompt);
    }

    QDBusMessage deleteItem(const QDBusMessage &message)
    {
        if (locked)
            return message.createErrorReply(kIsLocked, QString());
        // Removes by the path the call was sent to; an unknown path removes nothing and the call
        // still succeeds.
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [&](const StoredItem &stored) { return stored.path == message.path(); }),
                    items.end());
        // The "/" returned means no prompt is needed for the deletion.
        return message.createReply(QVariant::fromValue(QDBusObjectPath(kNoPrompt)));
    }
};

FakeSecretService::FakeSecretService()
    : m_object(std::make_unique<BusObject>())
{
    // Registering these types' marshalling lets qdbus_cast decode them and lets replies carry
    // them.
    qDBusRegisterMetaType<WireSecret>();
    qDBusRegisterMetaType<WireSecrets>();
    qDBusRegisterMetaType<StringMap>();
}

FakeSecretService::~FakeSecretService()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // UnregisterTree also removes the sub-paths the object served.
    bus.unregisterObject(kRootPath, QDBusConnection::UnregisterTree);
    bus.unregisterService(kServiceName);
}

bool FakeSecretService::start()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // SubPath delivers calls for every path under root, such as item and prompt paths, to the one
    // object. The service name is requested only after the object is registered; if the name is
    // refused, the object stays registered until the destructor.
    return bus.isConnected() && bus.registerVirtualObject(kRootPath, m_object.get(), QDBusConnection::SubPath)
           && bus.registerService(kServiceName);
}

void FakeSecretService::reset()
{
    m_object->items.clear();
    m_object->prompts.clear();
    m_object->calls.clear();
    m_object->heldMethod.clear();
    // Held calls are dropped without an answer.
    m_object->held.clear();
    m_object->writesPrompt = false;
    m_object->refusesWrites = false;
    m_object->locked = false;
}

void FakeSecretService::setWritesPrompt(bool prompt)
{
    m_object->writesPrompt = prompt;
}

void FakeSecretService::setRefusesWrites(bool refuses)
{
    m_object->refusesWrites = refuses;
}

void FakeSecretService::setLocked(bool locked)
{
    m_object->locked = locked;
}

bool FakeSecretService::isLocked() const
{
    return m_object->locked;
}

void FakeSecretService::answerPrompts()
{
    // false means not dismissed, so each shown prompt runs its onAnswer.
    m_object->endPrompts(false);
}

void FakeSecretService::dismissPrompts()
{
    // true means dismissed, so each shown prompt completes with its onDismissal value and its
    // callback never runs.
    m_object->endPrompts(true);
}

void FakeSecretService::holdCalls(const QString &method)
{
    // Holds one method at a time; a new name replaces the old one, and calls already held stay
    // held until releaseCalls.
    m_object->heldMethod = method;
}

void FakeSecretService::releaseCalls()
{
    m_object->releaseCalls();
}

int FakeSecretService::getShownPromptsCount() const
{
    return m_object->shownPrompts().size();
}

QList<FakeSecretService::Item> FakeSecretService::getItems() const
{
    QList<Item> items;
    // Copies out only attributes and secrets, in stored order.
    for (const BusObject::StoredItem &stored : qAsConst(m_object->items))
        items << stored.item;
    return items;
}

QStringList FakeSecretService::getCalls() const
{
    return m_object->calls;
}
