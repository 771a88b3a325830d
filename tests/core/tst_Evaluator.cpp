/*
 * Checks how Evaluator::eval rewrites each brace expression in a text, either to a value stored
 * for a field purpose or to the result of a call such as random, if, strcmp or time. It also
 * checks the helpers beneath it: extractTopFunction, parseFunction and Parameter's conversions.
 * initTestCase fills the static PurposeReplacements store and pins Clock to one second, so draws
 * and time() repeat. Diagnostics go to stderr, where StderrCapture collects them so each row can
 * compare the exact lines.
 */
#include "TolviTest.h"

#include "Clock.h"
#include "Evaluator.h"
#include "FieldPurpose.h"
#include "Function.h"
#include "PurposeReplacements.h"
#include "RandomDraw.h"
#include "StdStrings.h"
#include "StderrCapture.h"

#include <climits>

// QTest::addColumn and QFETCH can carry only types known to Qt's meta-type system, so the enum is
// declared here.
Q_DECLARE_METATYPE(Evaluator::ExtractResult)

namespace {

// The second the clock reports in every slot except while randomChangesWithTheSecond moves it.
const qint64 FixedSeconds = 1700000000;

// Each expected diagnostic line is one of these signatures, then ", " and the message, so they
// must match the emitted text character for character.
const QString EvalSignature = QStringLiteral("static std::string Evaluator::eval(std::string)");
const QString ExpressionSignature = QStringLiteral(
    "static bool Evaluator::extractTopExpression(const string&, Evaluator::InnerTerm&)");
const QString FunctionSignature = QStringLiteral(
    "static Evaluator::ExtractResult Evaluator::extractTopFunction(const string&, Evaluator::InnerTerm&)");
const QString ParseSignature =
    QStringLiteral("static bool Evaluator::parseFunction(const string&, Function&)");
const QString ExecuteSignature = QStringLiteral("std::string Function::execute()");

// Gives what random(low, high) yields at FixedSeconds: the second's draw, taken modulo the range's
// width, then shifted by low. The width is computed in qint64, so draw(INT_MIN, INT_MAX) uses
// 4294967296 without overflowing an int.
std::string draw(qint64 low, qint64 high)
{
    return std::to_string(low + RandomDraw::forSecond(FixedSeconds) % (high - low + 1));
}

} // namespace

class TestEvaluator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void eval_data();
    void eval();
    void randomChangesWithTheSecond();
    void runawayValues_data();
    void runawayValues();

    void extractTopFunction_data();
    void extractTopFunction();
    void parseFunction_data();
    void parseFunction();
    void parameters_data();
    void parameters();
};

void TestEvaluator::initTestCase()
{
    // Some values serve particular rows: Sexe's "0" feeds strcmp in the nested call, PostalCode's
    // parentheses show that a stored value is not read as a call, and City, Answer and Region
    // refer back to themselves so runawayValues can see eval stop.
    PurposeReplacements::setValue(FieldPurpose::FirstName, "Marie");
    PurposeReplacements::setValue(FieldPurpose::LastName, "Dupont");
    PurposeReplacements::setValue(FieldPurpose::Sexe, "0");
    PurposeReplacements::setValue(FieldPurpose::City, "{City}");
    PurposeReplacements::setValue(FieldPurpose::Answer, "{Answer}{Answer}");
    PurposeReplacements::setValue(FieldPurpose::Region, "{Region}" + std::string(2000, 'r'));
    PurposeReplacements::setValue(FieldPurpose::PostalCode, "(1000)");
    Clock::setNowProvider([] { return QDateTime::fromSecsSinceEpoch(FixedSeconds); });
}

void TestEvaluator::cleanupTestCase()
{
    Clock::setNowProvider(nullptr);
}

