#include "TolviTest.h"

#include "CredentialStore.h"
#include "LocalSettings.h"
#include "LogCapture.h"
#include "StoredSecrets.h"

#include <QFile>

// Runs inside a private session bus with an unlocked credential store.
class TestLocalSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void freshStoreDefaults();
    void setLastPlayMode_data();
    void setLastPlayMode();
    void getLastPlayMode_data();
    void getLastPlayMode();
    void registerExecution();
    void migration_data();
    void migration();
    void migrationLog();
    void passwordRoundTrip_data();
    void passwordRoundTrip();
    void emptyPasswordForgetsStoredOne_data();
    void emptyPasswordForgetsStoredOne();
    void clearProxyPasswordMovesToCredentialStore();
    void oldFormPasswordMovesToCredentialStore_data();
    void oldFormPasswordMovesToCredentialStore();
    void varDumpMasksPasswords();
    void storeReadableByOwnerOnly();

private:
    static void secretColumns();
    static void setSecret(LocalSettings &settings, bool proxy, const QString &secret);
    static QString getSecret(LocalSettings &settings, bool proxy);
    static void fill(QSettings &store, const QVariantMap &values);
    static QMap<QString, QString> contents(const QSettings &store);
    static QByteArray readStoreFile(const QSettings &store);
};

namespace {

// "secret" as versions before the credential store kept it.
const QString oldFormSecret = QStringLiteral("ujhtjy");

QSettings *newOldStore()
{
    return new QSettings(QSettings::NativeFormat, QSettings::UserScope,
                         QStringLiteral("Tolvi"), QStringLiteral("Tolvi"));
}

} // namespace

void TestLocalSettings::init()
{
    TestSandbox::current()->reset();
    QScopedPointer<QSettings> oldStore(newOldStore());
    oldStore->clear();
}

void TestLocalSettings::cleanup()
{
    StoredSecrets::forget(QStringLiteral("UserConfig/Password"));
    StoredSecrets::forget(QStringLiteral("Proxy/ProxyAuthPassword"));
}

void TestLocalSettings::secretColumns()
{
    QTest::addColumn<bool>("proxy");
    QTest::addColumn<QString>("key");
    QTest::newRow("remembered password") << false << QStringLiteral("UserConfig/Password");
    QTest::newRow("proxy password") << true << QStringLiteral("Proxy/ProxyAuthPassword");
}

void TestLocalSettings::setSecret(LocalSettings &settings, bool proxy, const QString &secret)
{
    if (proxy)
        settings.setProxyPassword(secret);
    else
        settings.setPassword(secret);
}

QString TestLocalSettings::getSecret(LocalSettings &settings, bool proxy)
{
    return proxy ? settings.getProxyPassword() : StoredSecrets::password(settings);
}

void TestLocalSettings::fill(QSettings &store, const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        store.setValue(it.key(), it.value());
    store.sync();
}

QMap<QString, QString> TestLocalSettings::contents(const QSettings &store)
{
    QMap<QString, QString> result;
    for (const QString &key : store.allKeys())
        result.insert(key, store.value(key).toString());
    return result;
}

