#ifndef CONTESTPAGETEST_H
#define CONTESTPAGETEST_H

#include "Account.h"
#include "Clock.h"
#include "ContestPage.h"
#include "DataContest.h"
#include "DataContestStep.h"
#include "FakeService.h"
#include "Globals.h"
#include "NetworkCookieJar.h"
#include "LocalSettings.h"
#include "ServerSettings.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QNetworkCookie>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QWebFrame>
#include <QWebView>

// What the contest page's tests share: contests whose pages the second
// site of the web fixture serves (the organiser), the logged-in member, a
// clock that moves only when told, and the page's widgets by name.
namespace ContestPageTest {

const QString kEntryPath = QStringLiteral("/contest/entry.html");
const QString kAuthKey = QStringLiteral("key-5150");

inline const QByteArray &entryPage()
{
    static const QByteArray page = "<html><body><h1>Grand concours</h1><form action='/contest/sent'>"
                                   "<input name='prenom'><input name='nom'><input type='submit'></form>"
                                   "</body></html>";
    return page;
}

inline DataContestStep step(uint contestID, uint number, const QString &description,
                            DataContestStep::AutofillMode mode = DataContestStep::None)
{
    DataContestStep step;
    step.setContestID(contestID);
    step.setNumber(number);
    step.setDescription(description);
    step.setAutofillMode(mode);
    return step;
}

// A contest of the given steps (numbered from 1), played on the organiser.
inline DataContest contest(uint id, const FakeService &organiser, const QStringList &steps)
{
    DataContest contest;
    contest.setID(id);
    contest.setTitle(QStringLiteral("Concours %1").arg(id));
    contest.setManagerID(1);
    contest.setCountries(QStringList{QStringLiteral("fr")});
    contest.setBeginingDate(QDateTime(QDate(2027, 2, 1), QTime(0, 0)));
    contest.setEndingDate(QDateTime(QDate(2027, 2, 28), QTime(23, 59)));
    contest.setSiteURL(organiser.baseUrl());
    contest.setPageURL(organiser.baseUrl() + kEntryPath.mid(1));
    for (int i = 0; i < steps.size(); ++i)
        contest.addStep(step(id, uint(i + 1), steps.at(i)));
    return contest;
}

inline void logIn(bool admin)
{
    Globals::instance()->getAccount()->setIdentity(1001, 2001, kAuthKey, admin ? 255 : 1);
}

inline Account &account()
{
    return *Globals::instance()->getAccount();
}

inline QVariant setting(const QString &key)
{
    return Globals::instance()->getLocalSettings()->value(key);
}

// The service's configuration, applied: values as the service writes them.
inline bool applyServerSettings(FakeService &service, const QJsonObject &values)
{
    service.setReply(QStringLiteral("/app_config.php"), FakeService::Reply::json(FakeService::envelope(0, {}, values)));
    ServerSettings *settings = Globals::instance()->getServerSettings();
    QSignalSpy loaded(settings, &ServerSettings::sig_loaded);
    return settings->load() && loaded.wait(TestWaits::EventMs) && loaded.first().first().toBool();
}

// The time the page reads, standing still until a test moves it.
class FrozenClock
{
public:
    FrozenClock() : m_now(QDateTime(QDate(2027, 2, 10), QTime(12, 0)))
    {
        Clock::setNowProvider([this] { return m_now; });
    }
    ~FrozenClock() { Clock::setNowProvider({}); }
    void advance(int seconds) { m_now = m_now.addSecs(seconds); }

private:
    QDateTime m_now;
};

template<typename Widget>
Widget *widget(const ContestPage &page, const char *name)
{
    return page.findChild<Widget *>(QLatin1String(name));
}

// A cookie the loopback's sites all see.
inline void addCookie(const QByteArray &name)
{
    QNetworkCookie cookie(name, "1");
    cookie.setPath(QStringLiteral("/"));
    Connectivity::instance()->getCookieJar()->setCookiesFromUrl({cookie}, QUrl(QStringLiteral("http://127.0.0.1/")));
}

// Every cookie of the jar: all are the loopback's.
inline QStringList cookieNames()
{
    QStringList names;
    const QUrl loopback(QStringLiteral("http://127.0.0.1/"));
    for (const QNetworkCookie &cookie : Connectivity::instance()->getCookieJar()->cookiesForUrl(loopback))
        names << QString::fromLatin1(cookie.name());
    names.sort();
    return names;
}

inline QString evaluate(QWebView *view, const QString &script)
{
    return view->page()->mainFrame()->evaluateJavaScript(script).toString();
}

} // namespace ContestPageTest

#endif // CONTESTPAGETEST_H
