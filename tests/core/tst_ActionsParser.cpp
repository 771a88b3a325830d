/*
 * Feeds keyboard programs to ActionsParser, then compares the actions it produced, rendered as
 * short lines by describe(), and the error text it kept against each row's expected values. Items
 * are separated by '|': {..} is a key, "..." is a text, %..% is a value set through the static
 * setReplacement, and #..# is a statement that holds pauses, random numbers, repetitions with
 * arithmetic counts, conditions and '$' alternatives. Replacement values are shared by every
 * parser, so initTestCase sets the common ones once and later slots overwrite some of them. A
 * parse appends to the actions a parser already holds, but its error text covers that parse alone.
 */
#include "TolviTest.h"

#include "ActionsParser.h"
#include "DelayAction.h"
#include "KeyAction.h"
#include "RandomAction.h"
#include "StderrCapture.h"
#include "StringAction.h"


// The service writes the keyboard programs of contest steps: every form of
// the language, and every malformed program, must give the actions the
// simulator is meant to type, or be skipped item by item with its error.
class TestActionsParser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parse_data();
    void parse();
    void conditions_data();
    void conditions();
    void parsesAppend();
    void replacementChanges();
    void errorLinesOnTheErrorStream();
};

namespace {

// "key:+TAB" (modifier prefixes '+' shift, '^' alt, '%' control),
// "text:abc", "delay:300", "rand:1,6".
QStringList describe(const ActionsList &list)
{
    QStringList lines;
    for (const Action *action : list.getActions()) {
        switch (action->getType()) {
        case Action::String:
            lines << "text:" + QString::fromStdString(static_cast<const StringAction *>(action)->getText());
            break;
        case Action::Key: {
            const auto *key = static_cast<const KeyAction *>(action);
            // Modifier signs always come out in the order shift, alt, control, whatever order the
            // program wrote them in.
            lines << QString("key:%1%2%3%4")
                         .arg(key->isShiftPressed() ? "+" : "", key->isAltPressed() ? "^" : "",
                              key->isControlPressed() ? "%" : "", QString::fromStdString(key->getKey()));
            break;
        }
        case Action::Delay:
            lines << QString("delay:%1").arg(static_cast<const DelayAction *>(action)->getDelay());
            break;
        case Action::Random: {
            const auto *random = static_cast<const RandomAction *>(action);
            lines << QString("rand:%1,%2").arg(random->getMin()).arg(random->getMax());
            break;
        }
        }
    }
    return lines;
}

// The expected output of a repetition: count copies of the same line.
QStringList times(int count, const QString &line)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << line;
    return lines;
}

// The line the parser adds after an item's own fault, which names the whole item as it was
// written.
QString unable(const QString &item)
{
    return "Unable to parse action " + item + "\n";
}

QString errors(const ActionsParser &parser)
{
    // getErrors gives every error as one string of lines that each end with a line feed.
    return QString::fromStdString(parser.getErrors());
}

// Arithmetic of the given depth: <1+<1+...<1+1>...>>, worth depth + 1.
QString nested(int depth)
{
    QString text = "1";
    for (int i = 0; i < depth; ++i)
        text = "<1+" + text + ">";
    return text;
}

} // namespace

void TestActionsParser::initTestCase()
{
    // The rows below rely on these four values: an accented name, a single blank, a text that
    // starts with a number, and an empty value.
    ActionsParser::setReplacement("firstname", "Amélie");
    ActionsParser::setReplacement("blank", " ");
    ActionsParser::setReplacement("count", "2 keys");
    ActionsParser::setReplacement("empty", "");
}

