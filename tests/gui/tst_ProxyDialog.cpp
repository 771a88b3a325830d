#include "TolviGuiTest.h"

#include "Connectivity.h"
#include "Globals.h"
#include "LogCapture.h"
#include "ProxyDialog.h"
#include "Screenshots.h"
#include "ServerResponse.h"
#include "StoredSecrets.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>


namespace {

const QString PasswordKey = QStringLiteral("Proxy/ProxyAuthPassword");

LocalSettings *settings()
{
    return Globals::instance()->getLocalSettings();
}

void store(const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings()->setValue(QStringLiteral("Proxy/") + it.key(), it.value());
}

// What the dialog wrote, the password aside.
QVariantMap stored()
{
    QVariantMap values;
    for (const QString &key : settings()->allKeys()) {
        if (key.startsWith(QLatin1String("Proxy/")) && key != PasswordKey)
            values.insert(key.mid(6), settings()->value(key));
    }
    return values;
}

const char *const ProxyVariables[] = {"http_proxy", "https_proxy", "all_proxy", "no_proxy",
                                      "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"};

// The desktop's proxy settings: its proxy variables, those given set, the
// others unset.
void setSystemProxy(const QVariantMap &variables)
{
    for (const char *name : ProxyVariables)
        qunsetenv(name);
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        qputenv(qPrintable(it.key()), it.value().toString().toUtf8());
}

template<typename T>
T *child(QWidget &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

QString choiceOf(QWidget &dialog)
{
    for (const char *name : {"noProxyButton", "autoProxyButton", "customProxyButton"}) {
        if (child<QRadioButton>(dialog, name)->isChecked())
            return QLatin1String(name);
    }
    return QString();
}

QPushButton *okButton(QWidget &dialog)
{
    return dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
}

// The fields that describe a proxy, for comparisons that show them.
QString describe(const QNetworkProxy &proxy)
{
    return QStringLiteral("%1 %2:%3 user=%4 password=%5")
        .arg(proxy.type())
        .arg(proxy.hostName())
        .arg(proxy.port())
        .arg(proxy.user(), proxy.password());
}

// An HTTP proxy on loopback that asks for credentials once, then answers
// every request itself with a service envelope, recording what it received.
class LoopbackProxy : public QObject
{
public:
    LoopbackProxy()
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        });
    }

    quint16 port() const { return server.serverPort(); }

    QList<QByteArray> requestLines;
    QList<QByteArray> authorizations;

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = buffers[socket];
        buffer += socket->readAll();
        int end;
        while ((end = buffer.indexOf("\r\n\r\n")) >= 0) {
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            buffer.remove(0, end + 4);
            answer(socket, lines);
        }
    }

    void answer(QTcpSocket *socket, const QList<QByteArray> &lines)
    {
        requestLines << lines.first().trimmed();
        QByteArray authorization;
        for (const QByteArray &line : lines) {
            if (line.toLower().startsWith("proxy-authorization:"))
                authorization = line.mid(line.indexOf(':') + 1).trimmed();
        }
        authorizations << authorization;
        if (authorization.isEmpty()) {
            socket->write("HTTP/1.1 407 Proxy Authentication Required\r\n"
                          "Proxy-Authenticate: Basic realm=\"loopback\"\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        const QByteArray body = R"({"TYPE":"response","ERROR":0,"MESSAGE":"via proxy","CUSTOM_VARIABLES":{}})";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    }

    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> buffers;
};

} // namespace

class TestProxyDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void load_data();
    void load();
    void save_data();
    void save();
    void okAndRows_data();
    void okAndRows();
    void customProxy_data();
    void customProxy();
    void automaticProxy_data();
    void automaticProxy();
    void passwordNeverInClear();
    void acceptedRunInstallsProxy();
    void cancelledRunChangesNothing();
    void customProxyCarriesRequests();
    void systemProxyCarriesRequests();
};

