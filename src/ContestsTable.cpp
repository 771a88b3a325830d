/*
 * Turns pointer activity on a table view into row and column signals. A move over a cell reports
 * it for highlighting, and shows the prizes pop-up only on the prizes column. Leaving the table
 * hides the pop-up and clears the highlight. A release records its point before the base class
 * emits clicked, which is passed on as cellClicked.
 */
#include "ContestsTable.h"

#include "ContestModel.h"

#include <QEvent>
#include <QMouseEvent>

ContestsTable::ContestsTable(QWidget *parent)
    : QTableView(parent)
{
    connect(this, &QAbstractItemView::clicked, this, &ContestsTable::emitItemClicked);
}

void ContestsTable::emitItemClicked(const QModelIndex &index)
{
    emit cellClicked(index.row(), index.column());
}

bool ContestsTable::event(QEvent *event)
{
    // The base class handles the event first, and its result is returned unchanged.
    const bool handled = QTableView::event(event);
    if (event->type() == QEvent::Leave) {
        emit sig_hideContestInfo();
        // Row and column -1 tell the model that no cell is hovered.
        emit sig_highLighting(QPoint(0, 0), -1, -1);
    } else if (event->type() == QEvent::Enter) {
        setFocus(Qt::OtherFocusReason);
    }
    return handled;
}

void ContestsTable::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint position = event->localPos().toPoint();
    const QModelIndex index = indexAt(position);
    // Outside any cell nothing is emitted, so the pop-up stays as it was.
    if (index.isValid()) {
        emit sig_highLighting(position, index.row(), index.column());
        if (index.column() == ContestModel::PrizesColumn)
            emit sig_showContestInfo(position, index.row());
        else
            emit sig_hideContestInfo();
    }
    QTableView::mouseMoveEvent(event);
}

void ContestsTable::mouseReleaseEvent(QMouseEvent *event)
{
    // Kept before the base handling, which emits the click.
    m_clickPosition = event->localPos().toPoint();
    QTableView::mouseReleaseEvent(event);
}

QStyleOptionViewItem ContestsTable::viewOptions() const
{
    QStyleOptionViewItem options = QTableView::viewOptions();
    // Gives each cell's icon 60×50 pixels.
    options.decorationSize = QSize(60, 50);
    return options;
}
