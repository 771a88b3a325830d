#include "TolviTest.h"

#include "DeliveredReports.h"
#include "HTMLAppCommand.h"
#include "LogCapture.h"
#include "RemoteLog.h"
#include "ServiceFixture.h"

#include <QRandomGenerator>

#include <memory>

namespace {

// A command as "name|value|flag", flag "+" for the acknowledged form.
QString describe(const HTMLAppCommand &command)
{
    return command.getName() + QLatin1Char('|') + command.getValue() + QLatin1Char('|')
           + (command.isNotificationRequired() ? QLatin1Char('+') : QLatin1Char('-'));
}

// The bodies that a scan reported as invalid, read back from the warnings
// that the report queue writes.
QStringList reportedBodies(const LogCapture &log)
{
    QStringList bodies;
    const QString marker = QStringLiteral("] Invalid command \\\"");
    for (const QString &line : log.getLines(QtWarningMsg)) {
        const int start = line.indexOf(marker);
        if (start < 0)
            continue;
        const int end = line.lastIndexOf(QStringLiteral("\\\" !"));
        bodies << line.mid(start + marker.size(), end - start - marker.size());
    }
    return bodies;
}

// The grammar read literally: both opening markers searched from pos, the
// first taken; what the scan must find, however it searches.
QStringList referenceScan(const QString &html)
{
    const QString plain = QStringLiteral("<!--[tolvi:");
    const QString acknowledged = QStringLiteral("<!--[+tolvi:");
    QStringList found;
    int pos = 0;
    for (;;) {
        const int plainAt = html.indexOf(plain, pos);
        const int acknowledgedAt = html.indexOf(acknowledged, pos);
        if (plainAt < 0 && acknowledgedAt < 0)
            return found;
        const bool isAcknowledged = plainAt < 0 || (acknowledgedAt >= 0 && acknowledgedAt < plainAt);
        const int bodyStart = isAcknowledged ? acknowledgedAt + acknowledged.size() : plainAt + plain.size();
        const int closing = html.indexOf(QStringLiteral("]-->"), bodyStart);
        if (closing < 0)
            return found;
        pos = closing + 4;
        const QStringList pieces = html.mid(bodyStart, closing - bodyStart).split(':', Qt::SkipEmptyParts);
        found << (pieces.size() == 2 ? pieces.join('|') + (isAcknowledged ? "|+" : "|-") : QStringLiteral("invalid"));
    }
}

} // namespace

class TestHTMLAppCommand : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void parseAll_data();
    void parseAll();
    void nextCommandContract_data();
    void nextCommandContract();
    void invalidCommandReported_data();
    void invalidCommandReported();
    // Last: its reports stay queued.
    void agreesWithTheGrammarOnMixedText();
};

void TestHTMLAppCommand::defaults()
{
    const HTMLAppCommand command;
    QVERIFY(command.getName().isEmpty());
    QVERIFY(command.getValue().isEmpty());
    QVERIFY(!command.isNotificationRequired());
}

