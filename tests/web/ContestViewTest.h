#ifndef CONTESTVIEWTEST_H
#define CONTESTVIEWTEST_H

#include "ContestWebView.h"
#include "DataContest.h"
#include "DataContestStep.h"
#include "FakeService.h"
#include "Globals.h"
#include "ServerSettings.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <QUrl>

// What the contest view's tests share: contests and steps as the service
// describes them, the service's settings, and a contest opened in a view.
// Organisers' pages come from the fixture's second site, the service's own
// pages from the first.
namespace ContestViewTest {

const QString kStatsPage = QStringLiteral("/app_autofill_set_stats.php");
const QString kErrorPage = QStringLiteral("/app_contest_set_error.php");
const QString kNotifierPage = QStringLiteral("/app_contest_view_notifier.php");
const QString kAuthKey = QStringLiteral("key-5150");

inline DataContest contest(uint id, const QString &pageURL)
{
    DataContest contest;
    contest.setID(id);
    contest.setTitle(QStringLiteral("Concours %1").arg(id));
    contest.setManagerID(1);
    contest.setPageURL(pageURL);
    return contest;
}

inline DataContestStep step(uint contestID, uint number, DataContestStep::AutofillMode mode,
                            const QString &program = QString(), const QString &cache = QString())
{
    DataContestStep step;
    step.setContestID(contestID);
    step.setNumber(number);
    step.setAutofillMode(mode);
    step.setKSInstructions(program);
    step.setAutofillLibJSCache(cache);
    return step;
}

// The service's configuration reply, applied: values as the service writes
// them ("true", "3").
inline bool applyServerSettings(FakeService &service, const QJsonObject &values)
{
    service.setReply(QStringLiteral("/app_config.php"), FakeService::Reply::json(FakeService::envelope(0, {}, values)));
    ServerSettings *settings = Globals::instance()->getServerSettings();
    QSignalSpy loaded(settings, &ServerSettings::sig_loaded);
    return settings->load() && loaded.wait(TestWaits::EventMs) && loaded.first().first().toBool();
}

// The logged-in member the requests speak for.
inline void logIn()
{
    Globals::instance()->getAccount()->setIdentity(1001, 2001, kAuthKey, 1);
}

// Opens the contest and its step, and waits for the entry page and the
// checker's declarations.
inline bool openContest(ContestWebView &view, const DataContest &contest, const DataContestStep &step)
{
    QSignalSpy loaded(&view, &QWebView::loadFinished);
    view.loadContestPage(contest);
    view.loadStep(step, contest.getManagerID());
    return loaded.wait(TestWaits::EventMs);
}

// The autofill statistics the service received.
inline QList<FakeService::Request> stats(const FakeService &service)
{
    return service.getRequests(kStatsPage);
}

} // namespace ContestViewTest

#endif // CONTESTVIEWTEST_H