void TestActionsParser::parse_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("errors");

    // The four kinds of item.
    QTest::newRow("key, text, pause, shifted key")
        << "{TAB}|\"abc\"|#delay(300)#|{+enter}" << true
        << QStringList{"key:TAB", "text:abc", "delay:300", "key:+ENTER"} << "";
    // Letters in a key name come out upper-case (x gives X, f4 gives F4), while é stays as
    // written.
    QTest::newRow("modifiers: one prefix only")
        << "{^x}|{%f4}|{++}|{+^é}" << true
        << QStringList{"key:^X", "key:%F4", "key:++", "key:+^é"} << "";
    // A text made of one blank becomes the SPACE key, but the same blank taken from a replacement
    // value stays a text.
    QTest::newRow("a blank text is the space key, a blank value is text")
        << "\" \"|%blank%" << true << QStringList{"key:SPACE", "text: "} << "";
    QTest::newRow("variable") << "%firstname%" << true << QStringList{"text:Amélie"} << "";
    // An unknown or empty value adds nothing and writes no error, and the {TAB} after it is still
    // read.
    QTest::newRow("unknown or empty variable: nothing, silently")
        << "%unknown%|%empty%|{TAB}" << true << QStringList{"key:TAB"} << "";
    // Quotes shield the '|', so the text is not split into two items.
    QTest::newRow("a text may hold '|' at the top level")
        << "\"a|b\"" << true << QStringList{"text:a|b"} << "";
    QTest::newRow("but not inside a statement") << "#\"a|b\"#" << true << QStringList{} << "";
    QTest::newRow("item of unknown kind ignored")
        << "'a'|{TAB}" << true << QStringList{"key:TAB"} << "";

    // Cutting.
    QTest::newRow("empty program") << "" << true << QStringList{} << "";
    QTest::newRow("one character") << "{" << true << QStringList{} << "";
    QTest::newRow("blanks around '|' make an ignored item")
        << "{TAB} | {ENTER}" << true << QStringList{"key:TAB", "key:ENTER"} << "";
    // When cutting fails, the parse returns false and keeps none of the items, not even the {TAB}
    // before the fault; the message quotes the program from the bad point onward.
    QTest::newRow("double '|' fails the whole program")
        << "{TAB}||{ENTER}" << false << QStringList{}
        << "Bad action at |{ENTER}\nNo action found !\n";
    QTest::newRow("unclosed item") << "{TAB}|\"abc" << false << QStringList{}
                                   << "Bad action at \"abc\nNo action found !\n";

    // Empty bodies.
    for (const char *item : {"\"\"", "%%", "{}", "##"})
        QTest::newRow(item) << QString(item) + "|{TAB}" << true << QStringList{"key:TAB"}
                            << "Raw action string is empty !\n" + unable(item);

    // Pauses and random numbers.
    QTest::newRow("delay capped") << "#delay(9000)#" << true << QStringList{"delay:2500"} << "";
    // A zero delay is an item fault: only the unable line is written, and the following {TAB} is
    // kept.
    QTest::newRow("delay 0") << "#delay(0)#|{TAB}" << true << QStringList{"key:TAB"}
                             << unable("#delay(0)#");
    QTest::newRow("delay without number") << "#delay#" << true << QStringList{}
                                          << unable("#delay#");
    // Bounds are read leniently: blanks around a number are skipped and trailing letters are
    // ignored, so " -3 " and " 9x" give -3 and 9.
    QTest::newRow("rand") << "#rand(1,6)#|#rand( -3 , 9x)#" << true
                          << QStringList{"rand:1,6", "rand:-3,9"} << "";
    // Exactly two bounds separated by a comma are needed; a semicolon or a third bound fails the
    // item.
    QTest::newRow("rand needs two bounds") << "#rand(1;6)#|#rand(1,2,3)#" << true << QStringList{}
                                           << unable("#rand(1;6)#") + unable("#rand(1,2,3)#");

    // Repetition and arithmetic.
    QTest::newRow("repetition") << "#3*{TAB}#|#2*{+tab}#" << true
                                << times(3, "key:TAB") + times(2, "key:+TAB") << "";
    // <2*<3+4>> works out as 2*7 = 14 presses.
    QTest::newRow("nested arithmetic") << "#<2*<3+4>>*{DOWN}#" << true << times(14, "key:DOWN") << "";
    // 5 minus the integer read from "3-1", which is 3 because reading stops at the second '-',
    // gives 2, not 1.
    QTest::newRow("the right operand is read as an integer")
        << "#<5-3-1>*{UP}#" << true << times(2, "key:UP") << "";
    // ABS(3-5) gives |-2| = 2.
    QTest::newRow("ABS") << "#<ABS(3-5)>*{UP}#" << true << times(2, "key:UP") << "";
    // "2 keys" reads as 2, so the second statement counts <2+1> = 3.
    QTest::newRow("count from a replacement value")
        << "#%count%*{UP}#|#<%count%+1>*{DOWN}#" << true
        << times(2, "key:UP") + times(3, "key:DOWN") << "";
    // Counts of 0 and of 1-4 = -3 add nothing and write no error.
    QTest::newRow("zero or negative count adds nothing")
        << "#0*{UP}#|#<1-4>*{UP}#" << true << QStringList{} << "";
    // A bracket with no operator writes its own line but, unlike the faults below, no unable line,
    // and counts as 0.
    QTest::newRow("arithmetic without operator counts 0")
        << "#<5>*{TAB}#" << true << QStringList{} << "Mathematical operator not found in <5>\n";
    // Without a count, a statement's body is read as a plain list of items.
    QTest::newRow("a statement wraps a list of items")
        << "#{TAB}|\"x\"|%firstname%#" << true
        << QStringList{"key:TAB", "text:x", "text:Amélie"} << "";
    QTest::newRow("not a multiplication") << "#4+{TAB}#" << true << QStringList{}
                                          << "Operator is not a multiplication ('*') in 4+{TAB}\n"
                                             + unable("#4+{TAB}#");
    QTest::newRow("no operator") << "#foo#" << true << QStringList{}
                                 << "Operator not found in foo\n" + unable("#foo#");
    QTest::newRow("no key after '*'") << "#3*#" << true << QStringList{}
                                      << "Raw action string is empty !\n" + unable("#3*#");

    // Bounds that keep a malformed program from crashing or hanging: each
    // fails its statement alone, and the next item is kept.
    QTest::newRow("32 levels of arithmetic") << "#" + nested(32) + "*{A}#" << true
                                             << times(33, "key:A") << "";
    // 33 levels pass the depth bound; the message names the innermost <1+1>, and the whole
    // statement is dropped while {TAB} is kept.
    QTest::newRow("33 levels of arithmetic")
        << "#" + nested(33) + "*{A}#|{TAB}" << true << QStringList{"key:TAB"}
        << "Arithmetic nested too deeply in " + nested(1) + "\n" + unable("#" + nested(33) + "*{A}#");
    // 1000 is the largest repetition count accepted; 1001 fails its item.
    QTest::newRow("1000 repetitions") << "#1000*{A}#" << true << times(1000, "key:A") << "";
    QTest::newRow("1001 repetitions")
        << "#1001*{A}#|{TAB}" << true << QStringList{"key:TAB"}
        << "Repetition count out of range in 1001*{A}\n" + unable("#1001*{A}#");
    // 99999*99999 is about 9.9998e9, above the int maximum of 2147483647.
    QTest::newRow("huge count") << "#<99999*99999>*{A}#|{TAB}" << true << QStringList{"key:TAB"}
                                << "Arithmetic result out of range in <99999*99999>\n"
                                   + unable("#<99999*99999>*{A}#");
    // The inner sum already leaves the int range, so the -5 outside never brings it back; the
    // message names the inner bracket.
    QTest::newRow("overflow of a sum")
        << "#<<2147483647+1>-5>*{A}#|{TAB}" << true << QStringList{"key:TAB"}
        << "Arithmetic result out of range in <2147483647+1>\n" + unable("#<<2147483647+1>-5>*{A}#");
    // <0-2147483647>-1 gives -2147483648, whose absolute value does not fit in an int, so the
    // message names the whole ABS bracket.
    QTest::newRow("minimum integer made absolute")
        << "#<ABS(<0-2147483647>-1)>*{A}#|{TAB}" << true << QStringList{"key:TAB"}
        << "Arithmetic result out of range in <ABS(<0-2147483647>-1)>\n"
           + unable("#<ABS(<0-2147483647>-1)>*{A}#");
    // A literal too large for an int reads as 0 without any error, so the count is 0+2 = 2.
    QTest::newRow("integer out of range reads 0")
        << "#<2147483648+2>*{A}#" << true << times(2, "key:A") << "";
    QTest::newRow("empty count") << "#*{A}#|{TAB}" << true << QStringList{"key:TAB"}
                                 << "Empty operand in *{A}\n" + unable("#*{A}#");
    QTest::newRow("empty right operand") << "#<3+>*{A}#|{TAB}" << true << QStringList{"key:TAB"}
                                         << "Empty operand in <3+>\n" + unable("#<3+>*{A}#");
    // A leading minus is not read as a sign: "-3" leaves the left operand empty.
    QTest::newRow("leading minus") << "#<-3+4>*{A}#|{TAB}" << true << QStringList{"key:TAB"}
                                   << "Empty operand in <-3+4>\n" + unable("#<-3+4>*{A}#");
    QTest::newRow("ABS( with nothing after it")
        << "#<ABS(>*{A}#|{TAB}" << true << QStringList{"key:TAB"}
        << "Nothing after ABS( in <ABS(>\n" + unable("#<ABS(>*{A}#");
}

