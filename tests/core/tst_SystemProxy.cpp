#include "TolviTest.h"

#include "SystemProxy.h"

#include <QNetworkProxyQuery>

namespace {

const char *const ProxyVariables[] = {"http_proxy", "https_proxy", "all_proxy", "no_proxy",
                                      "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"};

QString describe(const QNetworkProxy &proxy)
{
    if (proxy.type() == QNetworkProxy::NoProxy)
        return QStringLiteral("direct");
    return QStringLiteral("%1 %2:%3 user=%4 password=%5")
        .arg(proxy.type() == QNetworkProxy::HttpProxy ? QStringLiteral("http") : QStringLiteral("socks5"))
        .arg(proxy.hostName())
        .arg(proxy.port())
        .arg(proxy.user(), proxy.password());
}

QString http(const QString &host, quint16 port)
{
    return describe(QNetworkProxy(QNetworkProxy::HttpProxy, host, port));
}

using Variables = QMap<QString, QString>;

} // namespace

class TestSystemProxy : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void serverText_data();
    void serverText();
    void internetSettings_data();
    void internetSettings();
    void proxyAddress_data();
    void proxyAddress();
    void environment_data();
    void environment();
    void factoryAnswersEachConnection();
};

void TestSystemProxy::init()
{
    cleanup();
}

void TestSystemProxy::cleanup()
{
    for (const char *name : ProxyVariables)
        qunsetenv(name);
}

// Windows' server text, with the rules kept from its Internet settings.
void TestSystemProxy::serverText_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("proxy");

    const QString none = QStringLiteral("direct");
    QTest::newRow("host and port") << "h:3128" << http("h", 3128);
    QTest::newRow("host alone") << "h" << http("h", 1080);
    QTest::newRow("port alone") << ":3128" << none;
    QTest::newRow("empty server") << "" << none;
    QTest::newRow("port not a number") << "h:proxy" << none;
    QTest::newRow("port 0") << "h:0" << none;
    QTest::newRow("port 70000") << "h:70000" << none;
    QTest::newRow("per protocol: https first") << "ftp=f:21;http=h:8080;https=s:8443" << http("s", 8443);
    QTest::newRow("per protocol: http") << "ftp=f:21;http=h:8080" << http("h", 8080);
    QTest::newRow("per protocol: neither") << "ftp=f:21;socks=s:1080" << none;
}

void TestSystemProxy::serverText()
{
    QFETCH(QString, server);
    QFETCH(QString, proxy);
    QCOMPARE(describe(SystemProxy::fromServerText(server)), proxy);
}

void TestSystemProxy::internetSettings_data()
{
    QTest::addColumn<QVariant>("enable");
    QTest::addColumn<QVariant>("server");
    QTest::addColumn<QString>("proxy");

    const QString none = QStringLiteral("direct");
    // The system keeps at most 127 characters.
    const auto list = [](int length) { return "http=h:8080;ftp=" + QString(length - 19, 'f') + ":21"; };
    QTest::newRow("enabled") << QVariant(1) << QVariant("h:3128") << http("h", 3128);
    QTest::newRow("longest server text") << QVariant(1) << QVariant(list(127)) << http("h", 8080);
    QTest::newRow("server text too long") << QVariant(1) << QVariant(list(128)) << none;
    QTest::newRow("disabled") << QVariant(0) << QVariant("h:3128") << none;
    QTest::newRow("enable unreadable") << QVariant("oui") << QVariant("h:3128") << none;
    QTest::newRow("no enable value") << QVariant() << QVariant("h:3128") << none;
    QTest::newRow("no server value") << QVariant(1) << QVariant() << none;
}

void TestSystemProxy::internetSettings()
{
    QFETCH(QVariant, enable);
    QFETCH(QVariant, server);
    QFETCH(QString, proxy);
    QCOMPARE(describe(SystemProxy::fromInternetSettings(enable, server)), proxy);
}