void TestEvaluator::eval_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<std::string>("expected");
    QTest::addColumn<QStringList>("messages");

    const QStringList none;
    const QString noFunction = EvalSignature + ", failed to extract a function !";

    QTest::newRow("no braces") << std::string("Marie (1000)") << std::string("Marie (1000)") << none;
    // With no closing brace nothing is taken as an expression and nothing is printed, unlike the
    // next row, where both braces come in the wrong order.
    QTest::newRow("one kind of brace") << std::string("{FirstName") << std::string("{FirstName") << none;
    QTest::newRow("braces the wrong way")
        << std::string("a } b {") << std::string("a } b {")
        << QStringList{ExpressionSignature + ", no closing brace found !",
                       EvalSignature + ", failed to extract an expression !"};
    QTest::newRow("names") << std::string("{FirstName} {LastName}") << std::string("Marie Dupont") << none;
    QTest::newRow("name trimmed") << std::string("{ FirstName }") << std::string("Marie") << none;
    // A name that does not match exactly, like one with nothing stored, becomes ERRONEOUS_RPL
    // without a message.
    QTest::newRow("names are case-sensitive") << std::string("{firstname}")
                                              << std::string("ERRONEOUS_RPL") << none;
    QTest::newRow("nothing stored") << std::string("{Phone}") << std::string("ERRONEOUS_RPL") << none;
    // The inner {Sexe} is replaced first, leaving "{0}", and "0" names no stored value, so the
    // outer expression becomes ERRONEOUS_RPL.
    QTest::newRow("inner first") << std::string("{{Sexe}}") << std::string("ERRONEOUS_RPL") << none;
    // The stored value is put in as it is; its parentheses are not read as a call.
    QTest::newRow("value with parentheses stays as it is")
        << std::string("{PostalCode}") << std::string("(1000)") << none;
    QTest::newRow("random, bounds either way") << std::string("{random(10, 1)}") << draw(1, 10) << none;
    QTest::newRow("random, negative") << std::string("n={random(-5,-1)}") << "n=" + draw(-5, -1) << none;
    QTest::newRow("random, int limits")
        << std::string("{random(-2147483648, 2147483647)}") << draw(INT_MIN, INT_MAX) << none;
    // Each bound is clamped to the int range first, so this draws from INT_MIN to INT_MAX like the
    // row above.
    QTest::newRow("random, beyond int, saturated")
        << std::string("{random(99999999999, -99999999999)}") << draw(INT_MIN, INT_MAX) << none;
    QTest::newRow("random, one apart") << std::string("{random(2147483646, 2147483647)}")
                                       << draw(2147483646, 2147483647) << none;
    // Equal bounds are refused, with the message printed by Function::execute.
    QTest::newRow("random, equal bounds")
        << std::string("{random(5, 5)}") << std::string("RANDOM_FUNC_BAD_PARAMS")
        << QStringList{ExecuteSignature + ", bad parameters for random() function."};
    QTest::newRow("random, one parameter")
        << std::string("{random(7)}") << std::string("RANDOM_FUNC_BAD_PARAMS")
        << QStringList{ExecuteSignature + ", random() function requires two parameters !"};
    // if() takes "0" as false and any other text, even "yes", as true; with no third parameter a
    // false test yields empty text, as the brackets show.
    QTest::newRow("if, false") << std::string("{if(0, a, b)}") << std::string("b") << none;
    QTest::newRow("if, any text is true") << std::string("{if(yes, a, b)}") << std::string("a") << none;
    QTest::newRow("if, false without else") << std::string("[{if(false, a)}]") << std::string("[]") << none;
    QTest::newRow("if, one parameter")
        << std::string("{if(a)}") << std::string("IF_FUNC_BAD_PARAMS")
        << QStringList{ExecuteSignature + ", if() function requires two or three parameters !"};
    QTest::newRow("if, four parameters")
        << std::string("{if(1,a,b,c)}") << std::string("IF_FUNC_BAD_PARAMS")
        << QStringList{ExecuteSignature + ", if() function requires two or three parameters !"};
    // strcmp yields "1" or "0"; its parameters are trimmed before comparing, and case counts.
    QTest::newRow("strcmp, equal") << std::string("{strcmp(abc, abc)}") << std::string("1") << none;
    QTest::newRow("strcmp, trimmed") << std::string("{strcmp( abc , abc)}") << std::string("1") << none;
    QTest::newRow("strcmp, case") << std::string("{strcmp(abc, ABC)}") << std::string("0") << none;
    QTest::newRow("strcmp, three parameters")
        << std::string("{strcmp(a,a,a)}") << std::string("STRCMP_FUNC_BAD_PARAMS")
        << QStringList{ExecuteSignature + ", strcmp() function requires two parameters !"};
    // {Sexe} is replaced first, so strcmp(0, 0) gives "1" and the if picks Madame.
    QTest::newRow("nested call, woman")
        << std::string("{if(strcmp({Sexe}, 0), Madame, Monsieur)}") << std::string("Madame") << none;
    // The inner call is read from just after "if(": "1, strcmp" is no
    // function, and what remains is if(UNKNOW_FUNC, b).
    QTest::newRow("nested call, not the first parameter")
        << std::string("{if(1, strcmp(a, a), c)}") << std::string("c") << none;
    // The call found is "a)", which holds no "(".
    QTest::newRow("call that does not parse")
        << std::string("{a)(b)}") << std::string("ERROR(b)")
        << QStringList{ParseSignature + ", no opening parenthesis found !"};
    QTest::newRow("time") << std::string("{time()}") << std::string("1700000000") << none;
    QTest::newRow("time, any parameters") << std::string("{time(x, y)}") << std::string("1700000000") << none;
    // An unknown name, or a known one in other case, yields UNKNOW_FUNC without a message.
    QTest::newRow("unknown function") << std::string("{foo(1)}") << std::string("UNKNOW_FUNC") << none;
    QTest::newRow("function names are case-sensitive")
        << std::string("{Random(1, 2)}") << std::string("UNKNOW_FUNC") << none;
    // Unpaired parentheses print two lines, one from extractTopFunction and one from eval, and the
    // whole expression becomes ERRONEOUS_EXPR.
    QTest::newRow("no closing parenthesis")
        << std::string("{random(1, 5}") << std::string("ERRONEOUS_EXPR")
        << QStringList{FunctionSignature + ", no closing parenthesis found !", noFunction};
    QTest::newRow("no opening parenthesis")
        << std::string("{random 1, 5)}") << std::string("ERRONEOUS_EXPR")
        << QStringList{FunctionSignature + ", no opening parenthesis found !", noFunction};
    // Each expression is evaluated on its own: a failed one leaves its error word in place, and
    // the rest of the text is still rewritten.
    QTest::newRow("errors stay in place, evaluation goes on")
        << std::string("{foo(1)} et {random(3)} et {LastName}")
        << std::string("UNKNOW_FUNC et RANDOM_FUNC_BAD_PARAMS et Dupont")
        << QStringList{ExecuteSignature + ", random() function requires two parameters !"};
    // With no "(" before it, the whole inside is taken as one call, named "ab if", which matches
    // no function.
    QTest::newRow("text around a call") << std::string("{ ab if(1, x) }") << std::string("UNKNOW_FUNC")
                                        << none;
}

