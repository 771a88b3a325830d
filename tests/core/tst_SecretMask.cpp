/*
 * Data-driven Qt Test cases for SecretMask's static functions, which hide passwords and keys in
 * texts, addresses, dumps and logs by writing "********" in their place. Each pair of slots
 * follows the QtTest pattern: the _data slot declares columns and adds named rows, and the slot of
 * the same name is run once per row, fetches it and compares the function's result with the
 * expected string. The rows cover two kinds of masking: by a variable's name (maskText, maskUrl,
 * maskValue) and by a secret's known value in its many encodings (maskKnownSecrets,
 * holdsKnownSecret, maskAndCut). In every expected string the same eight stars stand for a secret,
 * whatever its length.
 */
#include "SecretMask.h"
#include "TolviTest.h"

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

// QtTest finds the private slots through the meta-object and runs each test slot after its _data
// slot, so a slot's name and its _data partner must match exactly.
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
    void maskKnownSecretsAcrossCuts_data();
    void maskKnownSecretsAcrossCuts();
    void maskManyKnownSecrets();
    void shortSecretsByNameOnly_data();
    void shortSecretsByNameOnly();
    void maskAndCut_data();
    void maskAndCut();
    void maskValue_data();
    void maskValue();
};

// Rows for masking by name alone: the value after a name that says password or key is replaced up
// to where that value ends. That end may be a query '&', a closing quote or bracket, or the end of
// a dumped member.
void TestSecretMask::maskText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Four secret names in one query are masked, while is_app and name keep their values. The
    // percent-encoded value "p%20w" goes whole, blank included.
    QTest::newRow("every secret in a query")
        << "http://h/p.php?is_app=1&auth_key=K3y&password=p%20w&pwd=x&pwd_check=y&name=bob"
        << "http://h/p.php?is_app=1&auth_key=********&password=********&pwd=********&pwd_check=********&name=bob";
    // Brackets, plain or percent-encoded, still leave the name a secret one. An empty value is
    // masked too, so an empty password cannot be told from any other.
    QTest::newRow("form body, list and empty value")
        << "pwd[]=a&pwd%5B%5D=b&password=&mode=log"
        << "pwd[]=********&pwd%5B%5D=********&password=********&mode=log";
    QTest::newRow("error string")
        << "Error transferring http://h/x?auth_key=abc - server replied: Not Found"
        << "Error transferring http://h/x?auth_key=******** - server replied: Not Found";
    // The closing quote after the address ends the value and is kept.
    QTest::newRow("quoted address") << "to \"http://h/?auth_key=abc\" : x"
                                    << "to \"http://h/?auth_key=********\" : x";
    QTest::newRow("capitals") << "?AUTH_KEY=abc" << "?AUTH_KEY=********";
    // Name matching ignores case in every position, not only in all capitals.
    QTest::newRow("capitals in odd places") << "?auth_kEy=abc&pWd=x&PassWord=y"
                                            << "?auth_kEy=********&pWd=********&PassWord=********";
    // Names that merely contain a secret word, or the French words for password, count as secret.
    QTest::newRow("names that say password or key")
        << "my_pwd=1&auth_keys=2&xpassword=3&pwd_clear=4&apiKey=5&ctl00$Main$txtMotDePasse=6&mdp=7"
        << "my_pwd=********&auth_keys=********&xpassword=********&pwd_clear=********&apiKey=********"
           "&ctl00$Main$txtMotDePasse=********&mdp=********";
    // Names that only begin like "key" or "pass" without being one are kept: keyword, keyring_id
    // and passage stay as they are.
    QTest::newRow("names that do not") << "keyword=a&keyring_id=2&passage=3&pass_count=4"
                                       << "keyword=a&keyring_id=2&passage=3&pass_count=********";
    // A whole address given as another variable's value is still scanned, so its secret is masked
    // and its own "&x=1" is kept.
    QTest::newRow("secret quoted in another value")
        << "next=http://h/p?auth_key=abc&x=1" << "next=http://h/p?auth_key=********&x=1";
    QTest::newRow("no secret") << "nothing to hide" << "nothing to hide";
    // A reply that did not parse is quoted whole in the error report.
    QTest::newRow("reply members")
        << "{\"ERROR\":0,\"CUSTOM_VARIABLES\":{\"authkey\" : \"a\\\"b\",\"user_id\":\"7\"},\"password\":\"\"}"
        << "{\"ERROR\":0,\"CUSTOM_VARIABLES\":{\"authkey\" : \"********\",\"user_id\":\"7\"},\"password\":\"********\"}";
    // A reply cut inside the secret's value gets a closing quote after the mask, so the member
    // reads as a complete string.
    QTest::newRow("reply cut inside the key") << "{\"authkey\":\"abc" << "{\"authkey\":\"********\"";
    // The number 2 comes out as a quoted mask, and nested objects are searched too. Writing every
    // masked value as a string is what lets the JSON check in maskText pass for such rows.
    QTest::newRow("members that say password or key")
        << "{\"authkeys\":\"1\",\"my_pwd\":2,\"additional_infos\":{\"pwd_clear\":\"n3w\"},\"user_id\":\"7\"}"
        << "{\"authkeys\":\"********\",\"my_pwd\":\"********\",\"additional_infos\":{\"pwd_clear\":\"********\"},"
           "\"user_id\":\"7\"}";
    // A query inside a JSON string is masked. The escaped JSON text inside "note" is kept, because
    // only members of the text's own level are read as members.
    QTest::newRow("secret member quoted in another member")
        << "{\"page\":\"x?pwd_clear=n3w\",\"note\":\"{\\\"pwd\\\":1}\"}"
        << "{\"page\":\"x?pwd_clear=********\",\"note\":\"{\\\"pwd\\\":1}\"}";

    // An address quoted as a query value has its separators encoded; one
    // quoted inside it, twice. Each value ends at its own level's '&'.
    QTest::newRow("address encoded in a value")
        << "next=https%3A%2F%2Fh%2Fp%3Fauth_key%3DK3y%26x%3D1&y=2"
        << "next=https%3A%2F%2Fh%2Fp%3Fauth_key%3D********%26x%3D1&y=2";
    // Twice-encoded: the inner address's separator is %2526, so the mask ends there and "%26z%3D3"
    // of the outer level stays.
    QTest::newRow("address encoded twice")
        << "u=http%3A%2F%2Fh%2F%3Fback%3Dhttp%253A%252F%252Fg%252F%253Fpwd%253Dhunter2%2526y%253D1%26z%3D3"
        << "u=http%3A%2F%2Fh%2F%3Fback%3Dhttp%253A%252F%252Fg%252F%253Fpwd%253D********%2526y%253D1%26z%3D3";
    // Here %2526 is one level deeper than this value's separator %26, so it belongs to the
    // password and falls inside the mask.
    QTest::newRow("encoded address, secret holding its own '&'")
        << "next=http%3A%2F%2Fh%2F%3Fpassword%3Da%2526b%26x%3D1"
        << "next=http%3A%2F%2Fh%2F%3Fpassword%3D********%26x%3D1";
    // Lower-case hex digits in %3d and %26 are read as their capital forms.
    QTest::newRow("lower-case encoding") << "next=%2fp%3fauth_key%3dK3y%26x%3d1"
                                         << "next=%2fp%3fauth_key%3d********%26x%3d1";
    QTest::newRow("variable as another's value") << "x=auth_key=K3y" << "x=auth_key=********";
    // Written for HTML, a value's characters are references; the address's
    // own separator is "&amp;" before the next variable.
    QTest::newRow("value written for HTML")
        << "<a href=\"r.php?password=P&acirc;t&eacute;&amp;No&euml;l&#33;&amp;login=bob\">"
        << "<a href=\"r.php?password=********&amp;login=bob\">";
    // With no "&amp;" in the text, '&' is a plain separator even before something like "copy" or
    // "lt". The HTML row above, by contrast, keeps the references inside the value and ends it at
    // "&amp;".
    QTest::newRow("no reference, no HTML") << "pwd=a&copy=1&b=&lt" << "pwd=********&copy=1&b=&lt";
    // As a browser reads an attribute: HTML5's names, numbers with leading
    // zeros or without ';', an old name without ';' before another '&'.
    QTest::newRow("value written with any reference")
        << "?pwd=x&period;pw&colon;9&#0233&#xE9;&eacute&amp;login=bob&mdp=a&hyphen;b&login=bob"
        << "?pwd=********&amp;login=bob&mdp=********&login=bob";
    // The closing ')' , '}' and ']' after each value are swallowed by the mask in the expected
    // text; only a blank ends these values.
    QTest::newRow("after a parenthesis or a brace") << "f(auth_key=K3y) {pwd=x} [mdp=y]"
                                                     << "f(auth_key=******** {pwd=******** [mdp=********";
    // Only "user:password@" before the host is masked. "anonymous@" has no password, and
    // "h:8080/a@b" puts the '@' in the path, not the user part.
    QTest::newRow("password of a user part")
        << "at http://member:s3cret@h/p?x=1 and ftp://anonymous@h/ and http://h:8080/a@b"
        << "at http://member:********@h/p?x=1 and ftp://anonymous@h/ and http://h:8080/a@b";
    // A member whose value is an object is replaced whole by a quoted mask, including the '}'
    // inside its nested string.
    QTest::newRow("object member") << "{\"authkey\": {\"value\": \"K3y\", \"n\": [1, \"}\"]}, \"id\": 7}"
                                   << "{\"authkey\": \"********\", \"id\": 7}";
    // The list's quoted "]" and escaped quote do not end the value early; the mask runs to the
    // list's real end.
    QTest::newRow("list member") << "{\"passwords\": [\"a\", \"b]\\\"\"], \"n\": 1}"
                                 << "{\"passwords\": \"********\", \"n\": 1}";
    // In the first string "\\" is an escaped backslash, so the next quote closes the string and
    // ends the value. In the second the escaped quote itself ends the value, and what follows it
    // stays.
    QTest::newRow("variable ending in an escaped quote")
        << "{\"error\": \"at x?pwd=a\\\\\", \"more\": \"?pwd=b\\\" c\"}"
        << "{\"error\": \"at x?pwd=********\", \"more\": \"?pwd=********\\\" c\"}";
    // The whole printed QVariant, type and quoted text, is the value, so it all goes under the
    // mask.
    QTest::newRow("printed map")
        << "QMap((\"auth_key\", QVariant(QString, \"K3y\"))(\"name\", QVariant(QString, \"bob\")))"
        << "QMap((\"auth_key\", ********)(\"name\", QVariant(QString, \"bob\")))";
    // The ')' and escaped quote inside the quoted text do not end the pair early; a nested list
    // value is masked whole.
    QTest::newRow("printed list of pairs")
        << "(QPair(\"pwd\",\"x)\\\"y\"), QPair(\"passwords\",QVariant(QVariantList, (QVariant(QString, \"a\")))))"
        << "(QPair(\"pwd\",********), QPair(\"passwords\",********))";

    // A member's record that PHP dumped, as an unreadable reply may be.
    QTest::newRow("print_r") << "Array\n(\n    [user_id] => 7\n    [authkey] => K3y\n    [password] => two words\n"
                                "    [name] => bob\n)\n"
                             << "Array\n(\n    [user_id] => 7\n    [authkey] => ********\n    [password] => ********\n"
                                "    [name] => bob\n)\n";
    // A nested print_r array is masked with its parentheses and blank line, ending at the next
    // member. The ":protected" mark still leaves apiKey a secret name.
    QTest::newRow("print_r, nested and protected")
        << "[passwords] => Array\n        (\n            [0] => a\n        )\n\n    [apiKey:protected] => K\n    [n] => 1"
        << "[passwords] => ********\n\n    [apiKey:protected] => ********\n    [n] => 1";
    // A var_dump value goes whole, type and length included. The quoted text holds '"', '}' and a
    // non-ASCII letter, and the length 7 counts bytes. In the private member's name the class part
    // after "pwd" is masked as well.
    QTest::newRow("var_dump") << "array(3) {\n  [\"authkey\"]=>\n  string(7) \"K\"y} \u00e9\"\n  [\"pwd\":\"User\":private]=>\n"
                                 "  string(2) \"pw\"\n  [\"n\"]=>\n  int(1)\n}"
                              << "array(3) {\n  [\"authkey\"]=>\n  ********\n  [\"pwd\":\"********\":private]=>\n"
                                 "  ********\n  [\"n\"]=>\n  int(1)\n}";
    // A nested array is masked up to its closing '}', and the next member is kept.
    QTest::newRow("var_dump, nested") << "[\"passwords\"]=>\n  array(1) {\n    [0]=>\n    string(1) \"a\"\n  }\n  [\"n\"]=>"
                                      << "[\"passwords\"]=>\n  ********\n  [\"n\"]=>";
    // var_export quotes with single quotes; "\'" and ", " inside the value do not end it, and a
    // nested array is masked whole up to its "),".
    QTest::newRow("var_export") << "array (\n  'authkey' => 'K\\'y, z',\n  'mdp' => array (\n    0 => 'a',\n  ),\n"
                                   "  'n' => 1,\n)"
                                << "array (\n  'authkey' => ********,\n  'mdp' => ********,\n  'n' => 1,\n)";
    // xdebug's dumps: the length of a secret is no one's business either.
    QTest::newRow("xdebug") << "'password' => string 'two words' (length=9)\n'n' => int 1"
                            << "'password' => ********\n'n' => int 1";
    // The quote inside "it's" does not end the value; the mask runs through the "(length=4)" that
    // follows.
    QTest::newRow("xdebug, quote in the text") << "'password' => string 'it's' (length=4), 'n' => int 1"
                                               << "'password' => ********, 'n' => int 1";
    // Here the value starts on the next line, and the nested array with its element is masked
    // together.
    QTest::newRow("xdebug, nested") << "'passwords' => \n    array (size=1)\n      0 => string 'a' (length=1)\n  'n' => int 1"
                                    << "'passwords' => \n    ********\n  'n' => int 1";
    // An xdebug 3 dump puts the value on its own line after "=>"; that line alone is masked.
    QTest::newRow("xdebug 3") << "array(2) {\n  'password' =>\n  string(9) \"two words\"\n  'n' =>\n  int(1)\n}"
                              << "array(2) {\n  'password' =>\n  ********\n  'n' =>\n  int(1)\n}";
    // Object properties with visibility and '$' count as secret names by their words: authKey and
    // passwords.
    QTest::newRow("xdebug 3, object") << "class User#1 (2) {\n  public $authKey =>\n  string(3) \"K y\"\n"
                                         "  protected $passwords =>\n  array(1) {\n    [0] =>\n    string(1) \"a\"\n  }\n}"
                                      << "class User#1 (2) {\n  public $authKey =>\n  ********\n"
                                         "  protected $passwords =>\n  ********\n}";
    // "keys" alone, holding names, is not secret, so its dumped value stays.
    QTest::newRow("dumps without secret") << "[name] => bob\n[\"keys\"]=>\n  string(1) \"a\"\n'id' => 'x',"
                                          << "[name] => bob\n[\"keys\"]=>\n  string(1) \"a\"\n'id' => 'x',";

    // No secret: unchanged.
    QTest::newRow("words ending in key") << "monkey=1&hockey=2&whiskey=3&hotkey=F5 {\"monkey\": \"banana\"}"
                                         << "monkey=1&hockey=2&whiskey=3&hotkey=F5 {\"monkey\": \"banana\"}";
    // The bare name "key" and names joined to it count as secret, unlike the words in the row
    // above.
    QTest::newRow("names joined to key") << "authkey=1&apikeys=2&auth_keys=3&key=4&sessionKey=5"
                                         << "authkey=********&apikeys=********&auth_keys=********&key=********"
                                            "&sessionKey=********";
    // JSON lists of names under "keys" and "sort_keys" are kept.
    QTest::newRow("list of names") << "{\"keys\": [\"title\", \"prize\"], \"sort_keys\": [\"id\"]}"
                                   << "{\"keys\": [\"title\", \"prize\"], \"sort_keys\": [\"id\"]}";
    // An encoded address and a printed map with no secret name come through unchanged.
    QTest::newRow("encoded address without secret")
        << "next=https%3A%2F%2Fh%2Fp%3Fpage%3D2%26sort%3Dtitle (see QMap((\"x\", 1)))"
        << "next=https%3A%2F%2Fh%2Fp%3Fpage%3D2%26sort%3Dtitle (see QMap((\"x\", 1)))";
}