void TestSystemProxy::proxyAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("proxy");

    const QString none = QStringLiteral("direct");
    QTest::newRow("http scheme") << "http://proxy.lan:3128" << http("proxy.lan", 3128);
    QTest::newRow("no scheme") << "proxy.lan:3128" << http("proxy.lan", 3128);
    QTest::newRow("host alone") << "proxy.lan" << http("proxy.lan", 1080);
    QTest::newRow("trailing slash") << "http://proxy.lan:3128/" << http("proxy.lan", 3128);
    QTest::newRow("scheme in capitals") << "HTTP://proxy.lan:3128" << http("proxy.lan", 3128);
    QTest::newRow("credentials")
        << "http://moi:p%40ss@proxy.lan:3128"
        << describe(QNetworkProxy(QNetworkProxy::HttpProxy, "proxy.lan", 3128, "moi", "p@ss"));
    QTest::newRow("socks5") << "socks5://10.0.0.1:1081"
                            << describe(QNetworkProxy(QNetworkProxy::Socks5Proxy, "10.0.0.1", 1081));
    QTest::newRow("socks5h") << "socks5h://10.0.0.1" << describe(QNetworkProxy(QNetworkProxy::Socks5Proxy, "10.0.0.1", 1080));
    QTest::newRow("IPv6") << "http://[::1]:3128" << http("::1", 3128);
    QTest::newRow("empty") << "" << none;
    QTest::newRow("TLS to the proxy") << "https://proxy.lan:3128" << none;
    QTest::newRow("unknown scheme") << "ftp://proxy.lan:21" << none;
    QTest::newRow("port 0") << "http://proxy.lan:0" << none;
    QTest::newRow("port 70000") << "http://proxy.lan:70000" << none;
    QTest::newRow("port not a number") << "http://proxy.lan:proxy" << none;
    QTest::newRow("no host") << "http://:3128" << none;
}

void TestSystemProxy::proxyAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, proxy);
    QCOMPARE(describe(SystemProxy::fromProxyAddress(address)), proxy);
}

void TestSystemProxy::environment_data()
{
    QTest::addColumn<Variables>("variables");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("proxy");

    const Variables every{{"http_proxy", "h:1"}, {"https_proxy", "s:2"}, {"all_proxy", "a:3"}};
    const auto with = [every](const Variables &more) {
        Variables variables = every;
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            variables.insert(it.key(), it.value());
        return variables;
    };
    const QString none = QStringLiteral("direct");
    QTest::newRow("nothing set") << Variables() << "https://prizmora.fr/" << none;
    QTest::newRow("nothing set, plain web") << Variables() << "http://organiser.fr/" << none;
    QTest::newRow("secure web") << every << "https://prizmora.fr/" << http("s", 2);
    QTest::newRow("plain web") << every << "http://organiser.fr/" << http("h", 1);
    QTest::newRow("other protocol") << every << "ftp://organiser.fr/" << http("a", 3);
    QTest::newRow("a connection") << every << "tcp:prizmora.fr:443" << http("a", 3);
    QTest::newRow("secure web, all_proxy") << Variables{{"http_proxy", "h:1"}, {"all_proxy", "a:3"}}
                                           << "https://prizmora.fr/" << http("a", 3);
    QTest::newRow("secure web, http_proxy only") << Variables{{"http_proxy", "h:1"}} << "https://prizmora.fr/"
                                                 << http("h", 1);
    QTest::newRow("a connection, http_proxy only") << Variables{{"http_proxy", "h:1"}} << "tcp:prizmora.fr:443"
                                                   << http("h", 1);
    QTest::newRow("plain web, https_proxy only") << Variables{{"https_proxy", "s:2"}} << "http://organiser.fr/"
                                                 << none;
    QTest::newRow("upper case") << Variables{{"HTTPS_PROXY", "u:4"}, {"NO_PROXY", "lan"}} << "https://prizmora.fr/"
                                << http("u", 4);
    QTest::newRow("lower case first") << Variables{{"https_proxy", "s:2"}, {"HTTPS_PROXY", "u:4"}}
                                      << "https://prizmora.fr/" << http("s", 2);
    QTest::newRow("no_proxy: the host") << with({{"no_proxy", "prizmora.fr"}}) << "https://prizmora.fr/" << none;
    QTest::newRow("no_proxy: a sub-domain") << with({{"no_proxy", "lan, prizmora.fr"}}) << "https://www.prizmora.fr/"
                                            << none;
    QTest::newRow("no_proxy: leading dot") << with({{"no_proxy", ".prizmora.fr"}}) << "https://www.prizmora.fr/"
                                           << none;
    QTest::newRow("no_proxy: leading star") << with({{"no_proxy", "*.prizmora.fr"}}) << "https://prizmora.fr/"
                                            << none;
    QTest::newRow("no_proxy: any case") << with({{"NO_PROXY", "PRIZMORA.fr"}}) << "https://prizmora.FR/" << none;
    QTest::newRow("no_proxy: everything") << with({{"no_proxy", "*"}}) << "http://organiser.fr/" << none;
    QTest::newRow("no_proxy: another host") << with({{"no_proxy", "notprizmora.fr,prizmora.fr.evil"}})
                                            << "https://prizmora.fr/" << http("s", 2);
    QTest::newRow("no_proxy: only a suffix") << with({{"no_proxy", "mora.fr"}}) << "https://prizmora.fr/"
                                             << http("s", 2);
    QTest::newRow("unusable proxy") << Variables{{"https_proxy", "https://s:2"}} << "https://prizmora.fr/" << none;
}

