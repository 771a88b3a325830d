#ifndef TOLVIENCODERJS_H
#define TOLVIENCODERJS_H

#include <QObject>

class QEvent;

// What the service's action editor, shown beside a contest in encoder mode,
// sees as the window object "TolviEncoderJS": reloadEncoder() asks the
// program to take the contest's edited data. The request leaves the page's
// call at once; the receiver must connect to sig_reloadEncoder through a
// queued connection, since taking the data waits for the service.
class TolviEncoderJS : public QObject
{
    Q_OBJECT

public:
    explicit TolviEncoderJS(QObject *parent = nullptr);

    Q_INVOKABLE void reloadEncoder();

signals:
    void sig_reloadEncoder();

protected:
    // Page script can call deleteLater(); only the owner deletes this.
    bool event(QEvent *event) override;
};

#endif // TOLVIENCODERJS_H