// A JSON text stays JSON; masking twice changes nothing more.
void TestSecretMask::maskText()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    const QString masked = SecretMask::maskText(text);
    QCOMPARE(masked, expected);
    // Masking the masked text again must change nothing, so a mask already in place is never
    // masked a second time.
    QCOMPARE(SecretMask::maskText(masked), masked);
    // The JSON check runs only when the input parses; inputs cut short or not JSON skip it.
    QJsonParseError error;
    QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error == QJsonParseError::NoError) {
        QJsonDocument::fromJson(masked.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    }
}

void TestSecretMask::maskUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");

    // The decoded value holds a blank and an '&' (%20, %26), yet it is masked whole up to the
    // query's own '&'.
    QTest::newRow("secret with spaces and ampersand")
        << "http://h/p?a=1&password=two%20words%26more&b=2"
        << "http://h/p?a=1&password=********&b=2";
    QTest::newRow("no query") << "http://h/p" << "http://h/p";
    QTest::newRow("non-secret kept") << "http://h/p?hint=x&keyword=y" << "http://h/p?hint=x&keyword=y";
    QTest::newRow("any name saying key") << "http://h/p?authKey=x" << "http://h/p?authKey=********";
    // In an address the user's password before '@' is masked, and the user name stays.
    QTest::newRow("password of the user part") << "http://member:s3cret@h/p?x=1"
                                               << "http://member:********@h/p?x=1";
    QTest::newRow("user part without password") << "http://member@h/p" << "http://member@h/p";
    QTest::newRow("address encoded in a value")
        << "http://h/p?next=https%3A%2F%2Fg%2Fq%3Fauth_key%3DK3y%26x%3D1&y=2"
        << "http://h/p?next=https%3A%2F%2Fg%2Fq%3Fauth_key%3D********%26x%3D1&y=2";
    // In the expected text the inner '=' after pwd is written %3D.
    QTest::newRow("address in a value") << "http://h/p?next=http://g/q?pwd=x"
                                        << "http://h/p?next=http://g/q?pwd%3D********";
}

