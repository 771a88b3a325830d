/*
 * Paints each cell of the contest list from the ContestModel behind its index. A cell with no
 * contest behind it gets the plain painting. The action cell gets icons. Every other cell gets a
 * tint and then the plain painting. Painting and actionAt place the icons with the same static
 * position helpers, and painting stores the hovered icon on the model. The pictures are loaded
 * once per delegate.
 */
#include "ContestDelegate.h"

#include "Globals.h"

#include <QPainter>

namespace {

constexpr QRgb KeyMissingTint = qRgb(255, 246, 159);
constexpr QRgb HoverTint = qRgb(255, 187, 225);

} // namespace

ContestDelegate::ContestDelegate(QObject *parent, bool newContestsMode)
    : QItemDelegate(parent)
    , m_newContestsMode(newContestsMode)
{
}

void ContestDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem cellOption(option);
    // The focus flag is cleared so that no focus frame is painted over a cell.
    cellOption.state &= ~QStyle::State_HasFocus;

    const auto *model = qobject_cast<const ContestModel *>(index.model());
    const DataContest *contest = model ? model->getContest(index.row()) : nullptr;
    // Null when the model is not a ContestModel or the row is out of range.
    if (!contest) {
        QItemDelegate::paint(painter, cellOption, index);
        return;
    }
    if (index.column() == ContestModel::ActionColumn) {
        paintActions(painter, cellOption.rect, *model, *contest,
                     cellOption.state.testFlag(QStyle::State_MouseOver));
        return;
    }
    // The missing-key tint wins over the hover tint, so a row under the pointer stays yellow if
    // its login is missing.
    if (ContestModel::isKeyMissing(*contest))
        painter->fillRect(cellOption.rect, QColor(KeyMissingTint));
    else if (index.row() == model->getHoverRow())
        painter->fillRect(cellOption.rect, QColor(HoverTint));
    QItemDelegate::paint(painter, cellOption, index);
}

void ContestDelegate::paintActions(QPainter *painter, const QRect &cell, const ContestModel &model,
                                   const DataContest &contest, bool pointerOver) const
{
    // With the pointer over this cell, the stored action is cleared first, so moving off an icon
    // inside the cell clears the hover state.
    if (pointerOver)
        model.setHoverAction(ContestModel::NoHoverAction);
    // Uses the pointer position last stored on the model, not this paint's option.
    const ContestModel::HoverAction hovered = actionAt(cell, model.getHoverPos(), contest);
    if (hovered != ContestModel::NoHoverAction)
        model.setHoverAction(hovered);

    if (!m_newContestsMode) {
        painter->drawPixmap(resetPosition(cell),
                            picture(hovered == ContestModel::HoverReset ? ResetHover : Reset));
        return;
    }
    // A bookmarked contest shows the filled star, or the minus star under the pointer. Any other
    // contest shows the empty star, or the plus star under the pointer.
    Picture star;
    if (isBookmarked(contest))
        star = hovered == ContestModel::HoverUnbookmark ? StarMinus : StarOn;
    else
        star = hovered == ContestModel::HoverBookmark ? StarPlus : StarOff;
    painter->drawPixmap(starPosition(cell), picture(star));
    painter->drawPixmap(deletePosition(cell),
                        picture(hovered == ContestModel::HoverIgnore ? DeleteHover : Delete));
}

ContestModel::HoverAction ContestDelegate::actionAt(const QRect &cell, const QPoint &position,
                                                    const DataContest &contest) const
{
    if (!m_newContestsMode)
        return iconSquare(resetPosition(cell)).contains(position) ? ContestModel::HoverReset
                                                                  : ContestModel::NoHoverAction;
    if (iconSquare(starPosition(cell)).contains(position))
        return isBookmarked(contest) ? ContestModel::HoverUnbookmark : ContestModel::HoverBookmark;
    if (iconSquare(deletePosition(cell)).contains(position))
        return ContestModel::HoverIgnore;
    return ContestModel::NoHoverAction;
}

// The two icons of a new contest share the cell's width evenly.
QPoint ContestDelegate::starPosition(const QRect &cell)
{
    // With a cell 120 wide, gap = (120 - 48) / 3 = 24. The star goes at left + 24, the delete icon
    // at left + 72, and 24 is left on the right.
    const int gap = (cell.width() - 2 * IconSize) / 3;
    return QPoint(cell.left() + gap, cell.top());
}

QPoint ContestDelegate::deletePosition(const QRect &cell)
{
    const int gap = (cell.width() - 2 * IconSize) / 3;
    return QPoint(cell.left() + 2 * gap + IconSize, cell.top());
}

QPoint ContestDelegate::resetPosition(const QRect &cell)
{
    // Centred: a cell 100 wide puts the icon at left + 50 - 12 = left + 38.
    return QPoint(cell.left() + cell.width() / 2 - IconSize / 2, cell.top());
}

QRect ContestDelegate::iconSquare(const QPoint &position)
{
    return QRect(position, QSize(IconSize, IconSize));
}

bool ContestDelegate::isBookmarked(const DataContest &contest)
{
    const auto &statuses = Globals::instance()->getAccount()->getProfile()->getContestsStatus();
    const auto status = statuses.constFind(contest.getID());
    // Bookmarked means the profile holds a status for the contest and that status is not New.
    return status != statuses.constEnd() && status->getStatus() != DataContestStatus::New;
}

const QPixmap &ContestDelegate::picture(Picture which) const
{
    if (m_pictures.isEmpty()) {
        // The order of the paths must follow the Picture enum, since the enum value is the index.
        static const char *const paths[PictureCount] = {
            ":/img/resources/star_off_24.png", ":/img/resources/star_on_24.png",
            ":/img/resources/star_plus_24.png", ":/img/resources/star_minus_24.png",
            ":/img/resources/del.png", ":/img/resources/del-h.png",
            ":/img/resources/reset.png", ":/img/resources/reset-h.png",
        };
        for (const char *path : paths)
            m_pictures.append(QPixmap(QString::fromLatin1(path)));
    }
    return m_pictures.at(which);
}
