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
    void maskKnownSecrets_data();
    void maskKnownSecrets();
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
    QTest::newRow("names that say password or key")
        << "my_pwd=1&auth_keys=2&xpassword=3&pwd_clear=4&apiKey=5&ctl00$Main$txtMotDePasse=6&mdp=7"
        << "my_pwd=********&auth_keys=********&xpassword=********&pwd_clear=********&apiKey=********"
           "&ctl00$Main$txtMotDePasse=********&mdp=********";
    QTest::newRow("names that do not") << "keyword=a&keyring_id=2&passage=3&pass_count=4"
                                       << "keyword=a&keyring_id=2&passage=3&pass_count=********";
    QTest::newRow("secret quoted in another value")
        << "next=http://h/p?auth_key=abc&x=1" << "next=http://h/p?auth_key=********&x=1";
    QTest::newRow("no secret") << "nothing to hide" << "nothing to hide";
    // A reply that did not parse is quoted whole in the error report.
    QTest::newRow("reply members")
        << "{\"ERROR\":0,\"CUSTOM_VARIABLES\":{\"authkey\" : \"a\\\"b\",\"user_id\":\"7\"},\"password\":\"\"}"
        << "{\"ERROR\":0,\"CUSTOM_VARIABLES\":{\"authkey\" : \"********\",\"user_id\":\"7\"},\"password\":\"********\"}";
    QTest::newRow("reply cut inside the key") << "{\"authkey\":\"abc" << "{\"authkey\":\"********\"";
    QTest::newRow("members that say password or key")
        << "{\"authkeys\":\"1\",\"my_pwd\":2,\"additional_infos\":{\"pwd_clear\":\"n3w\"},\"user_id\":\"7\"}"
        << "{\"authkeys\":\"********\",\"my_pwd\":\"********\",\"additional_infos\":{\"pwd_clear\":\"********\"},"
           "\"user_id\":\"7\"}";
    QTest::newRow("secret member quoted in another member")
        << "{\"page\":\"x?pwd_clear=n3w\",\"note\":\"{\\\"pwd\\\":1}\"}"
        << "{\"page\":\"x?pwd_clear=********\",\"note\":\"{\\\"pwd\\\":1}\"}";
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
    QTest::newRow("non-secret kept") << "http://h/p?hint=x&keyword=y" << "http://h/p?hint=x&keyword=y";
    QTest::newRow("any name saying key") << "http://h/p?authKey=x" << "http://h/p?authKey=********";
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

void TestSecretMask::maskKnownSecrets_data()
{
    QTest::addColumn<QStringList>("secrets");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QStringList horse{QStringLiteral("correct horse")};
    QTest::newRow("plain, after its name") << horse << "pwd=correct horse&x=1" << "pwd=********&x=1";
    QTest::newRow("percent-encoded in a quoted address") << horse << "\"p?password=correct%20horse\" failed"
                                                         << "\"p?password=********\" failed";
    QTest::newRow("form-encoded") << horse << "a=correct+horse" << "a=********";
    QTest::newRow("forms mixed, lower-case hex") << QStringList{QString::fromUtf8("crème brûlée")}
                                 << "x cr%C3%A8me+br%c3%bbl%C3%A9e y" << "x ******** y";
    QTest::newRow("character beyond 16 bits") << QStringList{QString::fromUtf8("k\U0001F511y!")}
                                                            << "k%F0%9F%94%91y%21 and k\U0001F511y!"
                                                            << "******** and ********";
    QTest::newRow("percent sign read both ways") << QStringList{QStringLiteral("50%25")}
                                                 << "50%25 50%2525 50%2525x" << "******** ******** ********x";
    QTest::newRow("plus sign is not a blank") << QStringList{QStringLiteral("a+b c")}
                                              << "a%2Bb+c a+b%20c a b c" << "******** ******** a b c";
    QTest::newRow("overlapping secrets") << QStringList{QStringLiteral("abcdefgh"), QStringLiteral("efghijkl")}
                                         << "-abcdefghijkl-" << "-********-";
    QTest::newRow("secret overlapping itself") << QStringList{QStringLiteral("aaaaa")} << "b aaaaaaaaa b"
                                               << "b ******** b";
    QTest::newRow("names still masked") << horse << "auth_key=K3y other" << "auth_key=******** other";
    QTest::newRow("empty secret ignored") << QStringList{QString()} << "text" << "text";
    QTest::newRow("other case is another secret") << horse << "Correct Horse" << "Correct Horse";
}

void TestSecretMask::maskKnownSecrets()
{
    QFETCH(QStringList, secrets);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(SecretMask::maskKnownSecrets(text, secrets), expected);
}

void TestSecretMask::maskValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("password") << "password" << "********";
    QTest::newRow("list") << "pwd_check[]" << "********";
    QTest::newRow("clear password") << "pwd_clear" << "********";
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
