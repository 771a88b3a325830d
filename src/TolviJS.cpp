/*
 * Answers the service's page scripts through one gate: each getter checks that the frame shows a
 * service document and then reads the account from the program state at call time, while each
 * request passes the same check and becomes one signal or one debug line. Names that pages pass as
 * text are matched against two fixed tables, one for frames and one for data sets, and a name
 * found in neither emits nothing. Deferred deletion is swallowed, so only the owner ends the
 * object.
 */
#include "TolviJS.h"

#include "Account.h"
#include "Globals.h"
#include "WebView.h"

#include <QDebug>
#include <QEvent>
#include <QWebFrame>

#include <utility>

namespace {

// Tried in order, first containment wins: the list's name holds the single
// contest's, so it must come first.
const std::pair<const char *, FrameType> kFrameNames[] = {
    {"Index", FrameType::Index},
    {"AccountSettings", FrameType::AccountSettings},
    {"Keyring", FrameType::Keyring},
    {"PlayByContestsList", FrameType::PlayByContestsList},
    {"PlayByContest", FrameType::PlayByContest},
    {"PlayByPrizes", FrameType::PlayByPrizes},
    {"PlayByDetailedList", FrameType::PlayByDetailedList},
    {"WheelGame", FrameType::WheelGame},
    {"Chat", FrameType::Chat},
    {"Contact", FrameType::Contact},
    {"FormsDetector", FrameType::FormsDetector},
};

// Compared exactly and with case, unlike the frame names: "All" matches no entry and only logs a
// warning.
const std::pair<const char *, DataLoader::SetType> kSetNames[] = {
    {"all", DataLoader::All},
    {"options", DataLoader::Options},
    {"essential", DataLoader::Essential},
};

// Fetched afresh at every call and never kept, so a login or logout shows in the next getter's
// answer.
const Account *account()
{
    return Globals::instance()->getAccount();
}

} // namespace

TolviJS::TolviJS(QObject *parent)
    : QObject(parent)
{
    // The owners hand the requests on through queued connections.
    qRegisterMetaType<DataLoader::SetType>("DataLoader::SetType");
    // Without these registrations a queued emission cannot copy its arguments, and the receiving
    // slot is never called.
    qRegisterMetaType<DataContestStatus::Type>("DataContestStatus::Type");
    qRegisterMetaType<FrameType>("FrameType");
}

void TolviJS::setFrame(QWebFrame *frame)
{
    m_frame = frame;
}

bool TolviJS::isTrusted() const
{
    // Checked at every call rather than once, since the frame can navigate from the service's
    // document to another origin after setFrame.
    return WebView::isServiceFrame(m_frame);
}

bool TolviJS::event(QEvent *event)
{
    if (event->type() == QEvent::DeferredDelete)
        return true;
    return QObject::event(event);
}

bool TolviJS::isDummyInterface() const
{
    // Answered without the trust check: any page may read it.
    return false;
}

QString TolviJS::getVersion() const
{
    return isTrusted() ? Globals::appVersion : QString();
}

bool TolviJS::isUserConnected() const
{
    return isTrusted() && account()->isConnected();
}

int TolviJS::getUserId() const
{
    // Converted to int to match the userId property's type; an untrusted frame reads 0.
    return isTrusted() ? int(account()->getID()) : 0;
}

int TolviJS::getUserProfileId() const
{
    return isTrusted() ? account()->getProfileID() : 0;
}

int TolviJS::getUserLevel() const
{
    return isTrusted() ? account()->getLevel() : 0;
}

QString TolviJS::getUserName() const
{
    return isTrusted() ? account()->getLogin() : QString();
}

QString TolviJS::getUserAuthkey() const
{
    return isTrusted() ? account()->getAuthKey() : QString();
}

void TolviJS::openContest(uint contestID)
{
    if (isTrusted())
        emit sig_openContest(contestID);
}

void TolviJS::setContestStatus(uint contestID, uint status)
{
    // Statuses past Ignored are dropped before the cast, so the signal only carries values within
    // the enumeration.
    if (status > DataContestStatus::Ignored || !isTrusted())
        return;
    emit sig_setContestStatus(contestID, DataContestStatus::Type(status));
}

void TolviJS::openFrame(const QString &frameName)
{
    if (!isTrusted())
        return;
    for (const auto &frame : kFrameNames) {
        // Case-insensitive containment: a name such as "page_playbyprizes" matches PlayByPrizes,
        // and a name matching no entry emits nothing.
        if (frameName.contains(QLatin1String(frame.first), Qt::CaseInsensitive)) {
            emit sig_openFrame(frame.second);
            return;
        }
    }
}

void TolviJS::goBack(const QString &referer)
{
    if (isTrusted())
        emit sig_goBack(referer);
}

void TolviJS::openURL(const QString &url, const QString &referer)
{
    if (isTrusted())
        emit sig_openURL(url, referer);
}

void TolviJS::openURLWithDeviceBrowser(const QString &url)
{
    if (isTrusted())
        emit sig_openURLWithDeviceBrowser(url);
}

void TolviJS::updateUserdata(const QString &set)
{
    if (!isTrusted())
        return;
    for (const auto &name : kSetNames) {
        if (set == QLatin1String(name.first)) {
            // A page's request always forces the update.
            emit sig_updateUserData(name.second, true);
            return;
        }
    }
    qWarning().noquote() << "[" << Q_FUNC_INFO << "] Unknow JSON set : " + set;
}

void TolviJS::disconnect()
{
    if (isTrusted())
        emit sig_disconnect();
}

void TolviJS::quit()
{
    if (isTrusted())
        emit sig_quit();
}

void TolviJS::log(const QString &tagName, const QString &message)
{
    // The page chooses both the tag and the text; the line is written unquoted.
    if (isTrusted())
        qDebug().noquote() << "[" + tagName + "] " + message;
}

void TolviJS::reportFlashVersion(const QString &version)
{
    if (isTrusted())
        qDebug().noquote() << "[" << Q_FUNC_INFO << "] : " + version;
}

void TolviJS::processNotification(const QString &jsonData)
{
    if (isTrusted())
        emit sig_jsonNotification(jsonData.toUtf8());
}