void TestProxyDialog::init()
{
    settings()->remove(QStringLiteral("Proxy"));
    setSystemProxy({});
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

void TestProxyDialog::cleanup()
{
    StoredSecrets::forget(PasswordKey);
    setSystemProxy({});
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

void TestProxyDialog::load_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");

    QTest::newRow("empty group") << QVariantMap() << "noProxyButton" << "Http" << "" << 9050 << "" << "";
    QTest::newRow("automatic") << QVariantMap{{"AutoProxy", true}} << "autoProxyButton" << "Http" << "" << 9050
                               << "" << "";
    QTest::newRow("custom, SOCKS 5")
        << QVariantMap{{"CustomProxy", true}, {"ProxyType", 1}, {"ProxyHost", "10.0.0.1"}, {"ProxyPort", 1080},
                       {"ProxyAuthUser", "moi"}}
        << "customProxyButton" << "Sock5" << "10.0.0.1" << 1080 << "moi" << "";
    QTest::newRow("both flags: custom shown") << QVariantMap{{"AutoProxy", true}, {"CustomProxy", true}}
                                              << "customProxyButton" << "Http" << "" << 9050 << "" << "";
    QTest::newRow("type 2") << QVariantMap{{"ProxyType", 2}} << "noProxyButton" << "Http" << "" << 9050 << "" << "";
    QTest::newRow("type 7") << QVariantMap{{"ProxyType", 7}} << "noProxyButton" << "Http" << "" << 9050 << "" << "";
    QTest::newRow("port 0") << QVariantMap{{"ProxyPort", 0}} << "noProxyButton" << "Http" << "" << 9050 << "" << "";
    QTest::newRow("port 70000") << QVariantMap{{"ProxyPort", 70000}} << "noProxyButton" << "Http" << "" << 9050
                                << "" << "";
    QTest::newRow("clear password of an earlier version")
        << QVariantMap{{"ProxyAuthUser", "moi"}, {"ProxyAuthPassword", "ancien"}} << "noProxyButton" << "Http" << ""
        << 9050 << "moi" << "ancien";
}

void TestProxyDialog::load()
{
    QFETCH(QVariantMap, values);
    QFETCH(QString, choice);
    QFETCH(QString, type);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, password);

    store(values);
    ProxyDialog dialog;
    dialog.show();
    QCOMPARE(choiceOf(dialog), choice);
    QCOMPARE(child<QComboBox>(dialog, "proxyTypeBox")->currentText(), type);
    QCOMPARE(child<QLineEdit>(dialog, "proxyHostEdit")->text(), host);
    QCOMPARE(child<QSpinBox>(dialog, "proxyPortBox")->value(), port);
    QCOMPARE(child<QLineEdit>(dialog, "proxyUserEdit")->text(), user);
    QCOMPARE(child<QLineEdit>(dialog, "proxyPasswordEdit")->text(), password);
    QCOMPARE(child<QLineEdit>(dialog, "proxyPasswordEdit")->echoMode(), QLineEdit::Password);
    if (QTest::currentDataTag() == QLatin1String("custom, SOCKS 5"))
        QVERIFY(!Screenshots::grab(&dialog, QStringLiteral("ProxyDialog")).isEmpty());
}

void TestProxyDialog::save_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QVariantMap>("expected");

    QTest::newRow("none: every key written")
        << "noProxyButton" << 0 << "" << 9050 << "" << ""
        << QVariantMap{{"AutoProxy", false}, {"CustomProxy", false}, {"ProxyType", 3}, {"ProxyHost", ""},
                       {"ProxyPort", 9050}, {"ProxyAuthUser", ""}};
    QTest::newRow("automatic") << "autoProxyButton" << 0 << "" << 9050 << "" << ""
                               << QVariantMap{{"AutoProxy", true}, {"CustomProxy", false}, {"ProxyType", 3},
                                              {"ProxyHost", ""}, {"ProxyPort", 9050}, {"ProxyAuthUser", ""}};
    QTest::newRow("custom, trimmed")
        << "customProxyButton" << 1 << "  10.0.0.1 " << 3128 << " moi " << "  s3cret "
        << QVariantMap{{"AutoProxy", false}, {"CustomProxy", true}, {"ProxyType", 1}, {"ProxyHost", "10.0.0.1"},
                       {"ProxyPort", 3128}, {"ProxyAuthUser", "moi"}};
}

void TestProxyDialog::save()
{
    QFETCH(QString, choice);
    QFETCH(int, typeIndex);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QVariantMap, expected);

    store({{"AutoProxy", true}, {"CustomProxy", true}, {"ProxyAuthPassword", "ancien"}});
    ProxyDialog dialog;
    child<QRadioButton>(dialog, qPrintable(choice))->setChecked(true);
    child<QComboBox>(dialog, "proxyTypeBox")->setCurrentIndex(typeIndex);
    child<QLineEdit>(dialog, "proxyHostEdit")->setText(host);
    child<QSpinBox>(dialog, "proxyPortBox")->setValue(port);
    child<QLineEdit>(dialog, "proxyUserEdit")->setText(user);
    child<QLineEdit>(dialog, "proxyPasswordEdit")->setText(password);
    dialog.saveSettings();

    QVariantMap written = stored();
    for (auto it = written.begin(); it != written.end(); ++it)
        it.value() = it.value().toString();
    for (auto it = expected.begin(); it != expected.end(); ++it)
        it.value() = it.value().toString();
    QCOMPARE(written, expected);
    QCOMPARE(settings()->getProxyPassword(), password.trimmed());
}

