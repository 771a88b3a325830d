#ifndef TOLVIJS_H
#define TOLVIJS_H

#include "DataContestStatus.h"
#include "DataLoader.h"
#include "FrameType.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QEvent;
class QWebFrame;

// The window object "Tolvi" through which the service's pages talk to the
// program. It decides nothing: every request becomes one signal and its owner
// decides what follows. It keeps no state; every getter reads the program
// state at the moment of the call.
//
// Pages are not all the service's, so the object answers only while the frame
// it was given to shows a document of the service's origin: otherwise getters
// give empty, false or 0 and requests emit nothing. Page script may call any
// slot, deleteLater() included: the object ignores deferred deletion and goes
// with its owner.
class TolviJS : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool dummyInterface READ isDummyInterface)
    Q_PROPERTY(QString version READ getVersion)
    Q_PROPERTY(bool userConnexion READ isUserConnected)
    Q_PROPERTY(int userId READ getUserId)
    Q_PROPERTY(int userProfileId READ getUserProfileId)
    Q_PROPERTY(int userLevel READ getUserLevel)
    Q_PROPERTY(QString userName READ getUserName)
    Q_PROPERTY(QString userAuthkey READ getUserAuthkey)

public:
    explicit TolviJS(QObject *parent);

    // The frame whose document must be the service's for any answer.
    void setFrame(QWebFrame *frame);

    Q_INVOKABLE bool isDummyInterface() const;
    Q_INVOKABLE QString getVersion() const;
    Q_INVOKABLE bool isUserConnected() const;
    Q_INVOKABLE int getUserId() const;
    Q_INVOKABLE int getUserProfileId() const;
    Q_INVOKABLE int getUserLevel() const;
    Q_INVOKABLE QString getUserName() const;
    Q_INVOKABLE QString getUserAuthkey() const;

    Q_INVOKABLE void openContest(uint contestID);
    Q_INVOKABLE void setContestStatus(uint contestID, uint status);
    Q_INVOKABLE void openFrame(const QString &frameName);
    Q_INVOKABLE void goBack(const QString &referer);
    Q_INVOKABLE void openURL(const QString &url, const QString &referer);
    Q_INVOKABLE void openURLWithDeviceBrowser(const QString &url);
    Q_INVOKABLE void updateUserdata(const QString &set);
    Q_INVOKABLE void disconnect();
    Q_INVOKABLE void quit();
    Q_INVOKABLE void log(const QString &tagName, const QString &message);
    Q_INVOKABLE void reportFlashVersion(const QString &version);
    Q_INVOKABLE void processNotification(const QString &jsonData);

    bool event(QEvent *event) override;

signals:
    void sig_updateUserData(DataLoader::SetType set, bool force);
    void sig_openContest(uint contestID);
    void sig_setContestStatus(uint contestID, DataContestStatus::Type status);
    void sig_openFrame(FrameType type);
    void sig_goBack(const QString &referer);
    void sig_openURL(const QString &url, const QString &referer);
    void sig_openURLWithDeviceBrowser(const QString &url);
    void sig_disconnect();
    void sig_quit();
    void sig_userConnexion(bool success);
    // The page's text as UTF-8, which the service's JSON is read as.
    void sig_jsonNotification(const QByteArray &json);

private:
    bool isTrusted() const;

    QPointer<QWebFrame> m_frame;
};

#endif // TOLVIJS_H