void TestEvaluator::eval()
{
    QFETCH(std::string, text);
    QFETCH(std::string, expected);
    QFETCH(QStringList, messages);

    // Only the lines written during the first eval are compared with messages.
    StderrCapture errors;
    QCOMPARE(Evaluator::eval(text), expected);
    QCOMPARE(errors.getLines(), messages);
    // Within one second, the same text gives the same result.
    QCOMPARE(Evaluator::eval(text), expected);
}

// Over 200 consecutive seconds, the draws for random(1, 10) stay within bounds and reach each of
// the ten values at least once.
void TestEvaluator::randomChangesWithTheSecond()
{
    QSet<QString> seen;
    for (qint64 second = 0; second < 200; ++second) {
        Clock::setNowProvider([second] { return QDateTime::fromSecsSinceEpoch(FixedSeconds + second); });
        // stoi throws if eval returns an error word instead of a number.
        const int value = std::stoi(Evaluator::eval("{random(1, 10)}"));
        QVERIFY(value >= 1 && value <= 10);
        seen.insert(QString::number(value));
    }
    // Puts the clock back at FixedSeconds for the slots that run after this one.
    Clock::setNowProvider([] { return QDateTime::fromSecsSinceEpoch(FixedSeconds); });
    QCOMPARE(seen.size(), 10);
}

