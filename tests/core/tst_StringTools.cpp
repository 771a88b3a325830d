#include "TolviTest.h"

#include "StringTools.h"

#include <string>
#include <vector>

Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {

// QtTest prints std::string columns readably on a mismatch.
using Pieces = std::vector<std::string>;

} // namespace

namespace QTest {

template<>
char *toString(const std::string &text)
{
    return qstrdup(("\"" + text + "\"").c_str());
}

template<>
char *toString(const Pieces &pieces)
{
    std::string joined = "[";
    for (const std::string &piece : pieces)
        joined += "\"" + piece + "\" ";
    return qstrdup((joined + "]").c_str());
}

} // namespace QTest

class TestStringTools : public QObject
{
    Q_OBJECT

private slots:
    void replaceAll_data();
    void replaceAll();

    void changeCase_data();
    void changeCase();

    void trim_data();
    void trim();

    void between_data();
    void between();

    void stripEnds_data();
    void stripEnds();

    void toInt_data();
    void toInt();
    void toString_data();
    void toString();

    void split_data();
    void split();
};

void TestStringTools::replaceAll_data()
{
    QTest::addColumn<std::string>("search");
    QTest::addColumn<std::string>("replacement");
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("expected");

    QTest::newRow("every occurrence") << std::string("%nom%") << std::string("Dupont")
                                      << std::string("%nom%, %nom% !") << std::string("Dupont, Dupont !");
    QTest::newRow("no endless growth") << std::string("a") << std::string("aa") << std::string("aa")
                                       << std::string("aaaa");
    QTest::newRow("utf-8 sequence") << std::string("\xc3\xa9") << std::string("e")
                                    << std::string("\xc3\xa9t\xc3\xa9") << std::string("ete");
    QTest::newRow("case-sensitive") << std::string("a") << std::string("b") << std::string("Aa")
                                    << std::string("Ab");
    QTest::newRow("removal") << std::string("--") << std::string() << std::string("a----b")
                             << std::string("ab");
    QTest::newRow("overlapping search") << std::string("aa") << std::string("b") << std::string("aaa")
                                        << std::string("ba");
    QTest::newRow("not found") << std::string("x") << std::string("y") << std::string("abc")
                               << std::string("abc");
    QTest::newRow("empty search") << std::string() << std::string("y") << std::string("abc")
                                  << std::string("abc");
}

void TestStringTools::replaceAll()
{
    QFETCH(std::string, search);
    QFETCH(std::string, replacement);
    QFETCH(std::string, text);
    QFETCH(std::string, expected);

    QCOMPARE(StringTools::replaceAll(search, replacement, text), expected);
}

void TestStringTools::changeCase_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("lower");
    QTest::addColumn<std::string>("upper");

    QTest::newRow("utf-8 kept") << std::string("\xc3\x89" "COLE") << std::string("\xc3\x89" "cole")
                                << std::string("\xc3\x89" "COLE");
    QTest::newRow("ascii") << std::string("Code Postal 75001") << std::string("code postal 75001")
                           << std::string("CODE POSTAL 75001");
    QTest::newRow("latin-1 byte kept") << std::string("\xc9t\xe9") << std::string("\xc9t\xe9")
                                       << std::string("\xc9T\xe9");
    QTest::newRow("empty") << std::string() << std::string() << std::string();
}

void TestStringTools::changeCase()
{
    QFETCH(std::string, text);
    QFETCH(std::string, lower);
    QFETCH(std::string, upper);

    QCOMPARE(StringTools::toLower(text), lower);
    QCOMPARE(StringTools::toUpper(text), upper);
}

void TestStringTools::trim_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("expected");

    QTest::newRow("both ends") << std::string("  x \n") << std::string("x");
    QTest::newRow("every blank") << std::string("\f\n\r\t\v a b\v\t\r\n\f ") << std::string("a b");
    QTest::newRow("inner kept") << std::string("a  b") << std::string("a  b");
    QTest::newRow("blanks only") << std::string("   ") << std::string("   ");
    QTest::newRow("empty") << std::string() << std::string();
    QTest::newRow("nbsp is no blank") << std::string("\xc2\xa0x") << std::string("\xc2\xa0x");
}

void TestStringTools::trim()
{
    QFETCH(std::string, text);
    QFETCH(std::string, expected);

    QCOMPARE(StringTools::trim(text), expected);
}

