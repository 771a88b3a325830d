#ifndef CONTESTSTABLE_H
#define CONTESTSTABLE_H

#include <QPoint>
#include <QTableView>

// The table of one tab of the contest list: it reports the cell under the
// pointer, and clicks by row and column with the point they landed on.
class ContestsTable : public QTableView
{
    Q_OBJECT

public:
    explicit ContestsTable(QWidget *parent = nullptr);

    // Where the last click was released, in the viewport.
    const QPoint &getClickPosition() const { return m_clickPosition; }

signals:
    void sig_showContestInfo(QPoint position, int row);
    void sig_hideContestInfo();
    void sig_highLighting(QPoint position, int row, int col);
    void cellClicked(int row, int column);

protected:
    bool event(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    QStyleOptionViewItem viewOptions() const override;

protected slots:
    void emitItemClicked(const QModelIndex &index);

private:
    QPoint m_clickPosition;
};

#endif // CONTESTSTABLE_H