void TestEvaluator::runawayValues_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<int>("minimumSize");
    QTest::addColumn<int>("maximumSize");

    // Each turn puts the expression back: 1,000 turns, then it stops.
    QTest::newRow("self-referencing") << std::string("{City}") << 6 << 6;
    // Each turn adds one expression: 1,000 turns.
    QTest::newRow("doubling") << std::string("{Answer}") << 1000 * 8 << 1001 * 8;
    // Each turn adds 2,000 bytes: stopped past 64 KiB of growth.
    QTest::newRow("growing") << std::string("x{Region}") << 64 * 1024 << 64 * 1024 + 2010;
}

void TestEvaluator::runawayValues()
{
    QFETCH(std::string, text);
    QFETCH(int, minimumSize);
    QFETCH(int, maximumSize);

    StderrCapture errors;
    const std::string result = Evaluator::eval(text);
    // A runaway ends with the same single message as an expression that cannot be extracted.
    QCOMPARE(errors.getLines(), QStringList{EvalSignature + ", failed to extract an expression !"});
    QVERIFY2(int(result.size()) >= minimumSize && int(result.size()) <= maximumSize,
             std::to_string(result.size()).c_str());
}

void TestEvaluator::extractTopFunction_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<Evaluator::ExtractResult>("result");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("length");
    QTest::addColumn<std::string>("inner");

    // position and length give the span of the call found, and inner gives its trimmed text; in
    // these rows, Outermost comes with the whole text as span.
    QTest::newRow("outermost") << std::string("random(1, 2)") << Evaluator::Outermost << 0 << 12
                               << std::string("random(1, 2)");
    QTest::newRow("nested") << std::string("if(strcmp(a, b), x, y)") << Evaluator::Nested << 3 << 12
                            << std::string("strcmp(a, b)");
    // The span keeps the blank after "if(": 12 characters from position 3 cover " strcmp(a,b)",
    // while inner is trimmed to 11.
    QTest::newRow("nested, trimmed") << std::string("if( strcmp(a,b) ,x)") << Evaluator::Nested << 3 << 12
                                     << std::string("strcmp(a,b)");
    QTest::newRow("opening at the start") << std::string("(x)") << Evaluator::Outermost << 0 << 3
                                          << std::string("(x)");
    // The first ")", at 2, comes before the last "(", at 3; the span found is that lone ")",
    // reported as Nested.
    QTest::newRow("closing just before the last opening")
        << std::string("f()(x") << Evaluator::Nested << 2 << 1 << std::string(")");
    // Failures leave position and length at 0, leave inner empty and print one line.
    QTest::newRow("no opening") << std::string("x)") << Evaluator::Failed << 0 << 0 << std::string();
    QTest::newRow("no closing") << std::string("f(x") << Evaluator::Failed << 0 << 0 << std::string();
}

void TestEvaluator::extractTopFunction()
{
    QFETCH(std::string, text);
    QFETCH(Evaluator::ExtractResult, result);
    QFETCH(int, position);
    QFETCH(int, length);
    QFETCH(std::string, inner);

    StderrCapture errors;
    Evaluator::InnerTerm term;
    QCOMPARE(Evaluator::extractTopFunction(text, term), result);
    QCOMPARE(errors.getLines().size(), result == Evaluator::Failed ? 1 : 0);
    QCOMPARE(term.position, position);
    QCOMPARE(term.length, length);
    QCOMPARE(term.text, inner);
}

