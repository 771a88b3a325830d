#include "FacebookDialog.h"

#include "Account.h"
#include "Connectivity.h"
#include "Globals.h"
#include "RemoteLog.h"
#include "ServerResponse.h"
#include "TolviJS.h"
#include "WebView.h"

#include <QCloseEvent>
#include <QDebug>
#include <QJsonDocument>
#include <QPointer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebFrame>

namespace {

// The service files the reports of an unreadable login result under this
// line, whatever the line of the call.
constexpr int kUnreadableResultLine = 95;

// Why a login result cannot be read, empty when it can. Only the reason goes
// on, never the result, whose password and key must not reach a report. An array parses, but it is no envelope:
// taken as one it would log in an empty account.
QString unreadableReason(ServerResponse &response, const QByteArray &json)
{
    if (response.parse(json) != ServerResponse::Parsed)
        return response.getLastErrorReason();
    if (!QJsonDocument::fromJson(json).isObject())
        return QStringLiteral("[FacebookDialog] The response is not a JSON object.");
    return {};
}

} // namespace

FacebookDialog::FacebookDialog(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , tolviJS(new TolviJS(this))
    , webView(new WebView(this, false))
{
    setWindowModality(Qt::WindowModal);
    webView->setGeometry(0, 0, 1024, 768);
    resize(webView->size());
    tolviJS->setFrame(webView->page()->mainFrame());
    connect(webView->page()->mainFrame(), &QWebFrame::javaScriptWindowObjectCleared, this,
            &FacebookDialog::slot_installTolviJS);
}

void FacebookDialog::open()
{
    QUrl address(Connectivity::instance()->getURL(Connectivity::FbLogin));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("use_old_sdk"), QStringLiteral("1"));
    address.setQuery(query);
    webView->load(address);
    // Queued: the login completion waits on the service in nested loops and
    // this window closes after it; neither may run inside the page's call.
    connect(tolviJS, &TolviJS::sig_jsonNotification, this, &FacebookDialog::slot_processServerResponse,
            Qt::QueuedConnection);
    show();
}

void FacebookDialog::slot_installTolviJS()
{
    QWebFrame *frame = webView->page()->mainFrame();
    // Only a service page may deliver a login.
    if (!WebView::isServiceFrame(frame))
        return;
    frame->addToJavaScriptWindowObject(QStringLiteral("Tolvi"), tolviJS);
}

void FacebookDialog::slot_processServerResponse(const QByteArray &json)
{
    if (m_resultTaken)
        return;
    m_resultTaken = true;

    ServerResponse response(true);
    const QString unreadable = unreadableReason(response, json);
    if (!unreadable.isEmpty()) {
        RemoteLog::instance()->sendError(1023, Q_FUNC_INFO, QStringLiteral("Unable to read response : ") + unreadable,
                                         "FacebookDialog", kUnreadableResultLine);
    } else if (response.getError() != 0) {
        qWarning() << "[" << Q_FUNC_INFO << "] " << response.getMessage();
    } else {
        const QPointer<FacebookDialog> alive(this);
        storeCredentials(response.getCustomVariable(QStringLiteral("login")).toString(),
                         response.getCustomVariable(QStringLiteral("pwd_clear")).toString(),
                         response.getCustomVariable(QStringLiteral("authkey")).toString(),
                         uint(response.getCustomVariable(QStringLiteral("user_id")).toInt()),
                         response.getCustomVariable(QStringLiteral("profile_id")).toInt(),
                         response.getCustomVariable(QStringLiteral("level")).toInt());
        if (!alive)
            return;
    }
    close();
}

void FacebookDialog::storeCredentials(const QString &login, const QString &password, const QString &authKey,
                                      uint userId, int profileId, int level)
{
    Account *account = Globals::instance()->getAccount();
    account->setCredentials(login, password);
    account->setIdentity(userId, profileId, authKey, level);
    account->setConnected(true);
    emit sig_userConnected();
}

void FacebookDialog::closeEvent(QCloseEvent *event)
{
    webView->stop();
    QObject::disconnect(tolviJS, &TolviJS::sig_jsonNotification, this,
                        &FacebookDialog::slot_processServerResponse);
    // A result already on its way is dropped as well.
    m_resultTaken = true;
    emit sig_cancelled();
    qDebug() << "[" << Q_FUNC_INFO << "] Ended.";
    event->accept();
}