QByteArray TestLocalSettings::readStoreFile(const QSettings &store)
{
    QFile file(store.fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestLocalSettings::freshStoreDefaults()
{
    LocalSettings settings;
    QCOMPARE(settings.getLastPlayMode(), FrameType::PlayByPrizes);
    QVERIFY(settings.isShowIgnoreNotification());
    QVERIFY(!settings.isRememberUsername());
    QVERIFY(!settings.isRememberPassword());
    QCOMPARE(settings.getUsername(), QString());
    QCOMPARE(StoredSecrets::password(settings), QString());
    QCOMPARE(settings.getAppExecutionsCount(), 0);
}

void TestLocalSettings::setLastPlayMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVariant>("stored");

    QTest::newRow("contest stored as list") << 4 << QVariant(5);
    QTest::newRow("list") << 5 << QVariant(5);
    QTest::newRow("prizes") << 6 << QVariant(6);
    QTest::newRow("blank refused") << 0 << QVariant();
    QTest::newRow("keyring refused") << 3 << QVariant();
    QTest::newRow("detailed list refused") << 7 << QVariant();
}

void TestLocalSettings::setLastPlayMode()
{
    QFETCH(int, mode);
    QFETCH(QVariant, stored);

    LocalSettings settings;
    LogCapture capture;
    settings.setLastPlayMode(static_cast<FrameType>(mode));

    QCOMPARE(settings.value(QStringLiteral("UserConfig/LastPlayMode")).toString(), stored.toString());
    const QStringList warnings = stored.isValid() ? QStringList() : QStringList{
        QStringLiteral("[ void LocalSettings::setLastPlayMode(FrameType) ] Settings::setLastPlayMode(), invalid frame type !")};
    QCOMPARE(capture.getLines(QtWarningMsg), warnings);
}

void TestLocalSettings::getLastPlayMode_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("mode");

    QTest::newRow("absent") << QVariant() << 6;
    QTest::newRow("list") << QVariant(5) << 5;
    QTest::newRow("prizes") << QVariant(6) << 6;
    QTest::newRow("contest") << QVariant(4) << 5;
    QTest::newRow("other page") << QVariant(7) << 5;
    QTest::newRow("text") << QVariant(QStringLiteral("prizes")) << 5;
}

void TestLocalSettings::getLastPlayMode()
{
    QFETCH(QVariant, stored);
    QFETCH(int, mode);

    LocalSettings settings;
    if (stored.isValid())
        settings.setValue(QStringLiteral("UserConfig/LastPlayMode"), stored);
    QCOMPARE(static_cast<int>(settings.getLastPlayMode()), mode);
}

void TestLocalSettings::registerExecution()
{
    LocalSettings settings;
    settings.setValue(QStringLiteral("AppExecutionsCount"), QStringLiteral("not a number"));
    settings.registerExecution();
    QCOMPARE(settings.getAppExecutionsCount(), 1);
    settings.registerExecution();
    settings.registerExecution();
    QCOMPARE(settings.getAppExecutionsCount(), 3);
    QCOMPARE(settings.value(QStringLiteral("AppVersion")).toString(), QStringLiteral("0.9.20"));
}

void TestLocalSettings::migration_data()
{
    QTest::addColumn<QVariantMap>("oldStore");
    QTest::addColumn<QVariantMap>("store");
    QTest::addColumn<QVariantMap>("expected");

    QTest::newRow("nothing to migrate") << QVariantMap() << QVariantMap{{"AppVersion", "0.9.20"}}
                                        << QVariantMap{{"AppVersion", "0.9.20"}};
    QTest::newRow("copied and renamed, old names kept")
        << QVariantMap{{"DEFAULT_USER", "bob"}, {"LAUNCH_COUNT", 4}}
        << QVariantMap()
        << QVariantMap{{"DEFAULT_USER", "bob"}, {"LAUNCH_COUNT", "4"},
                       {"UserConfig/Username", "bob"}, {"AppExecutionsCount", "4"}};
    QTest::newRow("every old name")
        << QVariantMap{{"VERSION_TOLVI", "0.8.1"}, {"REMEMBER_USER", true}, {"REMEMBER_PASSWORD", false},
                       {"LAST_PLAY_MODE", 5}, {"IGNORE_NOTIFICATION", false}}
        << QVariantMap()
        << QVariantMap{{"VERSION_TOLVI", "0.8.1"}, {"REMEMBER_USER", "true"}, {"REMEMBER_PASSWORD", "false"},
                       {"LAST_PLAY_MODE", "5"}, {"IGNORE_NOTIFICATION", "false"},
                       {"AppVersion", "0.8.1"}, {"UserConfig/RememberUsername", "true"},
                       {"UserConfig/RememberPassword", "false"}, {"UserConfig/LastPlayMode", "5"},
                       {"UserConfig/ShowIgnoreNotification", "false"}};
    QTest::newRow("this store's value wins")
        << QVariantMap{{"LAUNCH_COUNT", 4}, {"Other/Key", "old"}}
        << QVariantMap{{"LAUNCH_COUNT", 9}, {"Other/Key", "new"}}
        << QVariantMap{{"LAUNCH_COUNT", "9"}, {"AppExecutionsCount", "9"}, {"Other/Key", "new"}};
    QTest::newRow("new name never overwritten")
        << QVariantMap()
        << QVariantMap{{"LAST_PLAY_MODE", 6}, {"UserConfig/LastPlayMode", 5}}
        << QVariantMap{{"LAST_PLAY_MODE", "6"}, {"UserConfig/LastPlayMode", "5"}};
    QTest::newRow("old password name dropped")
        << QVariantMap{{"DEFAULT_PASSWORD", oldFormSecret}}
        << QVariantMap()
        << QVariantMap{{"UserConfig/Password", oldFormSecret}};
}