void TestHTMLAppCommand::parseAll_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("reported");

    QTest::newRow("no marker") << "<html><!-- tolvi:xml:all --><body>x</body></html>" << QStringList()
                               << QStringList();
    QTest::newRow("plain") << "<p><!--[tolvi:xml:all]--></p>" << QStringList{"xml|all|-"} << QStringList();
    QTest::newRow("acknowledged") << "<!--[+tolvi:wheel:free_game_taken]-->"
                                  << QStringList{"wheel|free_game_taken|+"} << QStringList();
    QTest::newRow("plain then acknowledged") << "<!--[tolvi:a:1]--> x <!--[+tolvi:b:2]-->"
                                             << QStringList{"a|1|-", "b|2|+"} << QStringList();
    QTest::newRow("acknowledged then plain") << "<!--[+tolvi:b:2]--> x <!--[tolvi:a:1]-->"
                                             << QStringList{"b|2|+", "a|1|-"} << QStringList();
    QTest::newRow("markers count anywhere")
        << "<script>var s = '<!--[tolvi:in:script]-->';</script><a title='<!--[tolvi:in:attr]-->'>"
        << QStringList{"in|script|-", "in|attr|-"} << QStringList();
    QTest::newRow("empty pieces dropped") << "<!--[tolvi:::xml::all:]-->" << QStringList{"xml|all|-"}
                                          << QStringList();
    QTest::newRow("spaces kept") << "<!--[tolvi: xml : all ]-->" << QStringList{" xml | all |-"}
                                 << QStringList();
    QTest::newRow("one piece, then valid ones go on")
        << "<!--[tolvi:a:1]--><!--[tolvi:lonely]--><!--[tolvi:b:2]-->" << QStringList{"a|1|-", "b|2|-"}
        << QStringList{"lonely"};
    QTest::newRow("value holding a colon") << "<!--[+tolvi:url:http://x]--><!--[tolvi:b:2]-->"
                                           << QStringList{"b|2|-"} << QStringList{"url:http://x"};
    QTest::newRow("empty body") << "<!--[tolvi:]--><!--[tolvi:b:2]-->" << QStringList{"b|2|-"}
                                << QStringList{""};
    QTest::newRow("capitals are no marker") << "<!--[TOLVI:xml:all]--><!--[Tolvi:xml:all]-->"
                                            << QStringList() << QStringList();
    QTest::newRow("no closing marker ends the scan") << "<!--[tolvi:a:1]--><!--[tolvi:b:2] <!-- x -->"
                                                     << QStringList{"a|1|-"} << QStringList();
    QTest::newRow("opening marker inside another body")
        << "<!--[tolvi:<!--[tolvi:a:b]--> <!--[tolvi:c:d]-->" << QStringList{"c|d|-"}
        << QStringList{"<!--[tolvi:a:b"};
    QTest::newRow("many invalid: one report")
        << "<!--[tolvi:x]--><!--[tolvi:a:1]--><!--[tolvi:y]-->" + QString("<!--[tolvi:z]-->").repeated(50)
        << QStringList{"a|1|-"} << QStringList{"x"};
    QTest::newRow("acknowledged marker inside a plain body")
        << "<!--[tolvi:x<!--[+tolvi:a:b]--><!--[+tolvi:c:d]-->" << QStringList{"c|d|+"}
        << QStringList{"x<!--[+tolvi:a:b"};
}

void TestHTMLAppCommand::parseAll()
{
    QFETCH(QString, html);
    QFETCH(QStringList, commands);
    QFETCH(QStringList, reported);

    const LogCapture log;
    const HTMLAppCommand earlier;
    QList<HTMLAppCommand> list{earlier};
    const int count = HTMLAppCommand::parseAll(html, list);

    QCOMPARE(count, commands.size());
    QCOMPARE(list.size(), commands.size() + 1);
    QStringList found;
    for (int index = 1; index < list.size(); ++index)
        found << describe(list.at(index));
    QCOMPARE(found, commands);
    QCOMPARE(reportedBodies(log), reported);
}

// One call at a time: where pos goes, and what a call leaves alone.
void TestHTMLAppCommand::nextCommandContract_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("command"); // the command after the call, from "old|kept|-"

    const QString two = QStringLiteral("<!--[tolvi:a:1]--><!--[+tolvi:b:2]-->");
    QTest::newRow("first") << two << 0 << true << 18 << "a|1|-";
    QTest::newRow("from inside the first") << two << 1 << true << two.size() << "b|2|+";
    QTest::newRow("past the last") << two << two.size() << false << two.size() << "old|kept|-";
    QTest::newRow("empty text") << QString() << 0 << false << 0 << "old|kept|-";
    QTest::newRow("invalid: only the flag changes") << "xx<!--[+tolvi:solo]-->" << 0 << true << 22
                                                    << "old|kept|+";
    QTest::newRow("unclosed") << "<!--[tolvi:a:1" << 0 << false << 0 << "old|kept|-";
    QTest::newRow("marker begun before pos") << "<!--[+tolvi:a:1]-->" << 1 << false << 1 << "old|kept|-";
    QTest::newRow("marker words in the text") << "tolvi: +tolvi: [tolvi:x]--> <!--[tolvi:a:1]-->" << 0 << true
                                              << 46 << "a|1|-";
}