void TestActionsParser::parse()
{
    QFETCH(QString, program);
    QFETCH(bool, result);
    QFETCH(QStringList, actions);
    QFETCH(QString, errors);

    // A fresh parser for each row, so the actions and errors are those of this program alone.
    ActionsParser parser;
    QCOMPARE(parser.parse(program.toStdString()), result);
    QCOMPARE(describe(parser.getActions()), actions);
    QCOMPARE(::errors(parser), errors);
}

// The rows show that pieces are taken in order: a plain piece adds its actions, and the first
// if-piece whose condition holds adds its actions and ends the statement.
void TestActionsParser::conditions_data()
{
    QTest::addColumn<QString>("sexe");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("errors");

    // With sexe 0 neither condition holds, so the plain "?" is reached and typed; with 1, "M." is
    // typed and nothing after it.
    const QString chain = "#if %sexe%=1 \"M.\"$if %sexe%=2 \"Mme\"$\"?\"#";
    QTest::newRow("first holds") << "1" << chain << QStringList{"text:M."} << "";
    QTest::newRow("second holds") << "2" << chain << QStringList{"text:Mme"} << "";
    QTest::newRow("default") << "0" << chain << QStringList{"text:?"} << "";
    QTest::newRow("alone, holds") << "1" << "#if %sexe%=1 {TAB}|\"x\"#"
                                  << QStringList{"key:TAB", "text:x"} << "";
    QTest::newRow("alone, does not hold") << "2" << "#if %sexe%=1 {TAB}#" << QStringList{} << "";
    // With sexe 2, {TAB} is added, the if-piece holds and adds {UP}, and {DOWN} is never reached.
    QTest::newRow("plain pieces always add")
        << "2" << "#{TAB}$if %sexe%=2 {UP}${DOWN}#" << QStringList{"key:TAB", "key:UP"} << "";
    // A pause in a '$' chain adds nothing and writes no error.
    QTest::newRow("a pause is no alternative")
        << "1" << "#\"a\"$delay(100)#" << QStringList{"text:a"} << "";
    // Without a blank after the value the piece is reported as having no '=', and the statement
    // fails while the next item is kept.
    QTest::newRow("no blank after the value")
        << "1" << "#if %sexe%=1#|{TAB}" << QStringList{"key:TAB"}
        << "No equal sign ('=') in if %sexe%=1\n" + unable("#if %sexe%=1#");
    // The {UP} before the faulty piece stays in the list although the statement is reported as not
    // parsed.
    QTest::newRow("no equal sign")
        << "1" << "#{UP}$if %sexe% {TAB}#" << QStringList{"key:UP"}
        << "No equal sign ('=') in if %sexe% {TAB}\n" + unable("#{UP}$if %sexe% {TAB}#");
    QTest::newRow("holds with nothing to type")
        << "1" << "#if %sexe%=1 #" << QStringList{}
        << "Sub actions are empty !\n" + unable("#if %sexe%=1 #");
    QTest::newRow("empty alternative")
        << "1" << "#{TAB}$$\"x\"#" << QStringList{"key:TAB"}
        << "Sub actions string is empty !\n" + unable("#{TAB}$$\"x\"#");
    // A fault inside the chosen piece's list is reported for that item ({}) alone, and the
    // statement goes on to {TAB}.
    QTest::newRow("fault of a piece logged, the rest kept")
        << "1" << "#if %sexe%=1 {}|{TAB}#" << QStringList{"key:TAB"}
        << "Raw action string is empty !\n" + unable("{}");
}

