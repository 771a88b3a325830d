#ifndef CONTESTDELEGATE_H
#define CONTESTDELEGATE_H

#include "ContestModel.h"

#include <QItemDelegate>
#include <QPixmap>
#include <QRect>
#include <QVector>

class DataContest;

// Paints the action icons of the contest list's last column and tints the
// rows: yellow for a contest that needs a login the member has not stored,
// pink for the row under the pointer. The icons' places are computed in one
// place for painting and for clicks, so that a click always hits the icon it
// lands on, even before the cell was repainted.
class ContestDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    static constexpr int IconSize = 24;

    ContestDelegate(QObject *parent, bool newContestsMode);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    bool isNewContestsMode() const { return m_newContestsMode; }
    // The icon that a point of the action cell falls on.
    ContestModel::HoverAction actionAt(const QRect &cell, const QPoint &position,
                                       const DataContest &contest) const;
    // Where an icon is drawn in an action cell: the star and the delete icon
    // of the new contests, the reset icon of the others.
    static QPoint starPosition(const QRect &cell);
    static QPoint deletePosition(const QRect &cell);
    static QPoint resetPosition(const QRect &cell);

private:
    enum Picture {
        StarOff,
        StarOn,
        StarPlus,
        StarMinus,
        Delete,
        DeleteHover,
        Reset,
        ResetHover,
        PictureCount
    };

    void paintActions(QPainter *painter, const QRect &cell, const ContestModel &model,
                      const DataContest &contest, bool pointerOver) const;
    const QPixmap &picture(Picture which) const;
    static bool isBookmarked(const DataContest &contest);
    static QRect iconSquare(const QPoint &position);

    bool m_newContestsMode;
    // Loaded on first use, then kept with the delegate.
    mutable QVector<QPixmap> m_pictures;
};

#endif // CONTESTDELEGATE_H