void TestSecretMask::maskUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    // The QUrl is built from the row's string and maskUrl's result is compared as text.
    QCOMPARE(SecretMask::maskUrl(QUrl(url)), expected);
}

// The toolkit writes addresses decoded into its error strings: a secret with
// blanks must not leak its tail.
void TestSecretMask::maskTextQuotingAddress()
{
    const QUrl url(QStringLiteral("http://h/p?password=two%20words&x=1"));
    // QUrl::toString() decodes %20 to a blank by default, so the error string holds "password=two
    // words&x=1".
    const QString error = QStringLiteral("Error transferring %1 - server replied: Gone").arg(url.toString());
    // Passing the address alongside lets the masking cover the value's whole decoded text; read
    // alone, the blank would end it after "two".
    const QString masked = SecretMask::maskText(error, url);
    // Neither half of the secret may remain, and the text after the address must be left
    // untouched.
    QVERIFY(!masked.contains(QLatin1String("two")));
    QVERIFY(!masked.contains(QLatin1String("words")));
    QVERIFY(masked.contains(QLatin1String("password=********")));
    QVERIFY(masked.endsWith(QLatin1String(" - server replied: Gone")));
}

// Rows for masking by value: each listed secret is sought in the text in its plain and encoded
// forms, whatever name, if any, stands before it.
void TestSecretMask::maskKnownSecrets_data()
{
    QTest::addColumn<QStringList>("secrets");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    const QStringList horse{QStringLiteral("correct horse")};
    // The blank does not end the known secret; its whole text is masked, and "&x=1" stays.
    QTest::newRow("plain, after its name") << horse << "pwd=correct horse&x=1" << "pwd=********&x=1";
    QTest::newRow("percent-encoded in a quoted address") << horse << "\"p?password=correct%20horse\" failed"
                                                         << "\"p?password=********\" failed";
    // In form encoding '+' stands for the blank.
    QTest::newRow("form-encoded") << horse << "a=correct+horse" << "a=********";
    // Form-encoded blanks and percent-encoded UTF-8 with hex digits of either case may mix within
    // one secret.
    QTest::newRow("forms mixed, lower-case hex") << QStringList{QString::fromUtf8("crème brûlée")}
                                 << "x cr%C3%A8me+br%c3%bbl%C3%A9e y" << "x ******** y";
    // The key emoji is four UTF-8 bytes when percent-encoded and a surrogate pair in the QString;
    // both forms match.
    QTest::newRow("character beyond 16 bits") << QStringList{QString::fromUtf8("kk\U0001F511yy!")}
                                                            << "kk%F0%9F%94%91yy%21 and kk\U0001F511yy!"
                                                            << "******** and ********";
    // The secret's "%25" is sought as written and with its '%' encoded again as "%25". The
    // trailing 'x' of the third match is kept.
    QTest::newRow("percent sign read both ways") << QStringList{QStringLiteral("5000%25")}
                                                 << "5000%25 5000%2525 5000%2525x" << "******** ******** ********x";
    // The secret is percent-encoded twice, so its '&' is %2526 and its blank %2520. The mask stops
    // before %26x, the once-encoded separator.
    QTest::newRow("percent-encoded twice") << QStringList{QString::fromUtf8("a&b cé")}
                                           << "next=h%3Fq%3Da%2526b%2520c%25C3%25A9%26x" << "next=h%3Fq%3D********%26x";
    // The secret holds a real '+', so "%2B" and a literal '+' match it, while "ab cd ef" with a
    // blank in its place does not.
    QTest::newRow("plus sign is not a blank") << QStringList{QStringLiteral("ab+cd ef")}
                                              << "ab%2Bcd+ef ab+cd%20ef ab cd ef" << "******** ******** ab cd ef";
    // Matches that overlap or touch merge into one mask: "abcdefghijkl" is covered by both secrets
    // and becomes a single "********".
    QTest::newRow("overlapping secrets") << QStringList{QStringLiteral("abcdefgh"), QStringLiteral("efghijkl")}
                                         << "-abcdefghijkl-" << "-********-";
    // Eleven 'a's hold overlapping six-letter matches at every offset, and they merge into one
    // mask.
    QTest::newRow("secret overlapping itself") << QStringList{QStringLiteral("aaaaaa")} << "b aaaaaaaaaaa b"
                                               << "b ******** b";
    // A known-secret list does not turn off masking by name: auth_key's value is masked though it
    // is not in the list.
    QTest::newRow("names still masked") << horse << "auth_key=K3y other" << "auth_key=******** other";
    // Quoted texts escape a secret's characters: the debug stream and JSON,
    // a JSON text quoted again by the debug stream, PHP's JSON, printed byte
    // arrays (a hexadecimal digit after an escape set apart by ""), HTML.
    const QStringList quoteAndBackslash{QStringLiteral("pa\"ss\\word")};
    // Debug-stream quoting escapes the quote and backslash as \" and \\.
    QTest::newRow("quoted") << quoteAndBackslash << "typed \"pa\\\"ss\\\\word\" in" << "typed \"********\" in";
    QTest::newRow("quoted twice") << quoteAndBackslash << "\"{\\\"p\\\":\\\"pa\\\\\\\"ss\\\\\\\\word\\\"}\""
                                  << "\"{\\\"p\\\":\\\"********\\\"}\"";
    QTest::newRow("control characters") << QStringList{QStringLiteral("a\tb\x01zz")} << "\"a\\tb\\u0001zz\""
                                        << "\"********\"";
    QTest::newRow("unicode escapes, escaped slash") << QStringList{QString::fromUtf8("é/ü/é/ü")}
                                                    << "{\"p\":\"\\u00e9\\/\\u00FC\\/\\u00e9\\/\\u00fc\"}"
                                                    << "{\"p\":\"********\"}";
    // Printed byte arrays write UTF-8 bytes as \x escapes. A following hex-digit character like
    // '1' is set apart by "", or written as \x31.
    QTest::newRow("printed bytes") << QStringList{QString::fromUtf8("é1é1é1")}
                                   << "\"\\xC3\\xA9\"\"1\\xC3\\xA9\"\"1\\xC3\\xA9\"\"1\" \"\\xc3\\xa9\\x31\\xc3\\xa9\\x31\\xc3\\xa9\\x31\""
                                   << "\"********\" \"********\"";
    // HTML quotes the secret's '<', '&', '"' and '\'' as named and numeric references.
    QTest::newRow("HTML entities") << QStringList{QStringLiteral("a<b&\"c'")} << "<td>a&lt;b&amp;&quot;c&#039;</td>"
                                   << "<td>********</td>";
    const QString partly = QStringLiteral("C:\\\\pa \"pa\\\"ss\" &quot;pa&quot;ss \\u0070a");
    // Escapes that hold only part of the secret, or that decode to something else, must leave the
    // text as it is.
    QTest::newRow("escapes without the secret unchanged") << quoteAndBackslash << partly << partly;
    // The secret text inside a name is masked too. The values after "password" and
    // "password_clear" are still masked by name, though the names come out altered.
    QTest::newRow("secret inside a secret's name")
        << QStringList{QStringLiteral("passwo")} << "password=n3w&x=passwo {\"password_clear\": \"y\"}"
        << "********rd=********&x=******** {\"********rd_clear\": \"********\"}";
    // A French password as pages and PHP write it.
    const QStringList pate{QString::fromUtf8("Pâté&Noël")};
    QTest::newRow("named entities") << pate << "<b>P&acirc;t&eacute;&amp;No&euml;l</b>" << "<b>********</b>";
    // Capitalised entity names stand for capital letters, so the text spells another word and
    // stays unmasked.
    QTest::newRow("named entities name their case") << pate << "P&Acirc;t&Eacute;&amp;No&Euml;l"
                                                    << "P&Acirc;t&Eacute;&amp;No&Euml;l";
    // References as a browser reads them: decimal with leading zeros, hex without ';', old names
    // without ';', and "&AMP;" in capitals.
    QTest::newRow("references with leading zeros, without ';', old names")
        << pate << "P&#00226;t&#xE9&amp;No&#x000EB;l P&acirct&eacute&AMP;No&euml;l" << "******** ********";
    QTest::newRow("HTML5 names") << QStringList{QStringLiteral("Lyon.pw:9_")}
                                 << "<input value=\"Lyon&period;pw&colon;9&lowbar;\">" << "<input value=\"********\">";
    // Single-byte Latin-1 percent escapes, as the JavaScript escape() function writes them.
    QTest::newRow("Latin-1, escape()") << pate << "v=P%E2t%E9%26No%EBl&x" << "v=********&x";
    QTest::newRow("code points as \\x") << pate << "\"P\\xe2t\\xe9&No\\xebl\"" << "\"********\"";
    const QStringList sister{QString::fromUtf8("Sœur €")};
    // escape() writes characters beyond Latin-1 as %uXXXX.
    QTest::newRow("escape() beyond Latin-1") << sister << "S%u0153ur%20%u20AC." << "********.";
    // The secret's two characters outside Latin-1 are written as single bytes of a Western
    // single-byte encoding, percent-encoded or as \x escapes.
    QTest::newRow("Western single bytes") << sister << "S%9Cur+%80 S\\x9cur \\x80" << "******** ********";
    // The same single bytes also match as numeric references.
    QTest::newRow("Western single bytes as references") << sister << "S&#156;ur &#x80;" << "********";
    const QStringList key{QStringLiteral("3f9a1c0d7b2e")};
    // The hexadecimal key matches in capitals or mixed case. The "K=" before it is not a secret
    // name, so only the value matching masks it.
    QTest::newRow("key in capitals") << key << "K=3F9A1C0D7B2E, 3f9A1c0D7b2E" << "K=********, ********";
    // The first digit is written as a numeric reference and the rest in capitals.
    QTest::newRow("key written for HTML") << key << "&#x33;F9A1C0D7B2E" << "********";
    // The key given in capitals also matches with every character percent-encoded.
    QTest::newRow("key in capitals, percent-encoded as it is")
        << QStringList{QStringLiteral("3F9A1C0D7B2E")} << "t=%33%46%39%41%31%43%30%44%37%42%32%45&x"
        << "t=********&x";
    // An empty secret matches nothing, so the text stays as it is.
    QTest::newRow("empty secret ignored") << QStringList{QString()} << "text" << "text";
    // Capitals match the hexadecimal key in the rows above, but not this secret: "Correct Horse"
    // is kept.
    QTest::newRow("other case is another secret") << horse << "Correct Horse" << "Correct Horse";
}