void TestActionsParser::conditions()
{
    QFETCH(QString, sexe);
    QFETCH(QString, program);
    QFETCH(QStringList, actions);
    QFETCH(QString, errors);

    // Set before the parse, because the value is read when the program is parsed.
    ActionsParser::setReplacement("sexe", sexe.toStdString());
    ActionsParser parser;
    QVERIFY(parser.parse(program.toStdString()));
    QCOMPARE(describe(parser.getActions()), actions);
    QCOMPARE(::errors(parser), errors);
}

void TestActionsParser::parsesAppend()
{
    ActionsParser parser;
    QVERIFY(parser.parse("{TAB}|{}"));
    QCOMPARE(errors(parser), "Raw action string is empty !\n" + unable("{}"));

    // Appends to the TAB from the first parse; the error text of that first parse is gone.
    QVERIFY(parser.parse("\"x\"|{UP}"));
    QCOMPARE(describe(parser.getActions()), (QStringList{"key:TAB", "text:x", "key:UP"}));
    QCOMPARE(errors(parser), QString());

    // A cutting failure adds nothing, not even {DOWN}, and its errors replace the earlier ones.
    QVERIFY(!parser.parse("{DOWN}|{"));
    QCOMPARE(describe(parser.getActions()), (QStringList{"key:TAB", "text:x", "key:UP"}));
    QCOMPARE(errors(parser), QString("Bad action at {\nNo action found !\n"));
}