// A target "tcp:host:port" is a plain connection (the reachability probe);
// anything else an address.
void TestSystemProxy::environment()
{
    QFETCH(Variables, variables);
    QFETCH(QString, target);
    QFETCH(QString, proxy);

    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        qputenv(qPrintable(it.key()), it.value().toUtf8());
    const QStringList tcp = target.split(QLatin1Char(':'));
    const QNetworkProxyQuery query = tcp.first() == QLatin1String("tcp")
        ? QNetworkProxyQuery(tcp.at(1), tcp.at(2).toInt())
        : QNetworkProxyQuery(QUrl(target));
    QCOMPARE(describe(SystemProxy::fromEnvironment(query)), proxy);
    QCOMPARE(describe(SystemProxy::getProxy(query)), proxy);
}

// Installed for the whole program, the system's proxy is chosen for each
// connection in turn; a listening socket never goes through an HTTP proxy.
void TestSystemProxy::factoryAnswersEachConnection()
{
    qputenv("http_proxy", "h:1");
    qputenv("https_proxy", "s:2");
    qputenv("no_proxy", "lan");
    QNetworkProxyFactory::setApplicationProxyFactory(new SystemProxy);

    const auto proxyFor = [](const QNetworkProxyQuery &query) {
        return describe(QNetworkProxyFactory::proxyForQuery(query).value(0));
    };
    QCOMPARE(proxyFor(QNetworkProxyQuery(QUrl("https://prizmora.fr/"))), http("s", 2));
    QCOMPARE(proxyFor(QNetworkProxyQuery(QUrl("http://organiser.fr/"))), http("h", 1));
    QCOMPARE(proxyFor(QNetworkProxyQuery(QUrl("http://nas.lan/"))), QStringLiteral("direct"));
    QCOMPARE(proxyFor(QNetworkProxyQuery(quint16(8080))), QStringLiteral("direct"));

    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    QCOMPARE(proxyFor(QNetworkProxyQuery(QUrl("https://prizmora.fr/"))), QStringLiteral("direct"));
}

TOLVI_TEST_MAIN(TestSystemProxy)
#include "tst_SystemProxy.moc"
