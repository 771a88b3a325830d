// What the member (or an administrator) does directly in the contest view:
// the triple click with real mouse events, input swallowed during a run,
// delegated links and "#tolviext", the encoder mode with its reporter, and
// the step's information box.

#include "BrowserSeam.h"
#include "Clock.h"
#include "ContestViewTest.h"
#include "DialogSeam.h"
#include "FormPages.h"
#include "LogCapture.h"
#include "MismatchReporter.h"
#include "Screenshots.h"
#include "TolviGuiTest.h"
#include "WebFixture.h"

#include <QWebElement>
#include <QWebFrame>

#include <memory>

using namespace ContestViewTest;

namespace {

// Counts what reaches the page of the mouse, and links of every kind.
const QByteArray kPage =
    "<!DOCTYPE html>\n"
    "<html><head><meta charset=\"utf-8\"></head><body style=\"margin:0\">\n"
    "<form id=\"entry\"><input id=\"prenom\" name=\"prenom\"> <input id=\"ville\" name=\"ville\"></form>\n"
    "<p><a id=\"ext\" href=\"{{SERVICE}}offre.html?a=1#tolviext\" style=\"display:block;height:40px\">ext</a></p>\n"
    "<p><a id=\"ftpext\" href=\"ftp://127.0.0.1/doc.txt#tolviext\" style=\"display:block;height:40px\">ftp</a></p>\n"
    "<p><a id=\"other\" href=\"{{OTHER}}target.html\" style=\"display:block;height:40px\">other</a></p>\n"
    "<p><a id=\"ftp\" href=\"ftp://127.0.0.1/doc.txt\" style=\"display:block;height:40px\">plain ftp</a></p>\n"
    "<div style=\"height:2000px\"></div>\n"
    "<script>\n"
    "window.seen = { down: 0, up: 0 };\n"
    "document.addEventListener('mousedown', function () { window.seen.down++; });\n"
    "document.addEventListener('mouseup', function () { window.seen.up++; });\n"
    "</script>\n"
    "</body></html>\n";

const QString kWithoutCode = QStringLiteral("is marked as KeyboardSimulation without code.");
const QPoint kInside(400, 500);

} // namespace

class TestContestWebViewInput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tripleClick_data();
    void tripleClick();
    void emptyStepClicks_data();
    void emptyStepClicks();
    void swallowedDuringRun();
    void tolviext_data();
    void tolviext();
    void delegatedLinkReferer_data();
    void delegatedLinkReferer();
    void encoderModeSwitch();
    void encoderModeRun();
    void encoderModeProgramErrors();
    void informationBox_data();
    void informationBox();

private:
    bool open(DataContestStep::AutofillMode mode, bool delegation = false, bool onService = false,
              const QString &cache = QString());
    QVariant evaluate(const QString &script);
    void clickElement(const QString &id);
    int seen(const QString &what);

    WebFixture m_sites;
    std::unique_ptr<ContestWebView> m_view;
};

void TestContestWebViewInput::init()
{
    QVERIFY(m_sites.start());
    logIn();
    QByteArray page = kPage;
    page.replace("{{SERVICE}}", m_sites.service().baseUrl().toUtf8());
    page.replace("{{OTHER}}", m_sites.otherSite().baseUrl().toUtf8());
    for (FakeService *site : {&m_sites.service(), &m_sites.otherSite()}) {
        site->setReply(QStringLiteral("/page.html"), FakeService::Reply::text(page));
        site->setReply(QStringLiteral("/target.html"), FakeService::Reply::text("<html><body>cible</body></html>"));
    }
    m_view = std::make_unique<ContestWebView>();
    m_view->resize(800, 600);
    m_view->show();
}

void TestContestWebViewInput::cleanup()
{
    m_view.reset();
    Clock::clearIntervals();
    m_sites.stop();
}

bool TestContestWebViewInput::open(DataContestStep::AutofillMode mode, bool delegation, bool onService,
                                   const QString &cache)
{
    FakeService &site = onService ? m_sites.service() : m_sites.otherSite();
    DataContest described = contest(7, site.baseUrl() + QStringLiteral("page.html"));
    described.setWebkitLinksDelegationEnabled(delegation);
    return openContest(*m_view, described, step(7, 2, mode, QString(), cache));
}

QVariant TestContestWebViewInput::evaluate(const QString &script)
{
    return FormPages::evaluate(*m_view, 0, script);
}

void TestContestWebViewInput::clickElement(const QString &id)
{
    const QWebElement element = m_view->page()->mainFrame()->findFirstElement(QLatin1Char('#') + id);
    QVERIFY(!element.isNull());
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, element.geometry().center());
}

