#ifndef FORMSDETECTORWEBVIEW_H
#define FORMSDETECTORWEBVIEW_H

#include "FormsDetector.h"
#include "WebView.h"

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QUrl>

class QJsonObject;

// The developers' test bench: a web view with a forms detector of its own,
// on which a developer runs the whole detection chain on whatever page it
// shows, switches the detector's options, prints the scripts it made, and
// replays the service's list of detection test pages one after another.
//
// Everything the bench has to say comes out as lines of sig_message; the
// detector page shows them in its log and binds its function keys to the
// public slots.
//
// A test run (slot_startUnitTests): the list is fetched (blocking, 30 s at
// most), then each test page is loaded, detected once, and, when the
// detection succeeded, judged by the tester. A "No" turns on the autofill's
// error reporting in the page: each field the tester then clicks is sent to
// the service with the id of the test it belongs to (slot_report).
class FormsDetectorWebView : public WebView
{
    Q_OBJECT

public:
    // One test page of the service's list.
    struct UnitTest {
        int id = 0;   // always 1 or more
        QUrl url;     // always http or https
    };

    explicit FormsDetectorWebView(QWidget *parent = nullptr);

    // Replaces the test list with the service's; true when at least one
    // usable test was read. Forgets the current test.
    bool getUnitTestsFromServer();
    const QList<UnitTest> &getUnitTests() const { return m_unitTests; }

signals:
    void sig_message(const QString &message);

public slots:
    void slot_switchAnalyser();
    void slot_switchDetectionMode();
    // Flips this view's JavaScript engine only (not the base's behaviour).
    void slot_toggleJavascriptEngine() override;
    void slot_printJavascript();
    void slot_executeDetection();
    void slot_interruptProcess();
    void slot_report(uint frameIndex, uint formIndex, uint fieldIndex);
    void slot_startUnitTests();

private slots:
    void slot_loadStarted() override;
    void slot_loadFinished(bool success) override;
    void slot_processEnded(FormsDetector::DetectionStatus status);
    void slot_scriptsSeemsCrashed();
    void slot_loadNextUnitTest();
    void slot_runLoadedUnitTest();

private:
    enum class RunState {
        Idle,
        Fetching,
        Running
    };

    static QString statusMessage(int status);
    void askVerdict();
    // Adds the test of one element of the service's list, or says why not.
    void readUnitTest(const QJsonObject &element);
    void endUnitTests();
    // The test whose detection started last; null when none did since the
    // list was fetched.
    const UnitTest *currentUnitTest() const;

    FormsDetector *m_detector;
    bool m_pageReady = false;
    QList<UnitTest> m_unitTests;
    int m_nextUnitTest = 0;
    bool m_unitTestStarted = false;

    RunState m_runState = RunState::Idle;
    QMetaObject::Connection m_loadedConnection;
    QMetaObject::Connection m_endedConnection;
};

#endif // FORMSDETECTORWEBVIEW_H
