/*
 * Checks CountryFlags icons against images drawn here from the flag resources. One code gives its
 * flag alone, no code gives the globe, and two to four codes give a 60×30 mosaic of 16×12 flags,
 * where unknown or empty codes leave their place empty. Each list is asked for twice, the second
 * time from the cache. A last test fills the cache to see the least recently used list built anew.
 */
#include "TolviGuiTest.h"

#include "CountryFlags.h"

#include <QIcon>
#include <QImage>
#include <QPainter>

namespace {

QImage flag(const QString &code)
{
    // Scaled to 16×12 and converted to the same format as image(), so QCOMPARE compares pixels
    // stored alike.
    return QImage(QStringLiteral(":/img/resources/index_flag_%1.png").arg(code))
        .scaled(16, 12, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage image(const QIcon &icon)
{
    const QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty())
        return QImage();
    // An icon with no sizes gives a null image, which matches the QImage() rows.
    return icon.pixmap(sizes.first()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The mosaic expected: the given flags at their places, transparent elsewhere.
QImage mosaic(const QStringList &placed)
{
    // Two columns and two rows: the third flag at (0, 16) covers rows 16 to 27 of the 30.
    static const QPoint places[] = {QPoint(0, 2), QPoint(19, 2), QPoint(0, 16), QPoint(19, 16)};
    QImage expected(60, 30, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    QPainter painter(&expected);
    for (int i = 0; i < placed.size(); ++i) {
        if (!placed.at(i).isEmpty())
            painter.drawImage(places[i], flag(placed.at(i)));
    }
    return expected;
}

} // namespace

class TestCountryFlags : public QObject
{
    Q_OBJECT

private slots:
    void icons_data();
    void icons();
    void evictsTheLeastRecentlyUsed();
};

void TestCountryFlags::icons_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QImage>("expected");

    QTest::newRow("one country") << QStringList{"fr"} << flag("fr");
    QTest::newRow("no country: the globe") << QStringList() << flag("earth");
    QTest::newRow("one empty code: nothing") << QStringList{""} << QImage();
    QTest::newRow("unknown code alone: nothing") << QStringList{"de"} << QImage();
    QTest::newRow("two") << QStringList{"fr", "be"} << mosaic({"fr", "be"});
    QTest::newRow("three") << QStringList{"ca", "ch", "lu"} << mosaic({"ca", "ch", "lu"});
    QTest::newRow("four") << QStringList{"be", "fr", "ch", "lu"} << mosaic({"be", "fr", "ch", "lu"});
    QTest::newRow("five: the first two") << QStringList{"be", "fr", "ch", "lu", "ca"} << mosaic({"be", "fr"});
    QTest::newRow("unknown code leaves its place") << QStringList{"fr", "xx"} << mosaic({"fr", ""});
    QTest::newRow("empty code leaves its place") << QStringList{"", "lu"} << mosaic({"", "lu"});
}

void TestCountryFlags::icons()
{
    QFETCH(QStringList, codes);
    QFETCH(QImage, expected);

    CountryFlags flags;
    const QIcon icon = flags.getIcon(codes);
    QCOMPARE(image(icon), expected);
    // The same list must give the same image a second time.
    QCOMPARE(image(flags.getIcon(codes)), expected); // from the cache now
}

void TestCountryFlags::evictsTheLeastRecentlyUsed()
{
    CountryFlags flags;
    const qint64 first = flags.getIcon({"fr", "be"}).cacheKey();
    const qint64 second = flags.getIcon({"be", "fr"}).cacheKey();
    // An equal cacheKey shows the cached icon came back; {"be", "fr"} has its own entry, so order
    // counts.
    QCOMPARE(flags.getIcon({"fr", "be"}).cacheKey(), first);

    // 99 more lists fill the cache; the first list was used last, the
    // second is the least recently used and goes at the 101st.
    flags.getIcon({"fr", "be"});
    for (int i = 0; i < CountryFlags::MaxCachedIcons - 1; ++i)
        flags.getIcon({"fr", QString::number(i)});
    QCOMPARE(flags.getIcon({"fr", "be"}).cacheKey(), first);
    const QIcon rebuilt = flags.getIcon({"be", "fr"});
    // A new cacheKey shows the icon was built again, and the next line checks its pixels are
    // unchanged.
    QVERIFY(rebuilt.cacheKey() != second);
    QCOMPARE(image(rebuilt), mosaic({"be", "fr"}));
}

TOLVI_TEST_GUI_MAIN(TestCountryFlags)
#include "tst_CountryFlags.moc"