void TestSecretMask::maskKnownSecrets()
{
    QFETCH(QStringList, secrets);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(SecretMask::maskKnownSecrets(text, secrets), expected);
}

void TestSecretMask::maskKnownSecretsAcrossCuts_data()
{
    // Each "|...|" pair marks a cut, the text the joining put between two lines. The test strips
    // the bars and passes the spans as cuts.
    QTest::addColumn<QString>("text"); // each cut between two '|'
    QTest::addColumn<QString>("expected");

    // With the bars removed, the cut spans "\n[p] " from 13 to 18. "3f9a1c" before it and "0d7b2e"
    // after it together spell the key, so both parts are masked and the cut stays.
    QTest::newRow("key cut once") << "[p] at 3f9a1c|\n[p] |0d7b2e.\n" << "[p] at ********\n[p] ********.\n";
    // Three pieces across two cuts, one in capitals and one with 'c' as %63, still join into the
    // key.
    QTest::newRow("cut twice, in other forms") << "[p] 3F9|\n[p] |A1%63|\n[a] |0d7b2e\n"
                                               << "[p] ********\n[p] ********\n[a] ********\n";
    QTest::newRow("whole on each side") << "[p] 3f9a1c0d7b2e|\n[p] |3f9a1c0d7b2e\n"
                                        << "[p] ********\n[p] ********\n";
    // Without cuts, the newline and prefix between the halves are ordinary text, so the halves are
    // not joined.
    QTest::newRow("across text of its own") << "[p] 3f9a1c\n[p] 0d7b2e\n" << "[p] 3f9a1c\n[p] 0d7b2e\n";
    // Joined without their cut text, the three pieces spell thirteen characters with a doubled
    // '0', not the key, so nothing is masked.
    QTest::newRow("a cut is no piece") << "[p] 3f9a|\n[p] |1c0|\n[p] |0d7b2e\n"
                                       << "[p] 3f9a\n[p] 1c0\n[p] 0d7b2e\n";
}

