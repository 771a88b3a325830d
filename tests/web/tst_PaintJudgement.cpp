#include "TolviTest.h"

#include "PaintJudgement.h"

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>

#include <functional>

// The judgement on small renderings, each threshold at its edge: how many
// pixels make a drawing, how far a colour must stand from what lies behind
// it to be told, how far the page may show it off its colour, how much of
// it (and across how many of its rows and columns) must show, and how much
// a veil must let through.
class TestPaintJudgement : public QObject
{
    Q_OBJECT

private slots:
    void verdicts_data();
    void verdicts();
};

namespace {

// 24 x 12 pixels, white around the rectangle asked about, three pixels
// into it on each side.
const QSize kSize(24, 12);
const QRect kInner(3, 3, 18, 6);

struct Drawing {
    // Where the element paints, and in what colour.
    QList<QPair<QPoint, QRgb>> pixels;
    // What the page shows at a pixel the element paints.
    std::function<QRgb(const QPoint &, QRgb)> shown;
};

QRgb grey(int level)
{
    return qRgb(level, level, level);
}

QList<QPair<QPoint, QRgb>> row(int count, QRgb colour, int y = 4)
{
    QList<QPair<QPoint, QRgb>> pixels;
    for (int x = 0; x < count; ++x)
        pixels.append({QPoint(kInner.left() + x, y), colour});
    return pixels;
}

// Two rows of eight, the second under the first.
QList<QPair<QPoint, QRgb>> block(QRgb colour)
{
    return row(8, colour, 4) + row(8, colour, 5);
}

// The page shows the element's pixel only where `where` says so; elsewhere
// what lies behind (white) covers it.
std::function<QRgb(const QPoint &, QRgb)> showsOnly(const std::function<bool(const QPoint &)> &where)
{
    return [where](const QPoint &at, QRgb colour) { return where(at) ? colour : qRgb(255, 255, 255); };
}

std::function<QRgb(const QPoint &, QRgb)> asItPaints()
{
    return [](const QPoint &, QRgb colour) { return colour; };
}

// Seen through a veil of that grey, letting that share of the element
// through.
std::function<QRgb(const QPoint &, QRgb)> veiled(int veil, double through)
{
    return [veil, through](const QPoint &, QRgb colour) {
        const auto mix = [&](int channel) { return int(channel * through + veil * (1 - through) + 0.5); };
        return qRgb(mix(qRed(colour)), mix(qGreen(colour)), mix(qBlue(colour)));
    };
}

// A gradient: a drawing whose colours vary, as a field's text and border do.
QList<QPair<QPoint, QRgb>> gradient()
{
    QList<QPair<QPoint, QRgb>> pixels;
    for (int x = 0; x < 16; ++x) {
        for (int y = 4; y < 6; ++y)
            pixels.append({QPoint(kInner.left() + x, y), grey(x * 12)});
    }
    return pixels;
}

} // namespace

Q_DECLARE_METATYPE(Drawing)

void TestPaintJudgement::verdicts_data()
{
    QTest::addColumn<Drawing>("drawing");
    QTest::addColumn<int>("verdict");

    const QRgb black = qRgb(0, 0, 0);
    QTest::newRow("three pixels: no drawing") << Drawing{row(3, black), asItPaints()} << int(PaintJudgement::Nothing);
    QTest::newRow("four pixels") << Drawing{row(4, black), asItPaints()} << int(PaintJudgement::Shows);
    QTest::newRow("12 off the white behind: not told") << Drawing{block(grey(243)), asItPaints()}
                                                       << int(PaintJudgement::Nothing);
    QTest::newRow("13 off it: told") << Drawing{block(grey(242)), asItPaints()} << int(PaintJudgement::Shows);
    QTest::newRow("shown 8 off its colour") << Drawing{block(black), [](const QPoint &, QRgb) { return grey(8); }}
                                            << int(PaintJudgement::Shows);
    QTest::newRow("shown 9 off it") << Drawing{block(black), [](const QPoint &, QRgb) { return grey(9); }}
                                    << int(PaintJudgement::Covered);
    // Sixteen pixels on two rows and eight columns.
    QTest::newRow("a quarter shown, on half the columns")
        << Drawing{block(black), showsOnly([](const QPoint &at) { return at.y() == 4 && at.x() % 2 == 1; })}
        << int(PaintJudgement::Shows);
    QTest::newRow("three shown")
        << Drawing{block(black),
                   showsOnly([](const QPoint &at) { return at.y() == 4 && at.x() % 2 == 1 && at.x() < 9; })}
        << int(PaintJudgement::Covered);
    QTest::newRow("four shown on three columns")
        << Drawing{block(black), showsOnly([](const QPoint &at) { return at.x() < 6 && (at.y() == 4 || at.x() == 3); })}
        << int(PaintJudgement::Covered);
    QTest::newRow("four shown on half the rows") << Drawing{row(8, black, 4) + row(8, black, 6),
                                                            showsOnly([](const QPoint &at) {
                                                                return at.y() == 4 && at.x() % 2 == 1;
                                                            })}
                                                 << int(PaintJudgement::Shows);
    QTest::newRow("through a veil letting more than half through") << Drawing{gradient(), veiled(255, 0.55)}
                                                                   << int(PaintJudgement::Shows);
    QTest::newRow("through one letting less than half") << Drawing{gradient(), veiled(255, 0.45)}
                                                        << int(PaintJudgement::Covered);
    QTest::newRow("one colour under a veil tells nothing") << Drawing{block(black), veiled(255, 0.9)}
                                                           << int(PaintJudgement::Covered);
}

void TestPaintJudgement::verdicts()
{
    QFETCH(Drawing, drawing);
    QFETCH(int, verdict);

    QImage page(kSize, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QImage own(kSize, QImage::Format_ARGB32_Premultiplied);
    own.fill(Qt::transparent);
    for (const auto &pixel : qAsConst(drawing.pixels)) {
        own.setPixel(pixel.first, pixel.second);
        page.setPixel(pixel.first, drawing.shown(pixel.first, pixel.second));
    }
    QCOMPARE(int(PaintJudgement::judge(page, own, kInner)), verdict);
}

TOLVI_TEST_MAIN(TestPaintJudgement)
#include "tst_PaintJudgement.moc"
