#ifndef GOTOMENUACTION_H
#define GOTOMENUACTION_H

#include "FrameType.h"

#include <QAction>

// A menu entry that stands for one page of the main window and says which
// when it is chosen.
class GotoMenuAction : public QAction
{
    Q_OBJECT

public:
    GotoMenuAction(const QString &text, FrameType frame, QObject *parent);

    FrameType getFrame() const { return m_frame; }

signals:
    void triggered(FrameType frame);

public slots:
    void slot_redirect();

private:
    FrameType m_frame;
};

#endif // GOTOMENUACTION_H
