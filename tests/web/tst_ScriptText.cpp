// Escaped text read back by the page's script engine, between either quote:
// exactly the text, and never anything run.

#include "ScriptText.h"
#include "TolviGuiTest.h"

#include <QWebFrame>
#include <QWebPage>

class TestScriptText : public QObject
{
    Q_OBJECT

private slots:
    // Loads an empty page at a loopback address and sets window.ran to false only here, so once
    // any row runs its script the flag stays true for every later row.
    void initTestCase();
    void readBack_data();
    void readBack();

private:
    QWebPage m_page;
};

void TestScriptText::initTestCase()
{
    m_page.mainFrame()->setHtml(QStringLiteral("<html><body></body></html>"), QUrl(QStringLiteral("http://127.0.0.1/")));
    m_page.mainFrame()->evaluateJavaScript(QStringLiteral("window.ran = false;"));
}

void TestScriptText::readBack_data()
{
    QTest::addColumn<QString>("text");

    QString controls;
    // Builds all 32 units from 0x00 to 0x1f; the row below adds 0x7f as well.
    for (ushort unit = 0; unit < 0x20; ++unit)
        controls += QChar(unit);
    QTest::newRow("empty") << QString();
    QTest::newRow("quotes") << QStringLiteral("l'\"a\"'");
    QTest::newRow("trailing backslash") << QStringLiteral("x\\");
    QTest::newRow("escape sequences as text") << QStringLiteral("\\n \\u2028 \\' %1");
    QTest::newRow("line breaks") << QStringLiteral("a\r\nb\n");
    QTest::newRow("separators") << QStringLiteral("a\u2028b\u2029c");
    QTest::newRow("control characters") << controls + QChar(0x7f);
    // If the escape let the quote close early, the middle of this text would run and set
    // window.ran.
    QTest::newRow("breakout") << QStringLiteral("'; window.ran = true; '\\");
    QTest::newRow("accents") << QStringLiteral("\u00c9l\u00e9onore \u20ac");
}

void TestScriptText::readBack()
{
    QFETCH(QString, text);

    const QString escaped = ScriptText::escaped(text);
    // The same escaped text is evaluated once inside single quotes and once inside double quotes,
    // so one escape has to hold in both.
    for (const QString &quote : {QStringLiteral("'"), QStringLiteral("\"")}) {
        const QVariant value = m_page.mainFrame()->evaluateJavaScript(quote + escaped + quote);
        QCOMPARE(value.toString(), text);
    }
    // Read after both quotes have been evaluated.
    QCOMPARE(m_page.mainFrame()->evaluateJavaScript(QStringLiteral("window.ran")).toBool(), false);
}

TOLVI_TEST_GUI_MAIN(TestScriptText)
#include "tst_ScriptText.moc"
