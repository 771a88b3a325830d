#include "SecretMask.h"
#include "TolviTest.h"

#include <QUrl>

class TestSecretMask : public QObject
{
    Q_OBJECT

private slots:
    void maskText_data();
    void maskText();
    void maskUrl_data();
    void maskUrl();
    void maskTextQuotingAddress();
    void maskValue_data();
    void maskValue();
};

void TestSecretMask::maskText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("every secret in a query")
        << "http://h/p.php?is_app=1&auth_key=K3y&password=p%20w&pwd=x&pwd_check=y&name=bob"
        << "http://h/p.php?is_app=1&auth_key=********&password=********&pwd=********&pwd_check=********&name=bob";
    QTest::newRow("form body, list and empty value")
        << "pwd[]=a&pwd%5B%5D=b&password=&mode=log"
        << "pwd[]=********&pwd%5B%5D=********&password=********&mode=log";
    QTest::newRow("error string")
        << "Error transferring http://h/x?auth_key=abc - server replied: Not Found"
        << "Error transferring http://h/x?auth_key=******** - server replied: Not Found";
    QTest::newRow("quoted address") << "to \"http://h/?auth_key=abc\" : x"
                                    << "to \"http://h/?auth_key=********\" : x";
    QTest::newRow("capitals") << "?AUTH_KEY=abc" << "?AUTH_KEY=********";
    QTest::newRow("longer names untouched") << "my_pwd=1&auth_keys=2&xpassword=3"
                                            << "my_pwd=1&auth_keys=2&xpassword=3";
    QTest::newRow("no secret") << "nothing to hide" << "nothing to hide";
}

void TestSecretMask::maskText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(SecretMask::maskText(text), expected);
}

void TestSecretMask::maskUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");

    QTest::newRow("secret with spaces and ampersand")
        << "http://h/p?a=1&password=two%20words%26more&b=2"
        << "http://h/p?a=1&password=********&b=2";
    QTest::newRow("no query") << "http://h/p" << "http://h/p";
    QTest::newRow("non-secret kept") << "http://h/p?pwd_hint=x" << "http://h/p?pwd_hint=x";
}

void TestSecretMask::maskUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QCOMPARE(SecretMask::maskUrl(QUrl(url)), expected);
}

// The toolkit writes addresses decoded into its error strings: a secret with
// blanks must not leak its tail.
void TestSecretMask::maskTextQuotingAddress()
{
    const QUrl url(QStringLiteral("http://h/p?password=two%20words&x=1"));
    const QString error = QStringLiteral("Error transferring %1 - server replied: Gone").arg(url.toString());
    const QString masked = SecretMask::maskText(error, url);
    QVERIFY(!masked.contains(QLatin1String("two")));
    QVERIFY(!masked.contains(QLatin1String("words")));
    QVERIFY(masked.contains(QLatin1String("password=********")));
    QVERIFY(masked.endsWith(QLatin1String(" - server replied: Gone")));
}

void TestSecretMask::maskValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("password") << "password" << "********";
    QTest::newRow("list") << "pwd_check[]" << "********";
    QTest::newRow("ordinary") << "name" << "v";
}

void TestSecretMask::maskValue()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(SecretMask::maskValue(name, QStringLiteral("v")), expected);
}

TOLVI_TEST_MAIN(TestSecretMask)
#include "tst_SecretMask.moc"