void TestLocalSettings::migration()
{
    QFETCH(QVariantMap, oldStore);
    QFETCH(QVariantMap, store);
    QFETCH(QVariantMap, expected);

    {
        QScopedPointer<QSettings> old(newOldStore());
        fill(*old, oldStore);
        QSettings current;
        fill(current, store);
    }

    LocalSettings settings;
    QMap<QString, QString> expectedContents;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        expectedContents.insert(it.key(), it.value().toString());
    QCOMPARE(contents(settings), expectedContents);

    QScopedPointer<QSettings> old(newOldStore());
    QCOMPARE(old->allKeys(), QStringList());
}

void TestLocalSettings::migrationLog()
{
    {
        QScopedPointer<QSettings> old(newOldStore());
        fill(*old, {{"DEFAULT_PASSWORD", oldFormSecret}, {"DEFAULT_USER", "bob"}});
    }

    LogCapture capture;
    { LocalSettings settings; }
    const QString prefix = QStringLiteral("[ void LocalSettings::transfertOldSettings() ] ");
    QCOMPARE(capture.getLines(QtDebugMsg), QStringList({
        prefix + "An old config found !",
        prefix + "Key :  \"DEFAULT_PASSWORD\"  =  QVariant(QString, \"********\")",
        prefix + "key doesn't exists in new config. We move it.",
        prefix + "Key :  \"DEFAULT_USER\"  =  QVariant(QString, \"bob\")",
        prefix + "key doesn't exists in new config. We move it.",
        prefix + "New named key doesn't exists. We move it  \"DEFAULT_USER\"  ->  \"UserConfig/Username\"  .",
        prefix + "New named key doesn't exists. We move it  \"DEFAULT_PASSWORD\"  ->  \"UserConfig/Password\"  .",
    }));

    // The old store is empty: a second start has nothing to say.
    capture.clear();
    { LocalSettings settings; }
    QCOMPARE(capture.getLines(), QStringList());
}

// The remembered password and the proxy's are kept alike, each under its
// own key.
void TestLocalSettings::passwordRoundTrip_data()
{
    secretColumns();
}

void TestLocalSettings::passwordRoundTrip()
{
    QFETCH(bool, proxy);
    QFETCH(QString, key);

    const QString password = QStringLiteral("s3cr&t ü");
    {
        LocalSettings settings;
        LogCapture capture;
        setSecret(settings, proxy, password);
        QCOMPARE(capture.count(QtWarningMsg), 0);
        QCOMPARE(settings.value(key).toString(), QStringLiteral("keychain:") + key);
        settings.sync();
        QVERIFY(!readStoreFile(settings).contains(password.toUtf8()));
    }
    LocalSettings settings;
    QCOMPARE(getSecret(settings, proxy), password);
    QCOMPARE(getSecret(settings, !proxy), QString());
}

void TestLocalSettings::emptyPasswordForgetsStoredOne_data()
{
    secretColumns();
}

