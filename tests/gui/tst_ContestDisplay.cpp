/*
 * Tests ContestDisplay::formatStepText, which rewrites a contest step line in place as rich text.
 * The result is an Icons-font pictogram chosen from how the line begins, followed by the text with
 * single-digit numbering and line feeds removed, quoted runs in bold and keywords coloured. The
 * first data table pins each rule with a traced input and output, and the second pairs each verb
 * phrase with its glyph. The last test checks that the Icons resource holds a drawn glyph for
 * every letter those tables use.
 */
#include "TolviGuiTest.h"

#include "ContestDisplay.h"

#include <QFontDatabase>
#include <QPainterPath>
#include <QRawFont>

namespace {

// The prefix formatStepText is expected to put first: the glyph letter in a span of the Icons
// family, then a non-breaking space.
QString icon(char glyph)
{
    return QStringLiteral("<span style=\"font-family: Icons\">%1</span>&nbsp;").arg(QLatin1Char(glyph));
}

QString red(const QString &word)
{
    return QStringLiteral("<span style=\"color:red\">%1</span>").arg(word);
}

} // namespace

class TestContestDisplay : public QObject
{
    Q_OBJECT

private slots:
    void formatStepText_data();
    void formatStepText();
    void everyVerbHasItsPictogram_data();
    void everyVerbHasItsPictogram();
    void iconsFontDrawsTheGlyphs();
};

void TestContestDisplay::formatStepText_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");

    // Traced: "(2) " is removed, so the line starts with Cliquez and gets B. The quoted word is
    // bolded with its quotes inside the b tag, and IMPORTANT turns red.
    QTest::newRow("worked example") << "(2) Cliquez sur \"Valider\", IMPORTANT"
                                    << icon('B') + "Cliquez sur <b>\"Valider\"</b>, " + red("IMPORTANT");
    QTest::newRow("empty line: the default pictogram alone") << "" << icon('Y');
    QTest::newRow("numbering stripped before the verb test") << "(3) Cochez la case" << icon('V') + "Cochez la case";
    // Only one digit in parentheses counts as numbering: "(10)" stays, and the line, no longer
    // starting with a verb, gets the default Y.
    QTest::newRow("two digits are no numbering") << "(10) Cochez" << icon('Y') + "(10) Cochez";
    // Numbering inside the line goes with one of its spaces: "a (1) b" gives "a b".
    QTest::newRow("numbering inside the line") << "a (1) b" << icon('Y') + "a b";
    // Removing "(1) " leaves "(2) Cochez", which is numbering again and goes too. The verb test
    // then sees Cochez and gives V.
    QTest::newRow("removal uncovers later numbering") << "((1) 2) Cochez" << icon('V') + "Cochez";
    QTest::newRow("line feeds removed") << "Coch\nez\n" << icon('V') + "Cochez";
    // The verb must open the line: a leading space or quote gives the default pictogram.
    QTest::newRow("space before the verb") << " Cliquez" << icon('Y') + " Cliquez";
    QTest::newRow("quote before the verb") << "\"Cliquez\" ici" << icon('Y') + "<b>\"Cliquez\"</b> ici";
    QTest::newRow("verbs ignore case") << "cliquez ici" << icon('B') + "cliquez ici";
    // Quotes pair from the left, and an odd last quote stays plain.
    QTest::newRow("three quotes: the last stays") << "a \"b\" c \"d" << icon('Y') + "a <b>\"b\"</b> c \"d";
    QTest::newRow("two pairs") << "\"a\" et \"b\"" << icon('Y') + "<b>\"a\"</b> et <b>\"b\"</b>";
    QTest::newRow("other quotation marks are text") << "« a » “b”" << icon('Y') + "« a » “b”";
    // Keywords match whatever their case, but the output takes the keyword's spelling from the
    // table, here Triple-Cliquez in bold magenta.
    QTest::newRow("keyword spelled as the table") << "Triple-cliquez dans la case"
                                                   << icon('T')
                                                          + "<span style=\"color:#FF00CC;font-weight:bold\">"
                                                            "Triple-Cliquez</span> dans la case";
    QTest::newRow("OU between spaces") << "oui ou non" << icon('Y') + "oui <b>OU</b> non";
    // The first "ou" lacks a space before it and the final "Ou" lacks one after it, so neither
    // becomes OU.
    QTest::newRow("OU needs its spaces") << "ou bien Ou" << icon('Y') + "ou bien Ou";
    // Keywords match inside words: importante gives a red IMPORTANT followed by a plain e.
    QTest::newRow("keywords inside words") << "Faites attention à cette information importante"
                                           << icon('Y') + "Faites " + red("ATTENTION") + " à cette information "
                                                  + red("IMPORTANT") + "e";
    QTest::newRow("lower-case warning") << "notes" << icon('Y') + red("NOTES");
    QTest::newRow("réponses bold whole") << "Vos réponses" << icon('Y') + "Vos <b>réponses</b>";
    QTest::newRow("réponse spelled as the table") << "Réponse libre" << icon('Y') + "<b>réponse</b> libre";
    QTest::newRow("upper-case accented keyword") << "RÉPONSES" << icon('Y') + "<b>réponses</b>";
    // At each place the longest key that fits wins, so "questions subsidiaires" is taken whole
    // rather than "questions".
    QTest::newRow("longest key at each place") << "questions subsidiaires et question personnelle"
                                               << icon('Y') + "<b>questions subsidiaires</b> et "
                                                              "<b>question personnelle</b>";
    // Quotes and keywords are applied independently, so a keyword within quotes ends up in nested
    // b tags.
    QTest::newRow("keyword inside quotes") << "Tapez \"CGU\"" << icon('Y') + "Tapez <b>\"<b>CGU</b>\"</b>";
    // Verb tests look past the first word: a longer phrase starting with the same verb takes
    // precedence, giving E here against U for Répondez alone.
    QTest::newRow("longer verb wins: subsidiary question")
        << "Répondez à la Question Subsidiaire"
        << icon('E') + "Répondez à la <b>question subsidiaire</b>";
    QTest::newRow("shorter verb alone") << "Répondez vite" << icon('U') + "Répondez vite";
    QTest::newRow("longer verb wins: mail box") << "Vérifiez votre boîte email" << icon('Q') + "Vérifiez votre boîte email";
    QTest::newRow("longer verb wins: then click") << "Ensuite, cliquez" << icon('B') + "Ensuite, cliquez";
    QTest::newRow("checking alone") << "Vérifiez le formulaire" << icon('Y') + "Vérifiez le formulaire";
    QTest::newRow("escaped markup passes as it is")
        << "Cliquez &lt;b&gt; &amp; \"OK\"" << icon('B') + "Cliquez &lt;b&gt; &amp; <b>\"OK\"</b>";
}

