#include "Login.h"

#include "Arguments.h"
#include "BusyIconThread.h"
#include "Dialogs.h"
#include "FacebookDialog.h"
#include "Globals.h"
#include "LostCredentialsForm.h"
#include "RegistrationForm.h"
#include "RemoteLog.h"
#include "SecretMask.h"
#include "ServerRequest.h"
#include "ServerResponse.h"
#include "TextRoom.h"
#include "Tolvi.h"
#include "ui_Login.h"

#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNetworkReply>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include <utility>

namespace {

const char *const kSourceFile = "Login";
const int kLoginTimeoutSeconds = 30;

QFont interfaceFont(int pointSize)
{
    return QFont(Globals::appFontFamily, pointSize, QFont::Normal);
}

LocalSettings *settings()
{
    return Globals::instance()->getLocalSettings();
}

} // namespace

Login::Login(const Arguments &arguments)
    : QWidget(nullptr),
      ui(new Ui_Login),
      arguments(arguments),
      busyIconThread(new BusyIconThread(this))
{
    ui->setupUi(this);
    busyIconThread->setLabel(ui->m_busyIcon);
    applyStyleSheet();
    settings()->registerExecution();
    applyFonts();
    ui->m_busyNotification->hide();
    prefillForm();
    slot_updateInputs();
    ui->m_registrationBanner->installEventFilter(this);
    fillLabels();
    fitTexts();
    // After the form was filled, so that restoring it runs no slot.
    connectForm();
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, &Login::slot_checkInputs);
    }
    // The social-network login stays out of reach: its button is never shown.
    ui->m_fblogin->hide();
    qDebug() << "[" << Q_FUNC_INFO << "] Login built !";
}

Login::~Login()
{
    busyIconThread->stop();
    delete ui;
}