int TestContestWebViewInput::seen(const QString &what)
{
    return evaluate(QStringLiteral("window.seen.") + what).toInt();
}

// "c": a click in the view; "o": a release outside it (a drag that ends
// out); "w": a pause longer than the click window. Every third counted
// release starts an autofill (here a keyboard step without program, which
// only reports).
void TestContestWebViewInput::tripleClick_data()
{
    QTest::addColumn<QString>("gestures");
    QTest::addColumn<int>("autofills");

    QTest::newRow("three") << "ccc" << 1;
    QTest::newRow("four: the fourth opens a new window") << "cccc" << 1;
    QTest::newRow("six") << "cccccc" << 2;
    QTest::newRow("two, a pause, one") << "ccwc" << 0;
    QTest::newRow("two, a pause, three") << "ccwccc" << 1;
    QTest::newRow("a release outside neither counts nor closes") << "cocc" << 1;
}

void TestContestWebViewInput::tripleClick()
{
    QFETCH(QString, gestures);
    QFETCH(int, autofills);

    Clock::setInterval(QStringLiteral("tripleClick"), 100);
    QVERIFY(open(DataContestStep::KeyboardSimulation));
    LogCapture log;
    int releases = 0;
    for (const QChar gesture : gestures) {
        if (gesture == QLatin1Char('w')) {
            // Longer than the window; its timer fires in the turn after.
            QTest::qWait(300);
            QCoreApplication::processEvents();
        } else if (gesture == QLatin1Char('o')) {
            QTest::mousePress(m_view.get(), Qt::LeftButton, Qt::NoModifier, kInside);
            QTest::mouseRelease(m_view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(801, 300));
            ++releases;
        } else {
            QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, kInside);
            ++releases;
        }
    }
    QCOMPARE(log.getLines(QtWarningMsg).filter(kWithoutCode).size(), autofills);
    // The page saw every release.
    QCOMPARE(seen(QStringLiteral("up")), releases);
}

// On a step without autofill the clicks count only when the service's
// rules are on; then the third reaches the empty-step rule.
void TestContestWebViewInput::emptyStepClicks_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<int>("reached");

    QTest::newRow("rules off") << "false" << 0;
    QTest::newRow("rules on") << "true" << 1;
}

void TestContestWebViewInput::emptyStepClicks()
{
    QFETCH(QString, rules);
    QFETCH(int, reached);

    QVERIFY(applyServerSettings(m_sites.service(), {{"use_autofill_disabling_rules", rules}}));
    QVERIFY(open(DataContestStep::None));
    LogCapture log;
    for (int click = 0; click < 3; ++click)
        QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, kInside);
    QCOMPARE(log.getLines(QtWarningMsg).filter(QStringLiteral("CASE 4 : ")).size(), reached);
}

// While a run goes on the page sees no mouse input at all, and clicks count
// for nothing; afterwards all is as before.
void TestContestWebViewInput::swallowedDuringRun()
{
    QVERIFY(open(DataContestStep::AutofillLibJSCache, false, false, FormPages::waitingCache(60000)));
    QSignalSpy started(m_view.get(), &ContestWebView::sig_processStarted);
    m_view->slot_autofill();
    QVERIFY(m_view->isInputBlocked());

    for (int click = 0; click < 3; ++click)
        QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, kInside);
    QTest::mouseDClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, kInside);
    QTest::mouseMove(m_view.get(), QPoint(10, 10));
    QWheelEvent wheel(QPointF(kInside), m_view->mapToGlobal(kInside), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view.get(), &wheel);
    QCOMPARE(seen(QStringLiteral("down")), 0);
    QCOMPARE(seen(QStringLiteral("up")), 0);
    QCOMPARE(m_view->page()->mainFrame()->scrollPosition().y(), 0);
    QCOMPARE(started.size(), 1);

    m_view->slot_interruptProcess(true);
    QVERIFY(!m_view->isInputBlocked());
    QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, kInside);
    QApplication::sendEvent(m_view.get(), &wheel);
    QCOMPARE(seen(QStringLiteral("down")), 1);
    QCOMPARE(seen(QStringLiteral("up")), 1);
    QVERIFY(m_view->page()->mainFrame()->scrollPosition().y() > 0);
}

// A link marked "#tolviext" goes, without its marker, to the member's
// browser, and only when it is a web address; the view stays where it is.
// Other delegated links are followed in the view, web addresses only.
void TestContestWebViewInput::tolviext_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("warning");

    QTest::newRow("web address") << "ext" << true << "";
    QTest::newRow("not a web address") << "ftpext" << false
                                       << "[ static bool Dialogs::openLink(const QString&) ] Refused to open a link "
                                          "that is not a web address : \"ftp\"";
    QTest::newRow("not a web address, unmarked") << "ftp" << false
                                                 << "[ void ContestWebView::slot_linkClicked(const QUrl&) ] Only web "
                                                    "addresses are followed !";
}