void TestContestDisplay::formatStepText()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    ContestDisplay::formatStepText(line);
    QCOMPARE(line, expected);
}

void TestContestDisplay::everyVerbHasItsPictogram_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<QString>("glyph");

    const QList<QPair<const char *, const char *>> rows = {
        {"Fermez la publicité si elle s'affiche", "N"}, {"Acceptez (ou non) les offres du site", "V"},
        {"Triple-Cliquez dans la case", "T"},         {"Vérifiez votre boite email", "Q"},
        {"Connectez-vous à Facebook", "S"},           {"Recopiez le code visuel", "Y"},
        {"Laissez un commentaire", "P"},              {"Jouez au mini jeu", "D"},
        {"Votez", "O"},                               {"Sélectionnez", "Y"},
        {"Grattez", "B"},                             {"Complétez", "W"},
        {"Choisissez", "G"},                          {"REPONSE(S)", "D"},
        {"REPONSES", "D"},                            {"REPONSE", "D"},
        {"Adhérez", "V"},
    };
    for (const auto &row : rows)
        QTest::newRow(row.first) << QString::fromUtf8(row.first) << QString::fromLatin1(row.second);
}

// The pictogram only: what the rest of the line becomes is the table above's.
void TestContestDisplay::everyVerbHasItsPictogram()
{
    QFETCH(QString, verb);
    QFETCH(QString, glyph);
    QString line = verb + QStringLiteral(" x");
    ContestDisplay::formatStepText(line);
    QVERIFY2(line.startsWith(icon(glyph.at(0).toLatin1())), qPrintable(line));
}

void TestContestDisplay::iconsFontDrawsTheGlyphs()
{
    // The font registers under the family Icons, the name that the pictogram spans ask for.
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/resources/Icons.ttf"));
    QVERIFY(id >= 0);
    QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{"Icons"});

    // Loaded as a raw font at 32 pixels, so that the glyph outlines themselves can be measured.
    QRawFont font(QStringLiteral(":/fonts/resources/Icons.ttf"), 32);
    QVERIFY(font.isValid());
    QRectF previous;
    // The fourteen letters are every glyph that the two tables above expect.
    for (QChar letter : QStringLiteral("BDEGNOPQSTUVWY")) {
        QVERIFY2(font.supportsCharacter(letter), qPrintable(QString(letter)));
        const QVector<quint32> glyphs = font.glyphIndexesForString(QString(letter));
        const QRectF box = font.pathForGlyph(glyphs.value(0)).boundingRect();
        // Each letter draws a pictogram of its own.
        QVERIFY2(!box.isEmpty() && box != previous, qPrintable(QString(letter)));
        previous = box;
    }
    // Letters outside that set, such as A or a lower-case b, have no glyph.
    QVERIFY(!font.supportsCharacter(QLatin1Char('A')));
    QVERIFY(!font.supportsCharacter(QLatin1Char('b')));
}

TOLVI_TEST_GUI_MAIN(TestContestDisplay)
#include "tst_ContestDisplay.moc"
