#include "PaintJudgement.h"

#include <QImage>
#include <QRect>

#include <vector>

namespace {

// Where nothing tells what lies behind it, an element paints a pixel it
// covers at least half.
constexpr int kDrawnAlpha = 128;
// How far, on a channel of 255, the page's pixel may stand from the one the
// element paints over what lies behind it (antialiasing, rounding).
constexpr int kSameColour = 8;
// How far a colour must stand from what lies behind it for a member to tell
// it: a text in the page's background colour, or one shade off it, says
// nothing.
constexpr int kToldColour = 12;
// Fewer distinct pixels than this are no drawing (a stray dot of a border's
// antialiasing).
constexpr int kFewestPixels = 4;
// One distinct pixel of the element in this many must show for it to show:
// a field partly under a badge or a caption still does.
constexpr int kShownShare = 4;
// What a veil over the element must let through of it; the share of it a
// page may show at most (rounding, a lighter veil over a dark field).
constexpr double kVeilShare = 0.5;
constexpr double kWholeShare = 1.1;

int channel(QRgb colour, int shift)
{
    return int((colour >> shift) & 0xff);
}

int distance(QRgb a, QRgb b)
{
    int far = 0;
    for (const int shift : {16, 8, 0})
        far = qMax(far, qAbs(channel(a, shift) - channel(b, shift)));
    return far;
}

// Whether the page's opaque pixel is the element's premultiplied one laid
// over something: what is left once the element's part is taken away must
// be what a covering of 255 - alpha lets through.
bool isOver(QRgb page, QRgb own)
{
    const int room = 255 - qAlpha(own);
    for (const int shift : {16, 8, 0}) {
        const int left = channel(page, shift) - channel(own, shift);
        if (left < -kSameColour || left > room + kSameColour)
            return false;
    }
    return true;
}

// Counts colours, keeping the first few it meets: what lies behind a field
// is one colour, or a few.
class Tally
{
public:
    void add(QRgb colour)
    {
        // What lies behind comes in runs of one colour.
        if (m_last >= 0 && m_colours[m_last] == colour) {
            ++m_counts[m_last];
            return;
        }
        for (int index = 0; index < m_size; ++index) {
            if (m_colours[index] == colour) {
                ++m_counts[index];
                m_last = index;
                return;
            }
        }
        if (m_size == kSize)
            return;
        m_colours[m_size] = colour;
        m_last = m_size;
        m_counts[m_size++] = 1;
    }

    bool most(QRgb &colour) const
    {
        int best = -1;
        for (int index = 0; index < m_size; ++index) {
            if (best < 0 || m_counts[index] > m_counts[best])
                best = index;
        }
        if (best >= 0)
            colour = m_colours[best];
        return best >= 0;
    }

private:
    static constexpr int kSize = 16;
    QRgb m_colours[kSize] = {};
    int m_counts[kSize] = {};
    int m_size = 0;
    int m_last = -1;
};

void tallySpan(const QRgb *page, const QRgb *own, int from, int to, Tally &tally)
{
    for (int x = from; x < to; ++x) {
        if (!qAlpha(own[x]))
            tally.add(page[x] | 0xff000000u);
    }
}

// The colour the page shows most where the element paints nothing around
// the rectangle (inside it when there is no such place); false when it
// paints everywhere.
bool behind(const QImage &page, const QImage &own, const QRect &inner, QRgb &colour)
{
    Tally around;
    for (int y = 0; y < page.height(); ++y) {
        const auto *pageLine = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        const auto *ownLine = reinterpret_cast<const QRgb *>(own.constScanLine(y));
        const bool crossing = y >= inner.top() && y <= inner.bottom();
        tallySpan(pageLine, ownLine, 0, crossing ? inner.left() : page.width(), around);
        if (crossing)
            tallySpan(pageLine, ownLine, inner.right() + 1, page.width(), around);
    }
    if (around.most(colour))
        return true;
    Tally within;
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        tallySpan(reinterpret_cast<const QRgb *>(page.constScanLine(y)),
                  reinterpret_cast<const QRgb *>(own.constScanLine(y)), inner.left(), inner.right() + 1, within);
    }
    return within.most(colour);
}

// The colour of the element's premultiplied pixel laid over another.
QRgb over(QRgb own, QRgb back)
{
    const int through = 255 - qAlpha(own);
    if (!through)
        return own;
    int mixed[3];
    int index = 0;
    for (const int shift : {16, 8, 0})
        mixed[index++] = qMin(255, channel(own, shift) + (channel(back, shift) * through + 127) / 255);
    return qRgb(mixed[0], mixed[1], mixed[2]);
}

enum class Mark { Unknown, None, Hidden, Shown };

// Whether the element's pixel is a mark a member could tell from what lies
// behind it, and whether the page's pixel shows it.
Mark markOf(QRgb drawn, QRgb seen, QRgb back, bool known)
{
    const QRgb looks = over(drawn, back);
    if (known ? distance(looks, back) <= kToldColour : qAlpha(drawn) < kDrawnAlpha)
        return Mark::None;
    if (seen == looks || (known ? distance(seen, looks) <= kSameColour : isOver(seen, drawn)))
        return Mark::Shown;
    return Mark::Hidden;
}