void TestProxyDialog::okAndRows_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("okEnabled");
    QTest::addColumn<bool>("rowsEnabled");

    QTest::newRow("none") << "noProxyButton" << "" << true << false;
    QTest::newRow("automatic") << "autoProxyButton" << "" << true << false;
    QTest::newRow("custom without host") << "customProxyButton" << "" << false << true;
    QTest::newRow("custom, blank host") << "customProxyButton" << " \t " << false << true;
    QTest::newRow("custom with host") << "customProxyButton" << " x " << true << true;
}

void TestProxyDialog::okAndRows()
{
    QFETCH(QString, choice);
    QFETCH(QString, host);
    QFETCH(bool, okEnabled);
    QFETCH(bool, rowsEnabled);

    ProxyDialog dialog;
    dialog.show();
    QVERIFY(okButton(dialog)->isEnabled());
    QVERIFY(!child<QWidget>(dialog, "customSettings")->isEnabled());

    child<QRadioButton>(dialog, qPrintable(choice))->setChecked(true);
    child<QLineEdit>(dialog, "proxyHostEdit")->setText(host);
    QCOMPARE(okButton(dialog)->isEnabled(), okEnabled);
    QCOMPARE(child<QWidget>(dialog, "customSettings")->isEnabled(), rowsEnabled);
    QCOMPARE(child<QSpinBox>(dialog, "proxyPortBox")->isEnabled(), rowsEnabled);
}

void TestProxyDialog::customProxy_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("proxy");

    const QVariantMap custom{{"CustomProxy", true}, {"ProxyHost", "10.0.0.1"}, {"ProxyPort", 3128}};
    const auto with = [custom](const QVariantMap &more) {
        QVariantMap values = custom;
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            values.insert(it.key(), it.value());
        return values;
    };
    const QString none = describe(QNetworkProxy(QNetworkProxy::NoProxy));
    QTest::newRow("empty group") << QVariantMap() << none;
    QTest::newRow("custom, HTTP") << custom << describe(QNetworkProxy(QNetworkProxy::HttpProxy, "10.0.0.1", 3128));
    QTest::newRow("SOCKS 5") << with({{"ProxyType", 1}})
                             << describe(QNetworkProxy(QNetworkProxy::Socks5Proxy, "10.0.0.1", 3128));
    QTest::newRow("type 2") << with({{"ProxyType", 2}})
                            << describe(QNetworkProxy(QNetworkProxy::HttpProxy, "10.0.0.1", 3128));
    QTest::newRow("type 7") << with({{"ProxyType", 7}})
                            << describe(QNetworkProxy(QNetworkProxy::HttpProxy, "10.0.0.1", 3128));
    QTest::newRow("port 0") << with({{"ProxyPort", 0}})
                            << describe(QNetworkProxy(QNetworkProxy::HttpProxy, "10.0.0.1", 9050));
    QTest::newRow("port 70000") << with({{"ProxyPort", 70000}})
                                << describe(QNetworkProxy(QNetworkProxy::HttpProxy, "10.0.0.1", 9050));
    QTest::newRow("no port") << QVariantMap{{"CustomProxy", true}, {"ProxyHost", "10.0.0.1"}}
                             << describe(QNetworkProxy(QNetworkProxy::HttpProxy, "10.0.0.1", 9050));
    QTest::newRow("user, no password") << with({{"ProxyAuthUser", "moi"}})
                                       << describe(QNetworkProxy(QNetworkProxy::HttpProxy, "10.0.0.1", 3128, "moi"));
    QTest::newRow("user and password")
        << with({{"ProxyAuthUser", "moi"}, {"ProxyAuthPassword", "pw"}})
        << describe(QNetworkProxy(QNetworkProxy::HttpProxy, "10.0.0.1", 3128, "moi", "pw"));
    QTest::newRow("password without user") << with({{"ProxyAuthPassword", "pw"}})
                                           << describe(QNetworkProxy(QNetworkProxy::HttpProxy, "10.0.0.1", 3128));
    QTest::newRow("no host") << with({{"ProxyHost", ""}}) << none;
    QTest::newRow("custom not chosen") << with({{"CustomProxy", false}}) << none;
}