// The lines of a page's log, each masked alone, are quoted together: a key
// the page wrote from one line into the next is hidden on both sides, and
// what the joining put between them stays.
void TestSecretMask::maskKnownSecretsAcrossCuts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    SecretMask::Cuts cuts;
    // Each pass removes an opening bar, then finds and removes the closing bar after it. Both
    // offsets are counted in the text without the bars, and the next search starts from the
    // opening offset, which the removal left pointing just past the cut.
    for (int open = text.indexOf(QLatin1Char('|')); open >= 0; open = text.indexOf(QLatin1Char('|'), open)) {
        text.remove(open, 1);
        const int close = text.indexOf(QLatin1Char('|'), open);
        text.remove(close, 1);
        cuts.append({open, close});
    }
    // The same key is used for every row, and the cuts go in as a third argument.
    QCOMPARE(SecretMask::maskKnownSecrets(text, {QStringLiteral("3f9a1c0d7b2e")}, cuts), expected);
}

// Many secrets that begin alike are read in one pass over the text: each is
// found in its forms, wherever another's reading stops.
void TestSecretMask::maskManyKnownSecrets()
{
    // The 32-digit key is given in lower case but appears in the text in capitals, so its match
    // must ignore case.
    QStringList secrets{QStringLiteral("3fc3443e6ad7a006b2eb225c2d51d44e")};
    QString text = QStringLiteral("key 3F9A1C0D7B2E4A6F8C1D3E5F7A9B0C2D;");
    QString expected = QStringLiteral("key ********;");
    for (int i = 0; i < 61; ++i) {
        // Secrets like "pw.05:f" hold a two-digit number and a letter cycling a to z. For i=27 the
        // secret is "pw.27:b".
        const QString secret = QStringLiteral("pw.%1:%2").arg(i, 2, 10, QLatin1Char('0')).arg(QChar('a' + i % 26));
        secrets << secret;
        QString written = secret;
        // Every third secret keeps its plain form. i=1 is percent-encoded as "pw.01%3Ab", since
        // '.' is unreserved, and i=2 becomes "pw&period;02&#058c" with references, one without
        // ';'.
        if (i % 3 == 1)
            written = QString::fromLatin1(QUrl::toPercentEncoding(secret));
        else if (i % 3 == 2)
            written.replace(QLatin1Char('.'), QStringLiteral("&period;")).replace(QLatin1Char(':'), QStringLiteral("&#058"));
        // What stands before it begins as another secret does.
        text += QStringLiteral(" pw.%1 ").arg(i) + written;
        // The unpadded prefix, such as " pw.5 ", must stay unmasked while the secret after it is
        // masked.
        expected += QStringLiteral(" pw.%1 ********").arg(i);
    }
    QCOMPARE(SecretMask::maskKnownSecrets(text, secrets), expected);
}

