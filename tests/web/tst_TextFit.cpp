/*
 * Tests TextFit::findClippedTexts with one data row per widget kind. Each row gives a builder that
 * places a widget showing a long sentence into a window, sized from that sentence's font metrics.
 * Every row is built twice: once with room to spare, where nothing may be reported, and once
 * squeezed. In the squeezed window each finding must name the row's class or a header view, and
 * the first finding must quote the sentence.
 */
#include "TolviGuiTest.h"

#include "TextFit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>

#include <functional>

namespace {

const QString Text = QStringLiteral("Désirez-vous compléter votre profil maintenant ?");

using Builder = std::function<void(QWidget &window, int width, int height)>;

} // namespace

// Registers the builder's std::function type with Qt's meta-type system so QTest can hold it in a
// data column.
Q_DECLARE_METATYPE(Builder)

// The check behind every screenshot: it names each kind of widget whose text
// does not fit, and nothing in a window where everything fits.
class TestTextFit : public QObject
{
    Q_OBJECT

private slots:
    void findsWhatIsCut_data();
    void findsWhatIsCut();
};

void TestTextFit::findsWhatIsCut_data()
{
    QTest::addColumn<Builder>("build");
    QTest::addColumn<QString>("kind");

    QTest::newRow("label") << Builder([](QWidget &window, int width, int height) {
        (new QLabel(Text, &window))->setGeometry(0, 0, width, height);
    }) << "QLabel";
    QTest::newRow("wrapped label") << Builder([](QWidget &window, int width, int height) {
        // Twice the text at the given width needs about two lines, which the tripled height leaves
        // room for only in the roomy case.
        auto *label = new QLabel(Text + Text, &window);
        label->setWordWrap(true);
        label->setGeometry(0, 0, width, height * 3);
    }) << "QLabel";
    // The added width covers the check indicator beside the text, so the text's own width decides
    // the fit.
    QTest::newRow("check box") << Builder([](QWidget &window, int width, int height) {
        (new QCheckBox(Text, &window))->setGeometry(0, 0, width + 30, height);
    }) << "QCheckBox";
    QTest::newRow("button") << Builder([](QWidget &window, int width, int height) {
        (new QPushButton(Text, &window))->setGeometry(0, 0, width + 10, height + 10);
    }) << "QPushButton";
    QTest::newRow("combo box") << Builder([](QWidget &window, int width, int height) {
        auto *combo = new QComboBox(&window);
        combo->addItem(Text);
        combo->setGeometry(0, 0, width + 20, height + 10);
    }) << "QComboBox";
    QTest::newRow("frameless text box") << Builder([](QWidget &window, int width, int height) {
        auto *box = new QTextEdit(&window);
        box->setFrameShape(QFrame::NoFrame);
        // The text, two blank lines and the text again make four lines, matching the fourfold
        // height; the squeezed height forces scrolling.
        box->setPlainText(Text + QStringLiteral("\n\n\n") + Text);
        box->setGeometry(0, 0, width + 20, height * 4);
    }) << "QTextEdit";
    QTest::newRow("table cell and header") << Builder([](QWidget &window, int width, int height) {
        auto *model = new QStandardItemModel(1, 1, &window);
        model->setItem(0, 0, new QStandardItem(Text));
        model->setHorizontalHeaderItem(0, new QStandardItem(Text));
        auto *table = new QTableView(&window);
        table->setModel(model);
        // Lowering the minimum section size lets setColumnWidth narrow the column below the
        // header's default minimum.
        table->horizontalHeader()->setMinimumSectionSize(10);
        table->setGeometry(0, 0, width * 2, height * 6);
        table->setColumnWidth(0, width);
    }) << "QTableView";
}

// Built at the text's size, nothing is cut; one pixel narrower (or lower,
// for the texts that wrap or scroll), the widget is named.
void TestTextFit::findsWhatIsCut()
{
    QFETCH(Builder, build);
    QFETCH(QString, kind);

    // The widgets use the application font, so these sizes are measured against the text they
    // display.
    const QFontMetrics metrics(QApplication::font());
    const int width = metrics.horizontalAdvance(Text);
    const int height = metrics.height();

    QWidget roomy;
    roomy.resize(1600, 800);
    // Forty pixels of extra width and twenty of height leave the text uncut.
    build(roomy, width + 40, height + 20);
    roomy.show();
    QVERIFY(QTest::qWaitForWindowExposed(&roomy));
    QCOMPARE(TextFit::findClippedTexts(&roomy), QStringList());

    QWidget tight;
    tight.resize(1600, 800);
    // Twenty pixels narrower and four lower than the text, so no widget can show it whole.
    build(tight, width - 20, height - 4);
    tight.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tight));
    const QStringList found = TextFit::findClippedTexts(&tight);
    QVERIFY2(!found.isEmpty(), qPrintable(kind));
    for (const QString &finding : found)
        QVERIFY2(finding.startsWith(kind) || finding.startsWith(QStringLiteral("QHeaderView")), qPrintable(finding));
    QVERIFY(found.first().contains(QStringLiteral("Désirez-vous")));
}

TOLVI_TEST_GUI_MAIN(TestTextFit)
#include "tst_TextFit.moc"