// How the page shows the element's colours: each channel the same share of
// them plus a colour of its own, as through a veil, and how far from that.
class Likeness
{
public:
    void add(QRgb element, QRgb page)
    {
        ++m_count;
        int index = 0;
        for (const int shift : {16, 8, 0}) {
            const qint64 x = channel(element, shift);
            const qint64 y = channel(page, shift);
            m_x[index] += x;
            m_y[index] += y;
            m_xx += x * x;
            m_xy += x * y;
            m_yy += y * y;
            ++index;
        }
    }

    // A veil lets more than half of the element through and changes
    // nothing else of it; an element of one colour tells nothing.
    bool isVeiled() const
    {
        if (m_count < kFewestPixels)
            return false;
        const double n = m_count;
        double spreadX = double(m_xx);
        double together = double(m_xy);
        double spreadY = double(m_yy);
        for (int index = 0; index < 3; ++index) {
            spreadX -= double(m_x[index]) * double(m_x[index]) / n;
            together -= double(m_x[index]) * double(m_y[index]) / n;
            spreadY -= double(m_y[index]) * double(m_y[index]) / n;
        }
        if (spreadX < 3 * n * kToldColour * kToldColour)
            return false;
        const double share = together / spreadX;
        const double left = (spreadY - share * together) / (3 * n);
        return share >= kVeilShare && share <= kWholeShare && left <= kSameColour * kSameColour;
    }

private:
    int m_count = 0;
    qint64 m_x[3] = {0, 0, 0};
    qint64 m_y[3] = {0, 0, 0};
    qint64 m_xx = 0;
    qint64 m_xy = 0;
    qint64 m_yy = 0;
};

// Pixels, and the rows and columns they lie on.
struct Spread {
    explicit Spread(const QRect &inner)
        : rows(size_t(inner.height()), 0), columns(size_t(inner.width()), 0), origin(inner.topLeft())
    {
    }

    void add(int x, int y)
    {
        ++pixels;
        unsigned char &row = rows[size_t(y - origin.y())];
        unsigned char &column = columns[size_t(x - origin.x())];
        rowCount += !row;
        row = 1;
        columnCount += !column;
        column = 1;
    }

    // A quarter of the other's pixels, on half of its rows and columns.
    bool covers(const Spread &all) const
    {
        return pixels * kShownShare >= all.pixels && rowCount * 2 >= all.rowCount
               && columnCount * 2 >= all.columnCount;
    }

    // Bytes rather than bits: a field's every pixel passes here.
    std::vector<unsigned char> rows;
    std::vector<unsigned char> columns;
    QPoint origin;
    int pixels = 0;
    int rowCount = 0;
    int columnCount = 0;
};

} // namespace

// The element shows where enough of what it paints apart from what lies
// behind it is in the page, across enough of its rows and columns: a sliver
// of a border left above a block laid over the rest is no field to a
// member, a field under a badge or a caption over part of it still is. Or
// it shows through a veil less than half opaque, which keeps its look,
// only paler or darker.
PaintJudgement::Verdict PaintJudgement::judge(const QImage &page, const QImage &own, const QRect &inner)
{
    QRgb back = qRgb(255, 255, 255);
    const bool known = behind(page, own, inner, back);
    Spread marks(inner);
    Spread shown(inner);
    // A field paints in runs of one colour (its border, its inside): the
    // last pixel's answer serves the next of the same two colours.
    QRgb lastDrawn = 0;
    QRgb lastSeen = 0;
    Mark last = Mark::Unknown;
    // Most of a field is its plain inside, of the colour behind it: what
    // paints nothing or that colour is passed over in a loop of its own.
    const QRgb plain = known ? back : 0;
    const int end = inner.right() + 1;
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        const auto *pageLine = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        const auto *ownLine = reinterpret_cast<const QRgb *>(own.constScanLine(y));
        for (int x = inner.left(); x < end; ++x) {
            while (x < end && (ownLine[x] == plain || !qAlpha(ownLine[x])))
                ++x;
            if (x == end)
                break;
            const QRgb drawn = ownLine[x];
            const QRgb seen = pageLine[x];
            if (drawn != lastDrawn || seen != lastSeen || last == Mark::Unknown) {
                last = markOf(drawn, seen, back, known);
                lastDrawn = drawn;
                lastSeen = seen;
            }
            if (last == Mark::None)
                continue;
            marks.add(x, y);
            if (last == Mark::Shown)
                shown.add(x, y);
        }
    }
    if (marks.pixels < kFewestPixels)
        return Nothing;
    if (shown.pixels >= kFewestPixels && shown.covers(marks))
        return Shows;
    return isVeiled(page, own, inner, back) ? Shows : Covered;
}

// Whether the page shows the element as through a veil: its look, paler or
// darker, everywhere it paints.
bool PaintJudgement::isVeiled(const QImage &page, const QImage &own, const QRect &inner, QRgb back)
{
    Likeness likeness;
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        const auto *pageLine = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        const auto *ownLine = reinterpret_cast<const QRgb *>(own.constScanLine(y));
        for (int x = inner.left(); x <= inner.right(); ++x) {
            if (qAlpha(ownLine[x]))
                likeness.add(over(ownLine[x], back), pageLine[x]);
        }
    }
    return likeness.isVeiled();
}