void TestContestWebViewInput::tolviext()
{
    QFETCH(QString, link);
    QFETCH(bool, opened);
    QFETCH(QString, warning);

    BrowserSeam browser;
    QVERIFY(open(DataContestStep::OnlineDetection, true));
    const QUrl shown = m_view->url();
    QSignalSpy loadStarted(m_view.get(), &QWebView::loadStarted);
    LogCapture log;
    clickElement(link);
    // The click is handled once the link was opened or refused.
    if (opened)
        QTRY_VERIFY(!browser.getOpened().isEmpty());
    else
        QTRY_VERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.getLines(QtWarningMsg).join('\n')));

    QCOMPARE(browser.getOpened(),
             opened ? QList<QUrl>{QUrl(m_sites.service().baseUrl() + QStringLiteral("offre.html?a=1"))} : QList<QUrl>{});
    QCOMPARE(loadStarted.size(), 0);
    QCOMPARE(m_view->url(), shown);
    if (!warning.isEmpty())
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.getLines(QtWarningMsg).join('\n')));
}

void TestContestWebViewInput::delegatedLinkReferer_data()
{
    QTest::addColumn<bool>("onService");
    QTest::addColumn<QString>("userInfo"); // in the address of the page shown
    QTest::addColumn<QString>("fragment"); // likewise

    QTest::newRow("keyed service page") << true << "" << "";
    // Shown at a social login's answer: the token stays in the page.
    QTest::newRow("organiser's page, a fragment") << false << "" << "access_token=t0k3n";
    QTest::newRow("organiser's page, a user") << false << "visitor:s3cret" << "";
}

// The view gives a delegated link the page it is on as its referrer: a page
// of the service, with the member's key in its address, gives another site
// its origin only; no page gives away who reached it or a place within it.
void TestContestWebViewInput::delegatedLinkReferer()
{
    QFETCH(bool, onService);
    QFETCH(QString, userInfo);
    QFETCH(QString, fragment);

    FakeService &site = onService ? m_sites.service() : m_sites.otherSite();
    QUrl entry(site.baseUrl() + QStringLiteral("page.html"));
    entry.setUserInfo(userInfo);
    entry.setFragment(fragment.isEmpty() ? QString() : fragment);
    DataContest described = contest(7, entry.toString());
    described.setWebkitLinksDelegationEnabled(true);
    QVERIFY(openContest(*m_view, described, step(7, 2, DataContestStep::OnlineDetection)));
    if (onService)
        QVERIFY(m_view->url().query().contains(kAuthKey));
    QSignalSpy loaded(m_view.get(), &QWebView::loadFinished);
    clickElement(QStringLiteral("other"));
    QVERIFY(loaded.wait(TestWaits::EventMs));
    const QList<FakeService::Request> requests = m_sites.otherSite().getRequests(QStringLiteral("/target.html"));
    QCOMPARE(requests.size(), 1);
    const QString expected = onService ? m_sites.service().baseUrl() : site.baseUrl() + QStringLiteral("page.html");
    QCOMPARE(QString::fromLatin1(requests.first().header("Referer")), expected);
    QCOMPARE(m_view->page()->mainFrame()->evaluateJavaScript(QStringLiteral("document.referrer")).toString(), expected);
}

// Twice on makes one reporter and one relay of its fields; off cuts the
// fields only; on again takes the same reporter back.
void TestContestWebViewInput::encoderModeSwitch()
{
    FormsDetector *detector = m_view->getFormsDetector();
    QSignalSpy reported(m_view.get(), &ContestWebView::sig_mismatchReported);
    const auto openings = [detector] {
        LogCapture log;
        emit detector->sig_report(3, 0, 0);
        return log.getLines(QtWarningMsg).filter(QStringLiteral("MismatchReporter::slot_openDialog")).size();
    };

    m_view->startMismatchReporting();
    m_view->startMismatchReporting();
    MismatchReporter *reporter = m_view->getMismatchReporter();
    QVERIFY(reporter);
    QCOMPARE(m_view->findChildren<MismatchReporter *>().size(), 1);
    QVERIFY(m_view->isEncoderMode());
    QCOMPARE(detector->getDetectionMode(), FormsDetector::Encoder);
    QCOMPARE(openings(), 1);
    emit reporter->sig_reported(true);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported.first().first().toBool(), true);

    m_view->stopMismatchReporting();
    m_view->stopMismatchReporting();
    QVERIFY(!m_view->isEncoderMode());
    QCOMPARE(detector->getDetectionMode(), FormsDetector::Normal);
    QCOMPARE(openings(), 0);
    emit reporter->sig_reported(false);
    QCOMPARE(reported.size(), 2);

    m_view->startMismatchReporting();
    QCOMPARE(m_view->getMismatchReporter(), reporter);
    QCOMPARE(m_view->findChildren<MismatchReporter *>().size(), 1);
    QCOMPARE(openings(), 1);
    QVERIFY(reporter->isWindow());
}