void Login::applyStyleSheet()
{
    QFile file(QStringLiteral(":stylesheets/resources/Login.css"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString styleSheet = QString::fromUtf8(file.readAll());
    file.close();
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(styleSheet);
}

void Login::applyFonts()
{
    for (QWidget *widget : std::initializer_list<QWidget *>{ui->m_version, ui->m_copyright, ui->m_registration,
                                                            ui->m_lostCredentials, ui->m_configureProxy})
        widget->setFont(interfaceFont(8));
    for (QWidget *widget : std::initializer_list<QWidget *>{ui->m_keepLogin, ui->m_keepPassword})
        widget->setFont(interfaceFont(10));
    for (QWidget *widget : std::initializer_list<QWidget *>{ui->m_inputUsername, ui->m_inputPassword,
                                                            ui->m_busyNotification})
        widget->setFont(interfaceFont(12));
}

// The form's places were measured with another platform's fonts: a text
// that needs more room grows where it stands, on the window's picture. The
// waiting notice, grown there, would run into the proxy link beside it: it
// moves under the busy animation, on the band, where it reads in white like
// the links (the style sheet).
void Login::fitTexts()
{
    QLabel *notice = ui->m_busyNotification;
    const QRect noticePlace = notice->geometry();
    for (QWidget *widget : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        TextRoom::growInPlace(widget, rect());
    if (notice->geometry() != noticePlace)
        notice->move(ui->m_busyIcon->x(), notice->y());
}

void Login::prefillForm()
{
    if (!settings()->isRememberUsername()) {
        if (settings()->getAppExecutionsCount() == 1)
            retrieveTemporaryCredentials();
        return;
    }
    ui->m_inputUsername->setText(settings()->getUsername());
    ui->m_keepLogin->setChecked(true);
    if (!settings()->isRememberPassword() || !settings()->hasPassword())
        return;
    // The credential store may first ask the member for a password of its
    // own: the window does not wait for it.
    ui->m_keepPassword->setChecked(true);
    awaitingStoredPassword = true;
    settings()->requestPassword(this, [this](const QString &password) { takeStoredPassword(password); });
}

void Login::takeStoredPassword(const QString &password)
{
    // What the member typed meanwhile, or what a dialog filled in, stands.
    if (!std::exchange(awaitingStoredPassword, false))
        return;
    // The store may keep nothing, or not answer: the box says what is
    // really remembered.
    if (password.isEmpty()) {
        ui->m_keepPassword->setChecked(false);
        return;
    }
    ui->m_inputPassword->setText(password);
}

void Login::fillLabels()
{
    QString version = QStringLiteral("Version: ") + Globals::appVersion;
    if (arguments.isDebugFileEnabled())
        version += QStringLiteral(" [D]");
    ui->m_version->setText(version);
    ui->m_copyright->setText(Globals::legalNotice);
}

void Login::connectForm()
{
    for (QLineEdit *input : {ui->m_inputUsername, ui->m_inputPassword})
        connect(input, &QLineEdit::textChanged, this, [this] { awaitingStoredPassword = false; });
    connect(ui->m_inputUsername, &QLineEdit::textChanged, this, &Login::slot_updateInputs);
    connect(ui->m_inputPassword, &QLineEdit::textChanged, this, &Login::slot_updateInputs);
    connect(ui->m_configureProxy, &QLabel::linkActivated, this, &Login::sig_openProxyDialog);
    connect(ui->m_registration, &QLabel::linkActivated, this, &Login::slot_openRegistrationDialog);
    connect(ui->m_lostCredentials, &QLabel::linkActivated, this, &Login::slot_openLostCredentialsDialog);
    connect(ui->m_fblogin, &QPushButton::clicked, this, &Login::slot_openFacebookConnectDialog);
    connect(ui->m_inputConnect, &QPushButton::clicked, this, &Login::slot_checkInputs);
    connect(ui->m_keepLogin, &QCheckBox::toggled, this, &Login::slot_keepLoginChanged);
    connect(ui->m_keepPassword, &QCheckBox::toggled, this, &Login::slot_keepPasswordChanged);
}

bool Login::hasRememberedCredentials()
{
    return settings()->isRememberUsername() && settings()->isRememberPassword() && settings()->hasPassword();
}

void Login::clearRememberedCredentials(QObject *context, const PasswordTroubled &troubled)
{
    settings()->setRememberUsername(false);
    settings()->setRememberPassword(false);
    settings()->setUsername(QString());
    settings()->setPassword(QString(), context, troubled);
}

void Login::fillCredentials(const QString &login, const QString &password)
{
    ui->m_inputUsername->setText(login);
    ui->m_inputPassword->setText(password);
    ui->m_keepLogin->setChecked(true);
    ui->m_keepPassword->setChecked(true);
}

void Login::slot_updateInputs()
{
    ui->m_inputConnect->setEnabled(!ui->m_inputUsername->text().isEmpty()
                                   && !ui->m_inputPassword->text().isEmpty());
}

// Remembering the password always implies remembering the user name.
void Login::slot_keepLoginChanged(bool state)
{
    if (!state && ui->m_keepPassword->isChecked())
        ui->m_keepPassword->setChecked(false);
}

void Login::slot_keepPasswordChanged(bool state)
{
    if (state && !ui->m_keepLogin->isChecked())
        ui->m_keepLogin->setChecked(true);
}

void Login::slot_checkInputs()
{
    // Return and Enter stay active while a login waits; the fields may have
    // changed since (temporary credentials arriving), so nothing is stored.
    if (loginPending)
        return;
    const QString login = ui->m_inputUsername->text();
    const QString password = ui->m_inputPassword->text();
    if (login.isEmpty() || password.isEmpty()) {
        Dialogs::information(this, tr("Login impossible"),
                             tr("Veuillez remplir tous les champs pour pouvoir vous connecter"));
        return;
    }
    storeRememberChoices(login, password);
    connexion(login, password, false);
}

void Login::storeRememberChoices(const QString &login, const QString &password)
{
    // The login goes on at once: the credential store keeps or forgets the
    // password when it can, after a prompt of its own maybe, and the member
    // hears of it only if it does not.
    const auto troubled = [this](LocalSettings::PasswordTrouble trouble) { tellPasswordTrouble(trouble); };
    if (!ui->m_keepLogin->isChecked()) {
        clearRememberedCredentials(this, troubled);
        return;
    }
    settings()->setRememberUsername(true);
    settings()->setUsername(login);
    const bool keepPassword = ui->m_keepPassword->isChecked();
    settings()->setRememberPassword(keepPassword);
    settings()->setPassword(keepPassword ? password : QString(), this, troubled);
}

// The member learns once of each trouble, and the box no longer claims that
// a password is remembered when none was kept. Not during a login: a box
// would hold its wait up.
void Login::tellPasswordTrouble(LocalSettings::PasswordTrouble trouble)
{
    using Trouble = LocalSettings::PasswordTrouble;
    if (loginPending) {
        tellWhenLoginEnds = trouble;
        return;
    }
    const bool notKept = trouble == Trouble::NoStore || trouble == Trouble::Declined;
    if (notKept)
        ui->m_keepPassword->setChecked(false);
    if (troublesTold.contains(int(trouble)))
        return;
    troublesTold.insert(int(trouble));
    const char *title = QT_TR_NOOP("Mot de passe non mémorisé");
    const char *text = nullptr;
    switch (trouble) {
    case Trouble::NoStore:
        text = QT_TR_NOOP("Votre mot de passe ne peut pas être mémorisé sur ce système : aucun trousseau de mots de "
                          "passe n'y répond. Il vous sera demandé à chaque connexion.");
        break;
    case Trouble::Declined:
        text = QT_TR_NOOP("Votre mot de passe n'a pas été mémorisé : votre trousseau de mots de passe l'a refusé, ou "
                          "sa demande a été annulée. Il vous sera demandé à chaque connexion.");
        break;
    case Trouble::LeftLocked:
        title = QT_TR_NOOP("Mot de passe encore mémorisé");
        text = QT_TR_NOOP("Votre mot de passe n'a pas pu être retiré de votre trousseau de mots de passe, resté "
                          "verrouillé. Tolvi essaiera de nouveau à son prochain démarrage.");
        break;
    case Trouble::LeftInStore:
        title = QT_TR_NOOP("Mot de passe encore mémorisé");
        text = QT_TR_NOOP("Votre mot de passe n'a pas pu être retiré de votre trousseau de mots de passe, qui n'a "
                          "pas répondu. Tolvi essaiera de nouveau à son prochain démarrage.");
        break;
    }
    Dialogs::information(this, tr(title), tr(text));
}

bool Login::isLoginPending() const
{
    return loginPending;
}

bool Login::connexion(const QString &login, const QString &password, bool silent)
{
    // The wait below runs a nested event loop in which a timer, a second
    // start or a key could ask for another login: one at a time.
    if (loginPending) {
        qDebug() << "[" << Q_FUNC_INFO << "] A login is already waiting, this one is dropped.";
        return false;
    }
    const char *const function = Q_FUNC_INFO;
    const QString member = QStringLiteral(" (") + login + QLatin1Char('/') + SecretMask::mask() + QLatin1Char(')');
    // Until the login succeeds, the masking does not know the password just
    // typed: the service's message may quote it (or the login be the same).
    const Reporter report = [function, member, password](uint number, const QString &what, int line) {
        RemoteLog::instance()->sendError(number, function, SecretMask::maskKnownSecrets(what + member, {password}),
                                         kSourceFile, line);
    };

    ServerRequest request(Connectivity::MemberLogin, true);
    request.addPOSTVariable(QStringLiteral("mode"), QStringLiteral("log"));
    request.addPOSTVariable(QStringLiteral("name"), login);
    request.addPOSTVariable(QStringLiteral("password"), password);
    QNetworkReply *reply = request.generateRequest(false);
    if (!reply) {
        report(1013, QStringLiteral("Unable to generate login request !"), __LINE__);
        return false;
    }

    loginPending = true;
    setBusy(true);
    ServerResponse response(true);
    const int result = response.waitForReply(reply, kLoginTimeoutSeconds);
    bool success = false;
    if (result == ServerResponse::NetworkError) {
        // A reply that ended in a network error is left to its sender.
        reply->deleteLater();
        report(1014, QStringLiteral("Network error : ") + response.getLastError() + QLatin1Char('.'), __LINE__);
        Tolvi::showConnexionErrorDialog(QStringLiteral("Login failed"));
    } else if (result != ServerResponse::Parsed) {
        // An unreadable answer is not quoted: it may be the member's record
        // in any form, with a key that nothing knows yet.
        report(2010,
               QStringLiteral("Unable to read server response : ") + response.getLastErrorReason() + QLatin1Char('.'),
               __LINE__);
    } else {
        success = readLoginAnswer(response, login, password, silent, report);
    }
    setBusy(false);
    loginPending = false;
    if (const auto trouble = std::exchange(tellWhenLoginEnds, std::nullopt))
        tellPasswordTrouble(*trouble);
    return success;
}

bool Login::readLoginAnswer(const ServerResponse &response, const QString &login, const QString &password,
                            bool silent, const Reporter &report)
{
    const QString message = response.getMessage() + QLatin1Char('.');
    switch (response.getError()) {
    case Success:
        acceptLogin(response, login, password);
        return true;
    case DatabaseDown:
        report(2009, QStringLiteral("Database is down : ") + message, __LINE__);
        if (!silent)
            Dialogs::information(this, tr("Service indisponible"),
                                 tr("Une opération de maintenance est en cours. Merci pour votre patience."));
        return false;
    case AccountSuspended:
        if (!silent)
            Dialogs::information(this, tr("Service indisponible"),
                                 tr("Votre compte a été suspendu par l'administration de Prizmora."));
        return false;
    case BadPassword:
        report(3002, QStringLiteral("Bad password used : ") + message, __LINE__);
        if (!silent)
            askAfterBadPassword();
        return false;
    case UnknownAccount:
        report(3003, QStringLiteral("Inexistant account used : ") + message, __LINE__);
        if (!silent)
            askAfterUnknownAccount();
        return false;
    case BadParameters:
        report(3004, QStringLiteral("Bad parameters : ") + message, __LINE__);
        return false;
    default:
        return false;
    }
}

void Login::acceptLogin(const ServerResponse &response, const QString &login, const QString &password)
{
    Account *account = Globals::instance()->getAccount();
    account->setCredentials(login, password);
    const int level = response.getCustomVariable(QStringLiteral("level")).toInt();
    const QString authKey = response.getCustomVariable(QStringLiteral("authkey")).toString();
    const int profileID = response.getCustomVariable(QStringLiteral("profile_id")).toInt();
    const int userID = response.getCustomVariable(QStringLiteral("user_id")).toInt();
    account->setIdentity(uint(userID), profileID, authKey, level);
    account->setConnected(true);
    emit sig_userConnected();
}

void Login::askAfterBadPassword()
{
    QMessageBox box(QMessageBox::Warning, tr("Erreur d'authentification"),
                    tr("Votre mot de passe ne correspond pas à votre identifiant."), QMessageBox::NoButton, this);
    box.addButton(tr("Recommencer"), QMessageBox::AcceptRole);
    QPushButton *lostPassword = box.addButton(tr("J'ai perdu mon passe"), QMessageBox::NoRole);
    if (Dialogs::exec(box) == lostPassword)
        openLostCredentialsDialog(LostCredentialsForm::LostPassword);
}

void Login::askAfterUnknownAccount()
{
    QMessageBox box(QMessageBox::Warning, tr("Erreur d'authentification"), tr("Votre identifiant est incorrect."),
                    QMessageBox::NoButton, this);
    box.addButton(tr("Recommencer"), QMessageBox::AcceptRole);
    QPushButton *lostLogin = box.addButton(tr("J'ai perdu mon identifiant"), QMessageBox::NoRole);
    QPushButton *signUp = box.addButton(tr("Je souhaite m'inscrire"), QMessageBox::YesRole);
    QAbstractButton *pressed = Dialogs::exec(box);
    if (pressed == lostLogin)
        openLostCredentialsDialog(LostCredentialsForm::LostLogin);
    else if (pressed == signUp)
        slot_openRegistrationDialog();
}

void Login::setBusy(bool busy)
{
    busyShown = busy;
    showStatus();
    for (QWidget *widget : std::initializer_list<QWidget *>{
             ui->m_inputUsername, ui->m_inputPassword, ui->m_inputConnect, ui->m_configureProxy,
             ui->m_registration, ui->m_lostCredentials, ui->m_keepLogin, ui->m_keepPassword})
        widget->setEnabled(!busy);
}

void Login::setKeyringWait(bool waiting)
{
    keyringWait = waiting;
    showStatus();
}

// One animation and one notice, for a login under way or for one that waits
// for the credential store's prompt. The longer notice stands under the
// animation, on the band's left, clear of the links, and grows down there
// when the desktop's fonts want more room.
void Login::showStatus()
{
    const bool shown = busyShown || keyringWait;
    if (shown)
        busyIconThread->start();
    else
        busyIconThread->stop();
    ui->m_busyIcon->setVisible(shown);
    QLabel *notice = ui->m_busyNotification;
    if (busyShown) {
        notice->setText(tr("Connexion en cours..."));
    } else {
        notice->setText(tr("En attente de votre\ntrousseau de\nmots de passe..."));
        notice->move(ui->m_busyIcon->x(), notice->y());
    }
    TextRoom::growInPlace(notice, rect());
    notice->setVisible(shown);
}

// A new member logs in with the usual form, filled with the new account.
void Login::slot_openRegistrationDialog()
{
    RegistrationForm dialog(this);
    dialog.exec();
    if (dialog.isRegistered())
        fillCredentials(dialog.getLogin(), dialog.getPassword());
}

void Login::slot_openLostCredentialsDialog()
{
    openLostCredentialsDialog(LostCredentialsForm::ChooseProblem);
}

void Login::slot_openFacebookConnectDialog()
{
    auto *dialog = new FacebookDialog(this);
    connect(dialog, &FacebookDialog::sig_userConnected, this, &Login::sig_userConnected);
    connect(dialog, &FacebookDialog::sig_userConnected, dialog, &QObject::deleteLater);
    connect(dialog, &FacebookDialog::sig_cancelled, dialog, &QObject::deleteLater);
    dialog->open();
}

void Login::openLostCredentialsDialog(int mode)
{
    LostCredentialsForm dialog(mode, this);
    dialog.exec();
}

void Login::retrieveTemporaryCredentials()
{
    qDebug() << "[" << Q_FUNC_INFO << "] Try to get online credential ...";
    credentialsReply = ServerRequest(Connectivity::AppCredential, true).generateRequest(false);
    if (!credentialsReply) {
        RemoteLog::instance()->sendError(1011, Q_FUNC_INFO,
                                         QStringLiteral("Unable to generate the request for credential retrieval !"),
                                         kSourceFile, __LINE__);
        return;
    }
    connect(credentialsReply, &QNetworkReply::finished, this, &Login::slot_processServerResponse);
}

void Login::slot_processServerResponse()
{
    QNetworkReply *reply = credentialsReply;
    credentialsReply = nullptr;
    ServerResponse response(true);
    const int result = response.parse(reply);
    if (result != ServerResponse::Parsed) {
        if (result == ServerResponse::NetworkError)
            reply->deleteLater();
        RemoteLog::instance()->sendError(1012, Q_FUNC_INFO,
                                         QStringLiteral("Unable to parse the response for credential retrieval !"),
                                         kSourceFile, __LINE__);
        return;
    }
    qDebug() << "[" << Q_FUNC_INFO << "] Server response : " << response.getMessage();
    if (response.getError() != 0)
        return;
    fillCredentials(response.getCustomVariable(QStringLiteral("login")).toString(),
                    response.getCustomVariable(QStringLiteral("password")).toString());
}

bool Login::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ui->m_registrationBanner || event->type() != QEvent::MouseButtonPress)
        return false;
    if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        slot_openRegistrationDialog();
    return true;
}

void Login::showEvent(QShowEvent *event)
{
    // The window's own area, not its frame: the window manager tells the
    // frame only once the window was first shown, so that a frame position
    // would put the window lower at every later show than at the first.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    setGeometry(QRect(QPoint(screen.width() / 2 - width() / 2, screen.height() / 2 - height() / 2), size()));
    focusFirstEmptyInput();
    event->accept();
    // Tells from outside (the debug log) whether the member was shown the window.
    qDebug() << "[" << Q_FUNC_INFO << "] Login window shown.";
}

// The member types where something is missing. A password that the
// credential store gives later leaves the focus where it is.
void Login::focusFirstEmptyInput()
{
    for (QLineEdit *input : {ui->m_inputUsername, ui->m_inputPassword}) {
        if (input->text().isEmpty()) {
            input->setFocus();
            return;
        }
    }
}

void Login::hideEvent(QHideEvent *)
{
    busyIconThread->stop();
}

void Login::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // The form's texts hold placeholders for these two.
        fillLabels();
    }
    QWidget::changeEvent(event);
}