// A secret too short to tell from the text around it is masked by its name
// alone, in the log and in what the cache judges.
void TestSecretMask::shortSecretsByNameOnly_data()
{
    // held is what holdsKnownSecret should answer for the same text and secret.
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("held");

    // The 'W' in "WebView" is kept; only the value after the secret name pwd is masked.
    QTest::newRow("one letter") << "W" << "[ WebView::slot_loadFinished ] pwd=W"
                                << "[ WebView::slot_loadFinished ] pwd=********" << false;
    QTest::newRow("a year") << "2024" << "wp-content/uploads/2024/a.jpg?password=2024"
                            << "wp-content/uploads/2024/a.jpg?password=********" << false;
    // Five characters are too few for value matching, so "69001" stays.
    QTest::newRow("five characters") << "69001" << "Lyon 69001" << "Lyon 69001" << false;
    // The secret is five code points but six UTF-16 units, and it still counts as too short, so
    // length is taken in characters.
    QTest::newRow("five, one beyond 16 bits") << QString::fromUtf8("ab\U0001F511cd") << QString::fromUtf8("x ab\U0001F511cd")
                                              << QString::fromUtf8("x ab\U0001F511cd") << false;
    // At six characters value matching starts, and holdsKnownSecret reports it.
    QTest::newRow("six characters") << "lyon69" << "Lyon lyon69" << "Lyon ********" << true;
}