void TestProxyDialog::customProxy()
{
    QFETCH(QVariantMap, values);
    QFETCH(QString, proxy);

    store(values);
    QCOMPARE(describe(ProxyDialog::getProxy()), proxy);
}

void TestProxyDialog::automaticProxy_data()
{
    QTest::addColumn<QVariantMap>("system");
    QTest::addColumn<QString>("proxy");

    const QString none = describe(QNetworkProxy(QNetworkProxy::NoProxy));
    const auto http = [](const QString &host, quint16 port) {
        return describe(QNetworkProxy(QNetworkProxy::HttpProxy, host, port));
    };
    QTest::newRow("per protocol: the secure web's")
        << QVariantMap{{"http_proxy", "h:8080"}, {"https_proxy", "http://s:8443"}} << http("s", 8443);
    QTest::newRow("one for every protocol") << QVariantMap{{"all_proxy", "a:3128"}} << http("a", 3128);
    QTest::newRow("http_proxy alone") << QVariantMap{{"http_proxy", "h:8080"}} << http("h", 8080);
    QTest::newRow("upper case") << QVariantMap{{"HTTPS_PROXY", "s:8443"}} << http("s", 8443);
    QTest::newRow("host alone") << QVariantMap{{"https_proxy", "s"}} << http("s", 1080);
    QTest::newRow("credentials")
        << QVariantMap{{"https_proxy", "http://moi:pw@s:8443"}}
        << describe(QNetworkProxy(QNetworkProxy::HttpProxy, "s", 8443, "moi", "pw"));
    QTest::newRow("every host direct") << QVariantMap{{"https_proxy", "s:8443"}, {"no_proxy", "*"}} << none;
    QTest::newRow("unusable") << QVariantMap{{"https_proxy", "s:proxy"}} << none;
    QTest::newRow("no variables") << QVariantMap() << none;
}

// The desktop's own proxy settings; the custom keys stay unread, even when
// the desktop names no proxy.
void TestProxyDialog::automaticProxy()
{
    QFETCH(QVariantMap, system);
    QFETCH(QString, proxy);

    store({{"AutoProxy", true}, {"CustomProxy", true}, {"ProxyHost", "10.0.0.1"}, {"ProxyPort", 3128}});
    setSystemProxy(system);
    QCOMPARE(describe(ProxyDialog::getProxy()), proxy);
}

void TestProxyDialog::passwordNeverInClear()
{
    const QString secret = QStringLiteral("pr0xy-s3cret");
    ProxyDialog dialog;
    child<QRadioButton>(dialog, "customProxyButton")->setChecked(true);
    child<QLineEdit>(dialog, "proxyHostEdit")->setText(QStringLiteral("10.0.0.1"));
    child<QLineEdit>(dialog, "proxyUserEdit")->setText(QStringLiteral("moi"));
    child<QLineEdit>(dialog, "proxyPasswordEdit")->setText(secret);
    LogCapture log;
    dialog.saveSettings();
    settings()->sync();
    settings()->varDump();

    QFile file(settings()->fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains(secret.toUtf8()));
    QVERIFY(!log.getLines().join('\n').contains(secret));
    QCOMPARE(ProxyDialog::getProxy().password(), secret);
}

void TestProxyDialog::acceptedRunInstallsProxy()
{
    QTimer editor;
    connect(&editor, &QTimer::timeout, this, [] {
        auto *dialog = qobject_cast<ProxyDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        child<QRadioButton>(*dialog, "customProxyButton")->setChecked(true);
        child<QLineEdit>(*dialog, "proxyHostEdit")->setText(QStringLiteral("10.0.0.2"));
        child<QSpinBox>(*dialog, "proxyPortBox")->setValue(8080);
        okButton(*dialog)->click();
    });
    editor.start(10);

    QVERIFY(ProxyDialog::editAndInstall());
    QCOMPARE(describe(QNetworkProxy::applicationProxy()),
             describe(QNetworkProxy(QNetworkProxy::HttpProxy, "10.0.0.2", 8080)));
    QCOMPARE(settings()->value(QStringLiteral("Proxy/ProxyHost")).toString(), QStringLiteral("10.0.0.2"));
}

