#include "Tolvi.h"

#include "Clock.h"
#include "Dialogs.h"
#include "Globals.h"
#include "Login.h"
#include "ProxyDialog.h"
#include "RemoteLog.h"
#include "ServerRequest.h"
#include "ServerResponse.h"
#include "WebView.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace {

const char *const kFonts[] = {
    "LiberationSans-Regular.ttf",
    "LiberationSans-Bold.ttf",
    "LiberationSans-Italic.ttf",
    "LiberationSans-BoldItalic.ttf",
    "Digits.ttf",
    "Icons.ttf",
    "Helvetica.ttf",
};

const int kCheckNoticeDelayMs = 2500;
const quint32 kMaxIntervalMinutes = 24 * 24 * 60;
const int kReconnectTimeoutSeconds = 30;

const char *const kFirewallNote =
    "\n\nNote : Si vous possèdez un logiciel pare-feu (firewall) ou un antivirus, il faut autoriser Tolvi à "
    "accèder à Internet.\nSi les options du proxy sont activées, vérifiez qu'elles sont correctes.";

// The boxes' texts end with the same advice; translated whole.
QString withFirewallNote(const char *context, const char *text)
{
    return QCoreApplication::translate(context, (QByteArray(text) + kFirewallNote).constData());
}

// Encoded here: QUrlQuery would leave a '+' as it is, which the service
// reads as a blank. An empty value still gets its '=' (a null one would not).
void addQueryItem(QUrlQuery &query, const QString &name, const QString &value)
{
    query.addQueryItem(name, value.isEmpty() ? QStringLiteral("")
                                             : QString::fromLatin1(QUrl::toPercentEncoding(value)));
}

} // namespace

Tolvi::Tolvi(const Arguments &arguments, QObject *parent)
    : QObject(parent),
      arguments(arguments),
      pendingContestID(arguments.getContestID())
{
}

Tolvi::~Tolvi()
{
    // Windows still there once the event loop has ended go before the
    // singletons they used.
    delete login;
    if (connectivity) {
        Connectivity::destroy();
        connectivity = nullptr;
    }
    if (globals) {
        Globals::destroy();
        globals = nullptr;
    }
    QFontDatabase::removeAllApplicationFonts();
}

bool Tolvi::init()
{
    if (arguments.isClearCacheRequested()) {
        qDebug() << "[" << Q_FUNC_INFO << "] Clear browser cache on startup requested ...";
        WebView::eraseCache();
    }
    if (arguments.isClearUserDataRequested()) {
        qDebug() << "[" << Q_FUNC_INFO << "] Clear browser user data on startup requested ...";
        WebView::eraseCookies();
        WebView::eraseLocalStorage();
    }

    globals = Globals::instance();
    globals->getLocalSettings()->varDump();
    // Before the first request, the reachability probe included.
    ProxyDialog::installProxy();

    connectivity = Connectivity::instance();
    connectivity->setHostname(arguments.getServerName());
    connect(connectivity, &Connectivity::sig_connexionStatus, this, &Tolvi::slot_setConnexionStatus);
    // Start-up goes on whatever the answer: the timers wait for the service.
    checkInternetConnexion(arguments.isStartMinimized());

    globals->getServerSettings()->load();
    globals->getServerSettings()->varDump();

    registerFonts(Q_FUNC_INFO);

    login = new Login(arguments);
    connect(login, &Login::sig_userConnected, this, &Tolvi::slot_userConnected);
    globals->setMinimized(arguments.isStartMinimized());

    startInChosenMode(Q_FUNC_INFO);
    startTimers();
    return true;
}

void Tolvi::registerFonts(const char *function)
{
    for (const char *font : kFonts) {
        const QString name = QLatin1String(font);
        const QString path = QStringLiteral(":/fonts/resources/") + name;
        if (QFontDatabase::addApplicationFont(path) < 0)
            qWarning() << "[" << function << "] Unable to load " << path << " font.";
        else
            qDebug() << "[" << function << "] " << name << " font loaded.";
    }
}