void TestEvaluator::parseFunction_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<std::string>("name");
    QTest::addColumn<QStringList>("parameters");

    QTest::newRow("two") << std::string(" random ( 1 , 2 ) ") << true << std::string("random")
                         << QStringList{"1", "2"};
    QTest::newRow("none") << std::string("time()") << true << std::string("time") << QStringList();
    // A parameter made only of blanks is kept as " ", unlike " 1 " above, which trims to "1".
    QTest::newRow("blank") << std::string("f( )") << true << std::string("f") << QStringList{" "};
    // A comma at the end adds no empty parameter, but one at the start or between two others does;
    // "f(,)" gives a single empty one.
    QTest::newRow("comma at the end") << std::string("f(a,)") << true << std::string("f") << QStringList{"a"};
    QTest::newRow("comma at the start") << std::string("f(,a)") << true << std::string("f")
                                        << QStringList{"", "a"};
    QTest::newRow("empty between commas") << std::string("f(a,,b)") << true << std::string("f")
                                          << QStringList{"a", "", "b"};
    QTest::newRow("only a comma") << std::string("f(,)") << true << std::string("f") << QStringList{""};
    // Reading stops at the first ")", so " b, c)" is not seen.
    QTest::newRow("text after the call ignored") << std::string("f(a) b, c)") << true << std::string("f")
                                                 << QStringList{"a"};
    QTest::newRow("no opening") << std::string("f") << false << std::string() << QStringList();
    // Without ")", parsing fails, yet the name read before "(" is already set.
    QTest::newRow("no closing") << std::string("f(a") << false << std::string("f") << QStringList();
}

void TestEvaluator::parseFunction()
{
    QFETCH(std::string, text);
    QFETCH(bool, parsed);
    QFETCH(std::string, name);
    QFETCH(QStringList, parameters);

    StderrCapture errors;
    // The function starts with a name and a parameter, so each row shows that parseFunction
    // replaces both, even when it fails: "no opening" leaves the name empty.
    Function function("previous");
    function.addParameter("old");
    QCOMPARE(Evaluator::parseFunction(text, function), parsed);
    QCOMPARE(errors.getLines().size(), parsed ? 0 : 1);
    QCOMPARE(function.getName(), name);
    QStringList read;
    for (const Parameter &parameter : function.getParameters())
        read << QString::fromStdString(parameter.getValue());
    QCOMPARE(read, parameters);
}

void TestEvaluator::parameters_data()
{
    QTest::addColumn<std::string>("text");
    QTest::addColumn<bool>("boolean");
    QTest::addColumn<int>("integer");

    // toBool is false only for empty text, "0" and three spellings of false; "fAlse", "no" and
    // "0.0" are true.
    QTest::newRow("empty") << std::string() << false << 0;
    QTest::newRow("0") << std::string("0") << false << 0;
    QTest::newRow("false") << std::string("false") << false << 0;
    QTest::newRow("False") << std::string("False") << false << 0;
    QTest::newRow("FALSE") << std::string("FALSE") << false << 0;
    QTest::newRow("fAlse") << std::string("fAlse") << true << 0;
    QTest::newRow("no") << std::string("no") << true << 0;
    QTest::newRow("0.0") << std::string("0.0") << true << 0;
    // toInt reads an optional sign and digits after leading blanks and ignores what follows. It
    // gives 0 when no digit is read and clamps to the int range, as the 400 nines show.
    QTest::newRow("12abc") << std::string("12abc") << true << 12;
    QTest::newRow("signs") << std::string("-42") << true << -42;
    QTest::newRow("plus") << std::string(" +7 ") << true << 7;
    QTest::newRow("sign alone") << std::string("-") << true << 0;
    QTest::newRow("int maximum") << std::string("2147483647") << true << INT_MAX;
    QTest::newRow("int minimum") << std::string("-2147483648") << true << INT_MIN;
    QTest::newRow("above") << std::string("2147483648") << true << INT_MAX;
    QTest::newRow("below") << std::string("-2147483649") << true << INT_MIN;
    QTest::newRow("far beyond") << std::string(400, '9') << true << INT_MAX;
}

void TestEvaluator::parameters()
{
    QFETCH(std::string, text);
    QFETCH(bool, boolean);
    QFETCH(int, integer);

    const Parameter parameter(text);
    QCOMPARE(parameter.toBool(), boolean);
    QCOMPARE(parameter.toInt(), integer);
}

TOLVI_TEST_MAIN(TestEvaluator)
#include "tst_Evaluator.moc"