void TestProxyDialog::cancelledRunChangesNothing()
{
    store({{"CustomProxy", true}, {"ProxyHost", "10.0.0.1"}, {"ProxyPort", 3128}});
    ProxyDialog::installProxy();
    const QVariantMap before = stored();
    const QString installed = describe(QNetworkProxy::applicationProxy());

    QTimer editor;
    connect(&editor, &QTimer::timeout, this, [] {
        auto *dialog = qobject_cast<ProxyDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        child<QRadioButton>(*dialog, "noProxyButton")->setChecked(true);
        child<QLineEdit>(*dialog, "proxyHostEdit")->setText(QStringLiteral("10.9.9.9"));
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    editor.start(10);

    QVERIFY(!ProxyDialog::editAndInstall());
    QCOMPARE(stored(), before);
    QCOMPARE(describe(QNetworkProxy::applicationProxy()), installed);
    QCOMPARE(installed, describe(QNetworkProxy(QNetworkProxy::HttpProxy, "10.0.0.1", 3128)));
}

// A request of the program goes to the proxy, which gets the user and
// password chosen. The toolkit never sends loopback addresses through the
// application's proxy, so the request names a host of the reserved
// ".localhost" domain, which only the proxy sees.
void TestProxyDialog::customProxyCarriesRequests()
{
    LoopbackProxy proxy;
    QVERIFY(proxy.port() != 0);
    store({{"CustomProxy", true}, {"ProxyHost", "127.0.0.1"}, {"ProxyPort", proxy.port()},
           {"ProxyAuthUser", "moi"}});
    settings()->setProxyPassword(QStringLiteral("pr0xy"));
    ProxyDialog::installProxy();

    QNetworkAccessManager *manager = Connectivity::instance()->getNetworkAccessManager();
    ServerResponse response;
    QCOMPARE(response.waitForReply(manager->get(QNetworkRequest(QUrl("http://tolvi.localhost/app_config.php"))), 10),
             ServerResponse::Parsed);
    QCOMPARE(response.getMessage(), QStringLiteral("via proxy"));
    QVERIFY(!proxy.requestLines.isEmpty());
    QCOMPARE(proxy.requestLines.last(), QByteArray("GET http://tolvi.localhost/app_config.php HTTP/1.1"));
    QCOMPARE(proxy.authorizations.last(), QByteArray("Basic " + QByteArray("moi:pr0xy").toBase64()));

    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    Connectivity::destroy();
}

// The desktop's proxies carry the program's requests, each the protocol it
// is named for, with the credentials its address holds. (The toolkit never
// sends loopback addresses through a proxy: the requests name hosts of the
// reserved ".localhost" domain, which only the proxies see.)
void TestProxyDialog::systemProxyCarriesRequests()
{
    LoopbackProxy plain;
    LoopbackProxy secure;
    store({{"AutoProxy", true}});
    setSystemProxy({{"http_proxy", QStringLiteral("http://moi:pr0xy@127.0.0.1:%1").arg(plain.port())},
                    {"https_proxy", QStringLiteral("127.0.0.1:%1").arg(secure.port())}});
    ProxyDialog::installProxy();

    QNetworkAccessManager *manager = Connectivity::instance()->getNetworkAccessManager();
    ServerResponse response;
    QCOMPARE(response.waitForReply(manager->get(QNetworkRequest(QUrl("http://tolvi.localhost/app_config.php"))), 10),
             ServerResponse::Parsed);
    QCOMPARE(plain.requestLines.last(), QByteArray("GET http://tolvi.localhost/app_config.php HTTP/1.1"));
    QCOMPARE(plain.authorizations.last(), QByteArray("Basic " + QByteArray("moi:pr0xy").toBase64()));

    // A secure request asks its own proxy for a tunnel (which goes no
    // further here).
    QNetworkReply *reply = manager->get(QNetworkRequest(QUrl("https://tolvi.localhost/app_config.php")));
    QTRY_VERIFY(!secure.requestLines.isEmpty());
    QCOMPARE(secure.requestLines.first(), QByteArray("CONNECT tolvi.localhost:443 HTTP/1.1"));
    QCOMPARE(plain.requestLines.size(), 2);
    reply->abort();
    reply->deleteLater();

    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    Connectivity::destroy();
}

TOLVI_TEST_GUI_MAIN(TestProxyDialog)
#include "tst_ProxyDialog.moc"