void Tolvi::startInChosenMode(const char *function)
{
    const bool remembered = Login::hasRememberedCredentials();
    if (arguments.isStartMinimized() && remembered) {
        qDebug() << "[" << function << "] Hidden auto connexion mode";
        const quint32 delay = globals->getServerSettings()->getDelayBeforeAutoconnexion();
        autoConnexionTimer = startTimer(Clock::interval(QStringLiteral("autoconnect"), intervalFromMinutes(delay)),
                                        Qt::CoarseTimer);
        return;
    }
    if (arguments.getContestID() != 0 && remembered) {
        qDebug() << "[" << function << "] Auto start contest (#" << arguments.getContestID() << ") mode";
        connectRememberedMember();
        return;
    }
    if (arguments.isAutoConnexion() && remembered) {
        qDebug() << "[" << function << "] Auto connexion mode";
        connectRememberedMember();
        return;
    }
    qDebug() << "[" << function << "] Classic mode";
    login->show();
}

void Tolvi::connectRememberedMember()
{
    LocalSettings *settings = globals->getLocalSettings();
    if (login->connexion(settings->getUsername(), settings->getPassword(), false))
        return;
    // Without a tray, the window is the member's only way into the program.
    if (!trayIcon && login)
        login->show();
}

void Tolvi::startTimers()
{
    const ServerSettings *serverSettings = globals->getServerSettings();
    userDataUpdateTimer = startTimer(
        Clock::interval(QStringLiteral("userDataUpdate"),
                        intervalFromMinutes(serverSettings->getUserdataUpdateInterval())),
        Qt::CoarseTimer);
    appUpdateTimer = startTimer(
        Clock::interval(QStringLiteral("appUpdateCheck"),
                        intervalFromMinutes(serverSettings->getAppUpdateCheckInterval())),
        Qt::CoarseTimer);
}

int Tolvi::intervalFromMinutes(quint32 minutes)
{
    return int(std::clamp<quint32>(minutes, 1, kMaxIntervalMinutes) * 60000);
}

bool Tolvi::checkInternetConnexion(bool silent)
{
    // The probe runs on a worker thread in both cases, so that the event
    // loop (a second start's message, the waiting box) goes on meanwhile.
    if (silent)
        return connectivity->checkConnexionStatus(true) == Connectivity::ServerReachable;

    QDialog waitingBox;
    waitingBox.setWindowTitle(QStringLiteral("Chargement"));
    waitingBox.setFixedSize(360, 120);
    auto *text = new QLabel(QString::fromUtf8("<center>Vérification de la connexion Internet ...<br />"
                                              "Veuillez patienter SVP</center>"),
                            &waitingBox);
    text->setGeometry(0, 0, 360, 120);
    QTimer notice;
    notice.setSingleShot(true);
    connect(&notice, &QTimer::timeout, &waitingBox, &QDialog::show);
    notice.start(Clock::interval(QStringLiteral("connexionCheckNotice"), kCheckNoticeDelayMs));

    const Connectivity::ConnexionStatus status = connectivity->checkConnexionStatus(true);
    notice.stop();
    waitingBox.hide();

    switch (status) {
    case Connectivity::ServerReachable:
        return true;
    case Connectivity::NoNetworkConnexion:
    case Connectivity::NoInternetConnexion:
        Dialogs::information(nullptr, tr("Problème de connexion à Internet"),
                             withFirewallNote("Tolvi", "Il semblerait que votre ordinateur ne soit pas connecté à "
                                                       "Internet, merci de bien vouloir vérifier votre connexion."));
        return false;
    case Connectivity::ServerUnreachable:
        Dialogs::information(nullptr, tr("Impossible de contacter le serveur Prizmora"),
                             withFirewallNote("Tolvi", "Le serveur de Prizmora est temporairement indisponible.\n"
                                                       "Merci de bien vouloir patienter pendant sa remise en "
                                                       "ligne."));
        return false;
    }
    return false;
}