void TestHTMLAppCommand::nextCommandContract()
{
    QFETCH(QString, html);
    QFETCH(int, start);
    QFETCH(bool, consumed);
    QFETCH(int, end);
    QFETCH(QString, command);

    const LogCapture quiet;
    HTMLAppCommand taken;
    taken.setName(QStringLiteral("old"));
    taken.setValue(QStringLiteral("kept"));
    int pos = start;
    QCOMPARE(HTMLAppCommand::getNextHTMLCommand(html, pos, taken), consumed);
    QCOMPARE(pos, end);
    QCOMPARE(describe(taken), command);
}

// Texts made of the markers' own pieces, where a search that skips ahead
// could step over a marker or take half of one.
void TestHTMLAppCommand::agreesWithTheGrammarOnMixedText()
{
    const QStringList fragments = {"<!--[", "<!--[+", "tolvi:", "+tolvi:", "]-->", "]", "-->", ":", "a",
                                   "bb", "<", "!--[", "x<!--[tolvi:", " "};
    QRandomGenerator random(20240611);
    const LogCapture quiet;
    for (int round = 0; round < 3000; ++round) {
        QString html;
        const int length = int(random.bounded(1, 40));
        for (int index = 0; index < length; ++index)
            html += fragments.at(int(random.bounded(fragments.size())));

        QStringList scanned;
        int pos = 0;
        for (HTMLAppCommand command; HTMLAppCommand::getNextHTMLCommand(html, pos, command); command = {}) {
            scanned << (command.getName().isEmpty() ? QStringLiteral("invalid") : describe(command));
        }
        QList<HTMLAppCommand> list;
        HTMLAppCommand::parseAll(html, list);
        const QStringList expected = referenceScan(html);
        QVERIFY2(scanned == expected, qPrintable(html));
        QCOMPARE(list.size(), expected.size() - expected.count(QStringLiteral("invalid")));
    }
}

void TestHTMLAppCommand::invalidCommandReported_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");

    QTest::newRow("one") << "<!--[tolvi:a:b:c]-->" << "Invalid command \"a:b:c\" !";
    QTest::newRow("a page full of them")
        << "<!--[tolvi:a:b:c]-->" + QString("<!--[tolvi:solo]-->").repeated(200)
        << "Invalid command \"a:b:c\" ! (200 more invalid commands on this page)";
}

void TestHTMLAppCommand::invalidCommandReported()
{
    QFETCH(QString, html);
    QFETCH(QString, text);

    std::unique_ptr<FakeService> service = startServiceForClient();
    QVERIFY(service);
    {
        DeliveredReports reports(*service);
        reports.take();
        const LogCapture quiet;
        QList<HTMLAppCommand> list;
        QCOMPARE(HTMLAppCommand::parseAll(html, list), 0);
        // Every report queued is delivered before take() returns.
        const QList<DeliveredReports::Report> delivered = reports.take(1);
        QCOMPARE(delivered.size(), 1);
        QCOMPARE(delivered.first().code, 3007u);
        QCOMPARE(delivered.first().type, 1);
        QCOMPARE(delivered.first().file, QStringLiteral("Core/Tools/HTMLAppCommand"));
        QCOMPARE(delivered.first().message,
                 QStringLiteral("[static bool HTMLAppCommand::getNextHTMLCommand(const QString&, int&, "
                                "HTMLAppCommand&)] ")
                     + text);
    }
    Connectivity::destroy();
}

TOLVI_TEST_MAIN(TestHTMLAppCommand)
#include "tst_HTMLAppCommand.moc"
