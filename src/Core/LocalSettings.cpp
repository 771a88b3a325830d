/*
 * Keeps the program's local settings in the inherited key-value store. Construction first limits
 * the store file to its owner, then moves keys from the older store and the renamed keys, then has
 * the credential store finish any calls an earlier run left undone. A password value that starts
 * with ProtectedMark names an entry in the credential store. The member's password goes there
 * through asynchronous calls whose troubles are queued to a caller, and the proxy password through
 * blocking calls. Any other non-empty password value is the older shifted form, moved into the
 * credential store when it is first read. The remaining settings are typed getters and setters
 * with defaults.
 */
#include "LocalSettings.h"

#include "CredentialStore.h"
#include "Globals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

namespace {

// Organisation and application of the settings store of older versions.
const char OldStoreName[] = "Tolvi";

// Named on its own because, besides being renamed, it is masked in logs and removed once the
// migration has run.
const char OldPasswordKey[] = "DEFAULT_PASSWORD";

// Older key names and the keys that replace them, in migration order.
const char *const RenamedKeys[][2] = {
    {"VERSION_TOLVI", LocalSettings::KeyAppVersion},
    {"LAUNCH_COUNT", LocalSettings::KeyAppExecutionsCount},
    {"REMEMBER_USER", LocalSettings::KeyRememberUsername},
    {"REMEMBER_PASSWORD", LocalSettings::KeyRememberPassword},
    {"LAST_PLAY_MODE", LocalSettings::KeyLastPlayMode},
    {"DEFAULT_USER", LocalSettings::KeyUsername},
    {OldPasswordKey, LocalSettings::KeyPassword},
    {"IGNORE_NOTIFICATION", LocalSettings::KeyShowIgnoreNotification},
};

// Marks a stored password value as a reference into the credential store;
// any other non-empty value is the old shifted form.
const char ProtectedMark[] = "keychain:";

// The credential store entry of the remembered password.
const char PasswordReference[] = "UserConfig/Password";
// Entry of the proxy password. A protected KeyProxyPassword value is ProtectedMark followed by
// this name.
const char ProxyPasswordReference[] = "Proxy/ProxyAuthPassword";

using Troubled = std::function<void(LocalSettings::PasswordTrouble)>;

// Tells the caller from the event loop, never inside the store's answer,
// unless it is gone by then; without a caller, at once.
Troubled callerTold(QObject *context, const Troubled &troubled)
{
    // A QPointer turns null once the caller is destroyed, so a late answer finds no dangling
    // pointer.
    const QPointer<QObject> caller(context);
    // Kept apart from the QPointer, which is null both when no caller was given and when the
    // caller has gone; only the first case reports at once.
    const bool withCaller = context != nullptr;
    return [caller, withCaller, troubled](LocalSettings::PasswordTrouble trouble) {
        if (!troubled)
            return;
        if (!withCaller) {
            troubled(trouble);
            return;
        }
        // If the caller has gone, nothing is told.
        if (caller)
            QMetaObject::invokeMethod(
                caller.data(), [troubled, trouble] { troubled(trouble); }, Qt::QueuedConnection);
    };
}

} // namespace

LocalSettings::LocalSettings()
{
    // Runs before the migration, so the usernames and passwords moved next land in a file readable
    // by its owner only.
    restrictToOwner();
    transfertOldSettings();
    // What an earlier run left undone in the credential store: a password
    // it gave up storing may have been stored since, one it forgot may still
    // be there. The store is asked nothing when no call was left undone.
    CredentialStore(getCredentialService()).undoAbandonedCalls();
}

LocalSettings::~LocalSettings() = default;