void Tolvi::showConnexionErrorDialog(const QString &errorText)
{
    const QMessageBox::StandardButton answer = Dialogs::information(
        nullptr, QString::fromUtf8("Problèmes de connexion à Internet"),
        QString::fromUtf8("Une erreur réseau perturbe temporairement la connexion vers nos serveurs, veuillez "
                          "réessayer plus tard. Si le problème persiste, n'hésitez pas à nous contacter en "
                          "cliquant sur OK.")
            + QString::fromUtf8(kFirewallNote),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton);
    if (answer != QMessageBox::Ok)
        return;

    QUrlQuery query;
    addQueryItem(query, QStringLiteral("type"), QStringLiteral("tolvi"));
    addQueryItem(query, QStringLiteral("auth_key"), Globals::instance()->getAccount()->getAuthKey());
    addQueryItem(query, QStringLiteral("os_type"), Globals::osType);
    if (!errorText.isEmpty())
        addQueryItem(query, QStringLiteral("errorstr"), QString::fromLatin1(errorText.toLatin1().toBase64()));
    QUrl contact(Connectivity::instance()->getURL(Connectivity::PageContact), QUrl::TolerantMode);
    contact.setQuery(query);
    QDesktopServices::openUrl(contact);
}

void Tolvi::slot_setConnexionStatus(Connectivity::ConnexionStatus status)
{
    if (status == Connectivity::ServerReachable || !userConnected)
        return;
    qWarning() << "[" << Q_FUNC_INFO << "] Internet connexion lost ! Disconnecting the user ...";
    slot_disconnectUser();
    showConnexionErrorDialog(QString());
}

// Until the main window exists, a logged-in member waits in the tray.
void Tolvi::slot_userConnected()
{
    userConnected = true;
    if (autoConnexionTimer) {
        killTimer(autoConnexionTimer);
        autoConnexionTimer = 0;
    }
    login->hide();
}

void Tolvi::slot_disconnectUser()
{
    if (!login) {
        qCritical() << "[" << Q_FUNC_INFO << "] Login or main window is not allocated !";
        return;
    }
    globals->getAccount()->clear();
    userConnected = false;
    login->show();
    login->activateWindow();
    emit sig_gotoFrame(FrameType::Blank);
}

bool Tolvi::tryToReconnectUser()
{
    const char *const function = Q_FUNC_INFO;
    const auto report = [function](uint code, const QString &text, int line) {
        RemoteLog::instance()->sendError(code, function, text, "Tolvi", line);
    };
    Account *account = Globals::instance()->getAccount();
    ServerRequest request(Connectivity::MemberLoginExpress, false);
    request.addPOSTVariable(QStringLiteral("mode"), QStringLiteral("log"), true);
    request.addPOSTVariable(QStringLiteral("name"), account->getLogin(), true);
    request.addPOSTVariable(QStringLiteral("password"), account->getPassword(), true);
    QNetworkReply *reply = request.generateRequest(false);
    if (!reply) {
        report(1015, QStringLiteral("Unable to generate the request !"), __LINE__);
        return false;
    }

    ServerResponse response(true);
    const ServerResponse::ParseResult result = response.waitForReply(reply, kReconnectTimeoutSeconds);
    // The parser leaves a reply that failed to its sender.
    if (result == ServerResponse::NetworkError)
        reply->deleteLater();
    if (result != ServerResponse::Parsed) {
        report(1016, QStringLiteral("Unable to read the response : ") + response.getLastError(), __LINE__);
        return false;
    }
    if (response.getError() >= 1) {
        report(2011, QStringLiteral("Response has an error : ") + response.getMessage(), __LINE__);
        return false;
    }

    // A value of another JSON type reads as 0 or as an empty text.
    account->setIdentity(uint(response.getCustomVariable(QStringLiteral("user_id")).toInt()),
                         response.getCustomVariable(QStringLiteral("profile_id")).toInt(),
                         response.getCustomVariable(QStringLiteral("authkey")).toString(),
                         response.getCustomVariable(QStringLiteral("level")).toInt());
    account->setConnected(true);
    account->varDump();
    return true;
}