void TestStringTools::between_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<char>("delimiter");
    QTest::addColumn<std::string>("expected");

    QTest::newRow("middle") << std::string("a%b%c") << '%' << std::string("b");
    QTest::newRow("first pair only") << std::string("%x%%y%") << '%' << std::string("x");
    QTest::newRow("nothing between") << std::string("%%") << '%' << std::string();
    QTest::newRow("one delimiter") << std::string("a%b") << '%' << std::string();
    QTest::newRow("no delimiter") << std::string("ab") << '%' << std::string();
    QTest::newRow("other delimiter") << std::string("{ENTER}") << '}' << std::string();
}

void TestStringTools::between()
{
    QFETCH(std::string, text);
    QFETCH(char, delimiter);
    QFETCH(std::string, expected);

    QCOMPARE(StringTools::between(text, delimiter), expected);
}

void TestStringTools::stripEnds_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("expected");

    QTest::newRow("name") << std::string("%prenom%") << std::string("prenom");
    QTest::newRow("one-byte name") << std::string("%a%") << std::string("a");
    QTest::newRow("key name") << std::string("{TAB}") << std::string("TAB");
    QTest::newRow("two delimiters") << std::string("%%") << std::string("%%");
    QTest::newRow("one byte") << std::string("x") << std::string("x");
    QTest::newRow("empty") << std::string() << std::string();
}

void TestStringTools::stripEnds()
{
    QFETCH(std::string, text);
    QFETCH(std::string, expected);

    QCOMPARE(StringTools::stripEnds(text), expected);
}

void TestStringTools::toInt_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<int>("expected");

    QTest::newRow("stops at letter") << std::string(" 42x") << 42;
    QTest::newRow("negative") << std::string("-7") << -7;
    QTest::newRow("plus sign") << std::string("+5") << 5;
    QTest::newRow("leading blanks") << std::string("\t\n 12") << 12;
    QTest::newRow("int max") << std::string("2147483647") << 2147483647;
    QTest::newRow("int min") << std::string("-2147483648") << int(-2147483647 - 1);
    QTest::newRow("beyond int") << std::string("2147483648") << 0;
    QTest::newRow("below int") << std::string("-99999999999") << 0;
    QTest::newRow("no digit") << std::string("x") << 0;
    QTest::newRow("sign alone") << std::string("-") << 0;
    QTest::newRow("empty") << std::string() << 0;
}

void TestStringTools::toInt()
{
    QFETCH(std::string, text);
    QFETCH(int, expected);

    QCOMPARE(StringTools::toInt(text), expected);
}

void TestStringTools::toString_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<std::string>("expected");

    QTest::newRow("zero") << 0 << std::string("0");
    QTest::newRow("negative") << -7 << std::string("-7");
    QTest::newRow("no grouping") << 1234567 << std::string("1234567");
    QTest::newRow("int min") << int(-2147483647 - 1) << std::string("-2147483648");
}

void TestStringTools::toString()
{
    QFETCH(int, value);
    QFETCH(std::string, expected);

    QCOMPARE(StringTools::toString(value), expected);
}

void TestStringTools::split_data()
{
    QTest::addColumn<std::string>("separator");
    QTest::addColumn<std::string>("text");
    QTest::addColumn<Pieces>("expected");

    QTest::newRow("empty pieces dropped") << std::string(",") << std::string(",a,,b,") << Pieces{"a", "b"};
    QTest::newRow("in order") << std::string("$") << std::string("x$y$z") << Pieces{"x", "y", "z"};
    QTest::newRow("no separator") << std::string("|") << std::string("abc") << Pieces{"abc"};
    QTest::newRow("separator alone") << std::string(",") << std::string(",") << Pieces{};
    QTest::newRow("empty text") << std::string(",") << std::string() << Pieces{};
    QTest::newRow("blank piece kept") << std::string(",") << std::string("a, ,b") << Pieces{"a", " ", "b"};
    QTest::newRow("longer separator") << std::string("::") << std::string("a::b:c") << Pieces{"a", "b:c"};
    QTest::newRow("empty separator") << std::string() << std::string("abc") << Pieces{"abc"};
}

void TestStringTools::split()
{
    QFETCH(std::string, separator);
    QFETCH(std::string, text);
    QFETCH(Pieces, expected);

    QCOMPARE(StringTools::split(separator, text), expected);
}

TOLVI_TEST_MAIN(TestStringTools)
#include "tst_StringTools.moc"