void TestLocalSettings::emptyPasswordForgetsStoredOne()
{
    QFETCH(bool, proxy);
    QFETCH(QString, key);

    LocalSettings settings;
    setSecret(settings, proxy, QStringLiteral("first"));
    setSecret(settings, proxy, QString());

    QCOMPARE(settings.value(key), QVariant(QString()));
    QCOMPARE(getSecret(settings, proxy), QString());
    QVERIFY(StoredSecrets::settled());
    QString left;
    QVERIFY(!CredentialStore(QStringLiteral("Dunmarel/Tolvi")).readAndWait(key, &left));
}

// Earlier versions wrote the proxy's password in clear.
void TestLocalSettings::clearProxyPasswordMovesToCredentialStore()
{
    const QString key = QStringLiteral("Proxy/ProxyAuthPassword");
    {
        QSettings current;
        fill(current, {{key, QStringLiteral("pr0xy clear")}});
    }
    LocalSettings settings;
    QCOMPARE(settings.getProxyPassword(), QStringLiteral("pr0xy clear"));
    QCOMPARE(settings.value(key).toString(), QStringLiteral("keychain:") + key);
    settings.sync();
    QVERIFY(!readStoreFile(settings).contains("pr0xy clear"));
    QCOMPARE(settings.getProxyPassword(), QStringLiteral("pr0xy clear"));
}

void TestLocalSettings::oldFormPasswordMovesToCredentialStore_data()
{
    QTest::addColumn<QString>("oldStoreKey");
    QTest::addColumn<QString>("storeKey");

    QTest::newRow("written by an earlier version") << QString() << QStringLiteral("UserConfig/Password");
    QTest::newRow("old name in this store") << QString() << QStringLiteral("DEFAULT_PASSWORD");
    QTest::newRow("old name in the old store") << QStringLiteral("DEFAULT_PASSWORD") << QString();
}

void TestLocalSettings::oldFormPasswordMovesToCredentialStore()
{
    QFETCH(QString, oldStoreKey);
    QFETCH(QString, storeKey);

    {
        QScopedPointer<QSettings> old(newOldStore());
        if (!oldStoreKey.isEmpty())
            fill(*old, {{oldStoreKey, oldFormSecret}});
        QSettings current;
        if (!storeKey.isEmpty())
            fill(current, {{storeKey, oldFormSecret}});
    }

    LocalSettings settings;
    QCOMPARE(StoredSecrets::password(settings), QStringLiteral("secret"));
    QVERIFY(settings.value(QStringLiteral("UserConfig/Password")).toString().startsWith(QLatin1String("keychain:")));
    settings.sync();
    QVERIFY(!readStoreFile(settings).contains(oldFormSecret.toUtf8()));
    QCOMPARE(StoredSecrets::password(settings), QStringLiteral("secret"));
}

void TestLocalSettings::varDumpMasksPasswords()
{
    LocalSettings settings;
    settings.setUsername(QStringLiteral("bob"));
    settings.setPassword(QStringLiteral("member-pw"));
    settings.setValue(QStringLiteral("Proxy/ProxyAuthPassword"), QStringLiteral("proxy-pw"));
    settings.setValue(QStringLiteral("DEFAULT_PASSWORD"), QString());
    QVERIFY(StoredSecrets::settled());

    LogCapture capture;
    settings.varDump();
    QCOMPARE(capture.getLines(), QStringList{QStringLiteral(
        "[ void LocalSettings::varDump() const ] Configuration :\n"
        "Key : DEFAULT_PASSWORD = ********\n"
        "Key : Proxy/ProxyAuthPassword = ********\n"
        "Key : UserConfig/Password = ********\n"
        "Key : UserConfig/Username = bob\n"
        "\n")});
}

void TestLocalSettings::storeReadableByOwnerOnly()
{
    LocalSettings settings;
    settings.setUsername(QStringLiteral("bob"));
    settings.sync();
    QCOMPARE(QFile::permissions(settings.fileName()), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

TOLVI_TEST_MAIN(TestLocalSettings)
#include "tst_LocalSettings.moc"
