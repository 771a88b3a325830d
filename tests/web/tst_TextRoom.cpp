/*
 * Checks how TextRoom makes room for widget texts that their geometry cannot show. fitForm is
 * expected to grow each widget that lacks height and push the widgets below it down by the same
 * amount. It must also grow a fixed-size form by the total, while leaving widgets that already
 * fit, or that stand beside a grown one, where they are. getMissingRoom reports what a widget
 * lacks, and growInPlace resizes one widget to its size hint inside given bounds. Each test lays
 * widgets out by absolute geometry, measures the expected growth from Qt's own size hints, and
 * then compares geometries after the call.
 */
#include "TolviGuiTest.h"

#include "TextRoom.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace {

// Wrapped at 120 pixels this text needs more than 10 pixels of height, which the taller-text test
// checks with QVERIFY rather than assumes.
const QString LongText = QStringLiteral("Nous ne pouvons pas remplir de formulaire à votre place.");

template<typename T>
T *place(QWidget *form, const QRect &geometry, const QString &text = QString())
{
    // The widget is a child of form, which owns and deletes it. A null text skips setText, so the
    // icon label stays empty, whereas an empty non-null string would still be set.
    auto *widget = new T(form);
    widget->setGeometry(geometry);
    if (!text.isNull())
        widget->setText(text);
    return widget;
}

} // namespace

class TestTextRoom : public QObject
{
    Q_OBJECT

private slots:
    void fittingFormKeepsItsPlaces();
    void tallerTextPushesTheRowsBelow();
    void growsWhereItStands_data();
    void growsWhereItStands();
};

void TestTextRoom::fittingFormKeepsItsPlaces()
{
    QWidget form;
    form.setFixedSize(400, 120);
    // Every widget here already has room for its text, so fitForm must change nothing, not even
    // the form's size.
    auto *label = place<QLabel>(&form, {10, 10, 380, 40}, QStringLiteral("Oui"));
    auto *button = place<QPushButton>(&form, {10, 60, 120, 50}, QStringLiteral("Non"));

    TextRoom::fitForm(&form);
    QCOMPARE(label->geometry(), QRect(10, 10, 380, 40));
    QCOMPARE(button->geometry(), QRect(10, 60, 120, 50));
    QCOMPARE(form.size(), QSize(400, 120));
    QCOMPARE(TextRoom::getMissingRoom(label), QSize(0, 0));
}

// A wrapped text and a button too low for their texts grow; what lies below
// each moves down by as much, what stands beside stays, and the form (of a
// fixed size) grows with them.
void TestTextRoom::tallerTextPushesTheRowsBelow()
{
    QWidget form;
    form.setFixedSize(300, 150);
    // The icon spans y 12 to 42 and starts above the text's bottom (10 + 10 = 20), so it counts as
    // beside the text and must not move.
    auto *icon = place<QLabel>(&form, {5, 12, 30, 30});
    auto *text = place<QLabel>(&form, {40, 10, 120, 10}, LongText);
    text->setWordWrap(true);
    auto *box = place<QCheckBox>(&form, {40, 30, 250, 30}, QStringLiteral("Oui"));
    // Four pixels cannot hold a button's text, so getMissingRoom reports a positive height for
    // this button.
    auto *button = place<QPushButton>(&form, {40, 60, 250, 4}, QStringLiteral("Oui"));
    auto *below = place<QLabel>(&form, {40, 100, 100, 30}, QStringLiteral("fin"));

    // Growth is taken from the label's own heightForWidth at its width of 120, so the expectations
    // hold whatever font the platform uses.
    const int textGrowth = text->heightForWidth(120) - 10;
    const int buttonGrowth = TextRoom::getMissingRoom(button).height();
    QVERIFY(textGrowth > 0);
    QVERIFY(buttonGrowth > 0);

    TextRoom::fitForm(&form);
    QCOMPARE(text->geometry(), QRect(40, 10, 120, 10 + textGrowth));
    QCOMPARE(icon->geometry(), QRect(5, 12, 30, 30));
    // The checkbox at y 30 lies below the text's old bottom of 20, so it moves by textGrowth only;
    // the button also moves by textGrowth but grows by buttonGrowth.
    QCOMPARE(box->geometry(), QRect(40, 30 + textGrowth, 250, 30));
    QCOMPARE(button->geometry(), QRect(40, 60 + textGrowth, 250, 4 + buttonGrowth));
    // At y 100 this label is below the button's old bottom of 64, so it moves by both growths
    // added together.
    QCOMPARE(below->geometry(), QRect(40, 100 + textGrowth + buttonGrowth, 100, 30));
    QCOMPARE(form.size(), QSize(300, 150 + textGrowth + buttonGrowth));
    // setFixedSize set the minimum and maximum equal; this checks the form stays fixed at its new
    // size rather than only being resized.
    QCOMPARE(form.minimumSize(), form.maximumSize());
    // After fitting, no child lacks room, including the checkbox whose 30 pixels were already
    // enough.
    for (QWidget *widget : form.findChildren<QWidget *>())
        QCOMPARE(TextRoom::getMissingRoom(widget), QSize(0, 0));
}

void TestTextRoom::growsWhereItStands_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");

    // -1: wherever the text's width puts it.
    QTest::newRow("to the right") << int(Qt::AlignLeft) << QRect(0, 0, 1000, 1000) << 300 << -1;
    // The label spans x 300 to 339 (300 + 40 - 1); aligned right, it keeps 339 as its right edge
    // and grows to the left.
    QTest::newRow("right-aligned: to the left") << int(Qt::AlignRight) << QRect(0, 0, 1000, 1000) << -1 << 339;
    QTest::newRow("kept inside") << int(Qt::AlignLeft) << QRect(0, 0, 400, 1000) << -1 << 399;
}

// In a window made of one picture nothing else moves; a text aligned right
// keeps its right edge, and nothing leaves the bounds.
void TestTextRoom::growsWhereItStands()
{
    QFETCH(int, alignment);
    QFETCH(QRect, bounds);
    QFETCH(int, left);
    QFETCH(int, right);

    QWidget window;
    window.resize(1000, 1000);
    auto *label = place<QLabel>(&window, {300, 100, 40, 5}, QStringLiteral("Mémoriser mot de passe"));
    label->setAlignment(Qt::Alignment(alignment));
    // The neighbour starts just below the label's original bottom (100 + 5 - 1 = 104), where
    // fitForm would push it down; growInPlace must leave it.
    auto *neighbour = place<QLabel>(&window, {300, 106, 40, 20});
    // The expected size is read before growing, from the label's own size hint.
    const QSize needed = label->sizeHint();

    TextRoom::growInPlace(label, bounds);
    QCOMPARE(label->size(), needed);
    QCOMPARE(label->geometry().top(), 100);
    if (left >= 0)
        QCOMPARE(label->geometry().left(), left);
    if (right >= 0)
        QCOMPARE(label->geometry().right(), right);
    // Every edge of the grown label must lie within bounds; in the narrow row that means ending on
    // column 399.
    QVERIFY(bounds.contains(label->geometry()));
    QCOMPARE(neighbour->geometry(), QRect(300, 106, 40, 20));
}

TOLVI_TEST_GUI_MAIN(TestTextRoom)
#include "tst_TextRoom.moc"