void LocalSettings::transfertOldSettings()
{
    {
        // Scoped so that the old store is closed, with its removals written, once its keys have
        // moved.
        QSettings oldStore(QSettings::NativeFormat, QSettings::UserScope,
                           QLatin1String(OldStoreName), QLatin1String(OldStoreName));
        const QStringList oldKeys = oldStore.allKeys();
        if (!oldKeys.isEmpty())
            qDebug() << "[" << Q_FUNC_INFO << "] An old config found !";
        for (const QString &key : oldKeys) {
            const QVariant oldValue = oldStore.value(key);
            // Password keys show as Mask, so the migration log never prints a shifted password.
            qDebug() << "[" << Q_FUNC_INFO << "] Key : " << key << " = "
                     << (isPasswordKey(key) ? QVariant(QLatin1String(Mask)) : oldValue);
            // A value already in the new store wins. The old key is removed either way, so one
            // pass empties the old store.
            if (!contains(key)) {
                qDebug() << "[" << Q_FUNC_INFO << "] key doesn't exists in new config. We move it.";
                setValue(key, oldValue);
            }
            oldStore.remove(key);
        }
    }

    // Each old value is copied only when the new key is absent, and the old key stays. Example:
    // LAUNCH_COUNT = 7 and no KeyAppExecutionsCount gives a count of 7. A later run skips the pair
    // because the new key then exists.
    for (const auto &pair : RenamedKeys) {
        const QString oldKey = QLatin1String(pair[0]);
        const QString newKey = QLatin1String(pair[1]);
        if (!contains(oldKey) || contains(newKey))
            continue;
        qDebug() << "[" << Q_FUNC_INFO << "] New named key doesn't exists. We move it "
                 << oldKey << " -> " << newKey << " .";
        setValue(newKey, value(oldKey));
    }

    // The old password key is the only old name not kept: its value now
    // waits under the new key, where its first read moves it into the
    // credential store.
    remove(QLatin1String(OldPasswordKey));
}

void LocalSettings::registerExecution()
{
    setValue(QLatin1String(KeyAppVersion), Globals::appVersion);
    // With no count stored, the default 0 makes the first run's count 1.
    setValue(QLatin1String(KeyAppExecutionsCount), getAppExecutionsCount() + 1);
}

int LocalSettings::getAppExecutionsCount() const
{
    return value(QLatin1String(KeyAppExecutionsCount), 0).toInt();
}

void LocalSettings::setUsername(const QString &username)
{
    setValue(QLatin1String(KeyUsername), username);
}

QString LocalSettings::getUsername() const
{
    return value(QLatin1String(KeyUsername)).toString();
}

void LocalSettings::setPassword(const QString &password, QObject *context,
                                const std::function<void(PasswordTrouble)> &troubled)
{
    const QString key = QLatin1String(KeyPassword);
    // An empty password means forget: the stored reference is cleared and its entry removed.
    if (password.isEmpty()) {
        forgetSecret(key, context, troubled);
        return;
    }
    // The reference is written before the store answers, so hasPassword() is true at once. On
    // failure or refusal, ended clears it again and turns remembering off.
    setValue(key, QLatin1String(ProtectedMark) + QLatin1String(PasswordReference));
    const char *const function = Q_FUNC_INFO;
    const auto tell = callerTold(context, troubled);
    const auto ended = [this, function, tell](const CredentialStore::Answer &answer) {
        const bool declined = answer.result == CredentialStore::Result::Declined;
        // Only Failed and Declined need undoing; any other result leaves the reference in place.
        if (answer.result != CredentialStore::Result::Failed && !declined)
            return;
        if (declined)
            qWarning() << "[" << function << "] The credential store did not keep the password :" << answer.error;
        else
            qWarning() << "[" << function << "] No usable credential store, the password is not remembered :"
                       << answer.error;
        setValue(QLatin1String(KeyPassword), QString());
        setRememberPassword(false);
        tell(declined ? PasswordTrouble::Declined : PasswordTrouble::NoStore);
    };
    CredentialStore(getCredentialService()).write(QLatin1String(PasswordReference), password, this, ended);
}

bool LocalSettings::hasPassword() const
{
    return !value(QLatin1String(KeyPassword)).toString().isEmpty();
}

void LocalSettings::requestPassword(QObject *context, const std::function<void(const QString &)> &answer,
                                    const std::function<void()> &prompting)
{
    const QString stored = value(QLatin1String(KeyPassword)).toString();
    // An unprotected value is either empty or the older shifted form.
    if (!isProtected(stored)) {
        // None, or an older version's value: moved into the credential store.
        const QString password = decodeOldPassword(stored);
        // The decoded password is moved into the credential store with no caller, so any trouble
        // with that write is never reported.
        if (!password.isEmpty())
            setPassword(password);
        // Even here the answer is queued to context, so the caller always hears from the event
        // loop and never inside this call.
        QMetaObject::invokeMethod(context, [answer, password] { answer(password); }, Qt::QueuedConnection);
        return;
    }
    const char *const function = Q_FUNC_INFO;
    const auto read = [answer, function](const CredentialStore::Answer &given) {
        const bool found = given.result == CredentialStore::Result::Done;
        if (!found)
            qWarning() << "[" << function
                       << "] Unable to read the remembered password from the credential store :" << given.error;
        // Any result other than Done answers an empty string.
        answer(found ? given.secret : QString());
    };
    CredentialStore(getCredentialService()).read(getReference(stored), context, read, prompting);
}