void TestSecretMask::shortSecretsByNameOnly()
{
    QFETCH(QString, secret);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(bool, held);

    QCOMPARE(SecretMask::maskKnownSecrets(text, {secret}), expected);
    QCOMPARE(SecretMask::holdsKnownSecret(text, {secret}), held);
    // The byte-array overload must agree with the string one on the UTF-8 form of the text.
    QCOMPARE(SecretMask::holdsKnownSecret(text.toUtf8(), {secret}), held);
}

// Cut to its length after it is masked, as if it had been masked whole,
// however far the masks move what comes after them.
void TestSecretMask::maskAndCut_data()
{
    QTest::addColumn<QString>("text");

    // The masked text kept to 1000 characters must equal masking the whole text and then cutting,
    // so maskAndCut has to read past the limit when a mask shortens or straddles it.
    const QString key = QStringLiteral("3fc3443e6ad7a006b2eb225c2d51d44e");
    // The key spans characters 990 to 1022. Masked whole, the text keeps 990 'x', eight stars and
    // two 'y' in its first 1000.
    QTest::newRow("secret across the cut") << QString(990, QLatin1Char('x')) + key + QString(50, QLatin1Char('y'));
    // 968 + 32 = 1000: the key ends exactly at the limit.
    QTest::newRow("secret ending at the cut") << QString(968, QLatin1Char('x')) + key;
    QString encoded;
    // Each digit or letter of the key is at least 0x30, so arg() always writes two lower-case hex
    // digits. The encoded key is 96 characters.
    for (const QChar digit : key)
        encoded += QStringLiteral("%%1").arg(digit.unicode(), 2, 16);
    // Each 97-character group masks to nine characters, so the first 1000 characters of the result
    // need about 112 groups of input, roughly 10,800 characters.
    QTest::newRow("masks far shorter than what they hide") << QString(encoded + QLatin1Char(' ')).repeated(400);
    QTest::newRow("nothing to hide") << QString(20000, QLatin1Char('x'));
    // Shorter than the limit: the result is the whole masked text, "pwd=********".
    QTest::newRow("short text") << QStringLiteral("pwd=") + key;
}

void TestSecretMask::maskAndCut()
{
    QFETCH(QString, text);

    const QStringList secrets{QStringLiteral("3fc3443e6ad7a006b2eb225c2d51d44e")};
    QCOMPARE(SecretMask::maskAndCut(text, secrets, 1000), SecretMask::maskKnownSecrets(text, secrets).left(1000));
}

void TestSecretMask::maskValue_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    // A secret name gives the mask in place of the value, whatever the value is.
    QTest::newRow("password") << "password" << "********";
    // The "[]" of a list name still leaves pwd_check a secret name.
    QTest::newRow("list") << "pwd_check[]" << "********";
    QTest::newRow("clear password") << "pwd_clear" << "********";
    // A name that is not secret gives back the value unchanged.
    QTest::newRow("ordinary") << "name" << "v";
}

void TestSecretMask::maskValue()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(SecretMask::maskValue(name, QStringLiteral("v")), expected);
}

// Q_OBJECT on a class declared in this .cpp file needs the moc output, which the include after
// this line pulls in.
TOLVI_TEST_MAIN(TestSecretMask)
#include "tst_SecretMask.moc"