// Each load of the member's data writes the values again; a parse reads the
// latest, however long.
void TestActionsParser::replacementChanges()
{
    ActionsParser::setReplacement("city", "Saint-Rémy-de-Provence, Bouches-du-Rhône");
    ActionsParser parser;
    QVERIFY(parser.parse("%city%"));
    ActionsParser::setReplacement("city", "Arles");
    ActionsParser::setReplacement("zone", "13");
    // The actions from the first parse keep the long text; only this parse reads Arles.
    QVERIFY(parser.parse("%city%|%zone%"));
    QCOMPARE(describe(parser.getActions()),
             (QStringList{"text:Saint-Rémy-de-Provence, Bouches-du-Rhône", "text:Arles", "text:13"}));
}

// Each line of the log also goes to the error stream, numbered by the place
// that wrote it. A program that cannot be cut counts as never parsed: the
// faults of its items are neither logged nor written.
void TestActionsParser::errorLinesOnTheErrorStream()
{
    // Each captured line must be the place tag with any number, then exactly the message; the
    // number of lines must match too.
    const auto matches = [](const QStringList &lines, const QStringList &messages) {
        if (lines.size() != messages.size())
            return false;
        for (int i = 0; i < lines.size(); ++i) {
            const QRegularExpression line("^\\[ACTIONS_PARSER:\\d+\\] " + QRegularExpression::escape(messages[i]) + "$");
            if (!line.match(lines[i]).hasMatch())
                return false;
        }
        return true;
    };
    ActionsParser parser;
    StderrCapture captured;

    parser.parse("{}|{TAB}");
    QVERIFY2(matches(captured.getLines(), {"Raw action string is empty !", "Unable to parse action {}"}),
             qPrintable(captured.getLines().join('\n')));

    captured.clear();
    // The {} in front is not reported; only the two cutting lines reach the stream and the error
    // text.
    parser.parse("{}|{TAB}||{ENTER}");
    QVERIFY2(matches(captured.getLines(), {"Bad action at |{ENTER}", "No action found !"}),
             qPrintable(captured.getLines().join('\n')));
    QCOMPARE(errors(parser), QString("Bad action at |{ENTER}\nNo action found !\n"));
}

TOLVI_TEST_MAIN(TestActionsParser)
#include "tst_ActionsParser.moc"