void LocalSettings::setProxyPassword(const QString &password)
{
    storeSecretAndWait(QLatin1String(KeyProxyPassword), QLatin1String(ProxyPasswordReference), password);
}

QString LocalSettings::getProxyPassword()
{
    const QString stored = value(QLatin1String(KeyProxyPassword)).toString();
    // Empty and protected values both go to readProtectedPassword, which answers "" for empty
    // without asking the store.
    if (stored.isEmpty() || isProtected(stored))
        return readProtectedPassword(stored);
    // Older versions kept it in clear.
    storeSecretAndWait(QLatin1String(KeyProxyPassword), QLatin1String(ProxyPasswordReference), stored);
    return stored;
}

bool LocalSettings::storeSecretAndWait(const QString &key, const QString &reference, const QString &secret)
{
    // An empty secret forgets the key, clearing the value and removing any store entry, and counts
    // as success.
    if (secret.isEmpty()) {
        forgetSecret(key);
        return true;
    }
    CredentialStore store(getCredentialService());
    if (!store.writeAndWait(reference, secret)) {
        qWarning() << "[" << Q_FUNC_INFO
                   << "] No usable credential store, the password is not remembered :"
                   << store.getLastError();
        // The value is cleared on failure, so the key never holds a clear password or a reference
        // to nothing.
        setValue(key, QString());
        return false;
    }
    setValue(key, QLatin1String(ProtectedMark) + reference);
    return true;
}

void LocalSettings::forgetSecret(const QString &key, QObject *context,
                                 const std::function<void(PasswordTrouble)> &troubled)
{
    const QString stored = value(key).toString();
    // The value is cleared before the store answers, whatever the outcome. Only a protected value
    // had a store entry worth removing.
    setValue(key, QString());
    if (!isProtected(stored))
        return;
    const char *const function = Q_FUNC_INFO;
    const auto tell = callerTold(context, troubled);
    const auto removed = [function, tell](const CredentialStore::Answer &answer) {
        const bool locked = answer.result == CredentialStore::Result::Declined;
        if (answer.result != CredentialStore::Result::Failed && !locked)
            return;
        qWarning() << "[" << function
                   << "] Unable to remove the remembered password from the credential store, the next start tries "
                      "again :"
                   << answer.error;
        // A refused removal is reported as LeftLocked, a failed one as LeftInStore.
        tell(locked ? PasswordTrouble::LeftLocked : PasswordTrouble::LeftInStore);
    };
    // The remove call gets no context; its trouble reaches the caller only through tell.
    CredentialStore(getCredentialService()).remove(getReference(stored), nullptr, removed);
}

void LocalSettings::setRememberUsername(bool remember)
{
    setValue(QLatin1String(KeyRememberUsername), remember);
}

bool LocalSettings::isRememberUsername() const
{
    return value(QLatin1String(KeyRememberUsername), false).toBool();
}

void LocalSettings::setRememberPassword(bool remember)
{
    setValue(QLatin1String(KeyRememberPassword), remember);
}

bool LocalSettings::isRememberPassword() const
{
    return value(QLatin1String(KeyRememberPassword), false).toBool();
}

void LocalSettings::setLastPlayMode(FrameType mode)
{
    // Only the two list modes are stored; PlayByContest is stored as PlayByContestsList. Any other
    // mode is refused with a warning and nothing is written.
    switch (mode) {
    case FrameType::PlayByContest:
        mode = FrameType::PlayByContestsList;
        break;
    case FrameType::PlayByContestsList:
    case FrameType::PlayByPrizes:
        break;
    default:
        qWarning() << "[" << Q_FUNC_INFO << "] Settings::setLastPlayMode(), invalid frame type !";
        return;
    }
    setValue(QLatin1String(KeyLastPlayMode), static_cast<int>(mode));
}

FrameType LocalSettings::getLastPlayMode() const
{
    bool ok = false;
    // When nothing is stored, the default gives PlayByPrizes.
    const int mode = value(QLatin1String(KeyLastPlayMode), static_cast<int>(FrameType::PlayByPrizes)).toInt(&ok);
    if (ok && (mode == static_cast<int>(FrameType::PlayByContestsList)
               || mode == static_cast<int>(FrameType::PlayByPrizes)))
        return static_cast<FrameType>(mode);
    // Any other stored value, a non-number or another frame such as 7, reads as
    // PlayByContestsList.
    return FrameType::PlayByContestsList;
}