// In encoder mode a detection run hands its analysis to the reporter, and
// a field the administrator then clicks opens the reporter on it.
void TestContestWebViewInput::encoderModeRun()
{
    const QString initPage = QStringLiteral("/forms_detector/detection_mismatch_init.php");
    m_sites.service().setReply(initPage, FakeService::Reply::json(FakeService::envelope(0)));
    QVERIFY(open(DataContestStep::OfflineDetection));
    m_view->startMismatchReporting();
    QSignalSpy ended(m_view.get(), &ContestWebView::sig_processEnded);
    QSignalSpy reported(m_view.get(), &ContestWebView::sig_mismatchReported);
    m_view->slot_autofill();
    QVERIFY(ended.wait(TestWaits::EventMs));
    // Perhaps already while the run ended.
    QTRY_VERIFY(!reported.isEmpty());
    const QList<FakeService::Request> inits = m_sites.service().getRequests(initPage);
    QCOMPARE(inits.size(), 1);
    QVERIFY(inits.first().body.contains("prenom"));

    MismatchReporter *reporter = m_view->getMismatchReporter();
    QVERIFY(!reporter->isVisible());
    clickElement(QStringLiteral("ville"));
    QTRY_VERIFY(reporter->isVisible());
    Screenshots::grab(reporter, QStringLiteral("contestview-mismatch-reporter"));

    // Out of encoder mode the page's fields are the member's again.
    reporter->hide();
    m_view->stopMismatchReporting();
    clickElement(QStringLiteral("ville"));
    QTest::qWait(100);
    QVERIFY(!reporter->isVisible());
}

// A program that does not read shows its errors to the administrator.
void TestContestWebViewInput::encoderModeProgramErrors()
{
    DialogSeam dialogs;
    m_view->startMismatchReporting();
    m_view->loadStep(step(7, 2, DataContestStep::KeyboardSimulation, QStringLiteral("{TAB}|\"abc")), 1);
    QCOMPARE(dialogs.boxes().size(), 1);
    const Dialogs::Box box = dialogs.boxes().first();
    QCOMPARE(box.title, QStringLiteral("Erreurs dans les actions"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY2(box.text.contains(QStringLiteral("Bad action at ")), qPrintable(box.text));
    QCOMPARE(box.buttonTexts, QStringList{"OK"});
    QCOMPARE(m_view->getCurrentStep().getAutofillMode(), DataContestStep::OfflineDetection);
}

void TestContestWebViewInput::informationBox_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("lastLines");

    QTest::newRow("keyboard: no status") << int(DataContestStep::KeyboardSimulation)
                                         << "Autofill mode : KeyboardSimulation\n";
    QTest::newRow("online") << int(DataContestStep::OnlineDetection)
                            << "Autofill mode : OnlineDetection\nAutofill JS status : URLChanged\n";
    QTest::newRow("cached rules") << int(DataContestStep::AutofillLibJSCache)
                                  << "Autofill mode : AutofillLibJSCache\nAutofill JS status : URLChanged\n";
    QTest::newRow("none") << int(DataContestStep::None) << "Autofill mode : None\n";
    QTest::newRow("unknown") << 7 << "Autofill mode : Unknow\n";
}

void TestContestWebViewInput::informationBox()
{
    QFETCH(int, mode);
    QFETCH(QString, lastLines);

    QVERIFY(open(DataContestStep::AutofillMode(mode), false, false, QStringLiteral("{}")));
    evaluate(QStringLiteral("TolviFormsCheckerHost.urlChanged(0);"));
    DialogSeam dialogs;
    m_view->slot_printActionInformations();
    QCOMPARE(dialogs.boxes().size(), 1);
    const Dialogs::Box box = dialogs.boxes().first();
    QCOMPARE(box.title, QStringLiteral("Information sur l'étape du concours"));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.text, QStringLiteral("Contest ID : 7\nAction number : 2\nFrames count : 1\nForms count : 1\n")
                           + lastLines);
}

TOLVI_TEST_GUI_MAIN(TestContestWebViewInput)
#include "tst_ContestWebViewInput.moc"