void LocalSettings::setShowIgnoreNotification(bool show)
{
    setValue(QLatin1String(KeyShowIgnoreNotification), show);
}

bool LocalSettings::isShowIgnoreNotification() const
{
    return value(QLatin1String(KeyShowIgnoreNotification), true).toBool();
}

void LocalSettings::setCacheSweep(int rule, const QString &judgement)
{
    setValue(QLatin1String(KeyCacheSweepRule), rule);
    setValue(QLatin1String(KeyCacheSweepJudgement), judgement);
}

// Earlier versions remembered their sweep, by the key's name, as a flag.
int LocalSettings::getCacheSweepRule(const QString &judgement) const
{
    // A rule counts only for the judgement it was saved with; any other judgement reads as 0.
    if (value(QLatin1String(KeyCacheSweepJudgement)).toString() != judgement)
        return 0;
    const QVariant stored = value(QLatin1String(KeyCacheSweepRule));
    bool isNumber = false;
    const int rule = stored.toInt(&isNumber);
    if (isNumber)
        return rule;
    // A non-numeric value such as "true" is the older flag and reads as rule 1, and "false" reads
    // as 0.
    return stored.toBool() ? 1 : 0;
}

void LocalSettings::varDump() const
{
    QString text = QStringLiteral("[ ") + QLatin1String(Q_FUNC_INFO) + QStringLiteral(" ] Configuration :\n");
    for (const QString &key : allKeys()) {
        // Password keys show as Mask in the dump.
        const QString shown = isPasswordKey(key) ? QLatin1String(Mask) : value(key).toString();
        text += QStringLiteral("Key : ") + key + QStringLiteral(" = ") + shown + QLatin1Char('\n');
    }
    text += QLatin1Char('\n');
    qDebug().noquote().nospace() << text;
}

void LocalSettings::restrictToOwner() const
{
#ifndef Q_OS_WIN
    // The store holds the member's login name: readable by its owner only.
    // Later writes replace the file and keep these permissions.
    QFile file(fileName());
    // A missing file, and its directory, is created empty so that its permissions can be set now.
    // If that fails, nothing is restricted.
    if (!file.exists() && !(QDir().mkpath(QFileInfo(file).absolutePath()) && file.open(QIODevice::WriteOnly)))
        return;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
#endif
}

bool LocalSettings::isPasswordKey(const QString &key)
{
    // The old password key is included so that the migration log masks it too.
    return key == QLatin1String(KeyPassword) || key == QLatin1String(OldPasswordKey)
        || key == QLatin1String(KeyProxyPassword);
}

QString LocalSettings::decodeOldPassword(const QString &stored)
{
    // Older versions shifted each 8-bit code by an amount that depends on
    // its position only: every third one from the first by 2, the others by 5.
    QByteArray bytes = stored.toLatin1();
    for (int i = 0; i < bytes.size(); ++i) {
        const int shift = i % 3 == 0 ? 2 : 5;
        // Positions 0, 3, 6 and so on are shifted back by 2, all others by 5. Example: "cf" gives
        // 'c' - 2 = 'a' and 'f' - 5 = 'a', so "aa". The & 0xFF wraps a small code, so 0x01 at
        // position 0 becomes 0xFF.
        bytes[i] = static_cast<char>((static_cast<uchar>(bytes.at(i)) - shift) & 0xFF);
    }
    return QString::fromLatin1(bytes);
}

QString LocalSettings::getCredentialService()
{
    // The service is named from the application's organization and application names, so the
    // credential store entries follow them.
    return QCoreApplication::organizationName() + QLatin1Char('/') + QCoreApplication::applicationName();
}

bool LocalSettings::isProtected(const QString &stored)
{
    return stored.startsWith(QLatin1String(ProtectedMark));
}

QString LocalSettings::getReference(const QString &stored)
{
    // sizeof counts the terminating NUL, hence the - 1: "keychain:UserConfig/Password" gives
    // "UserConfig/Password".
    return stored.mid(int(sizeof(ProtectedMark)) - 1);
}

QString LocalSettings::readProtectedPassword(const QString &stored)
{
    if (stored.isEmpty())
        return QString();
    CredentialStore store(getCredentialService());
    QString password;
    // A blocking read; any failure logs and answers an empty string.
    if (!store.readAndWait(getReference(stored), &password)) {
        qWarning() << "[" << Q_FUNC_INFO
                   << "] Unable to read the remembered password from the credential store :"
                   << store.getLastError();
        return QString();
    }
    return password;
}
