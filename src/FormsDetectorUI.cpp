/*
 * Builds the developers' detector page: an address row above the test bench and a log, with
 * buttons and function keys wired to the bench's slots. The contest list comes from the current
 * profile, and each entry carries its contest ID. Choosing an entry puts the contest's page
 * address in the field, then either loads it in the bench or emits sig_openContestDisplay, as the
 * toggle m_openNormally says.
 */
#include "FormsDetectorUI.h"

#include "Account.h"
#include "Clock.h"
#include "Connectivity.h"
#include "DataContest.h"
#include "FormsDetectorWebView.h"
#include "Globals.h"
#include "Profile.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <functional>

namespace {

// The detector's own test page on the service.
const QString kDefaultTestPage = QStringLiteral("forms/concours.html");
const QSize kBenchMinimumSize(800, 600);
const int kLogMinimumWidth = 320;

// Looked up afresh on each call, so the list and a choice both read the profile's contests as they
// are at that moment.
QMap<uint, DataContest> &memberContests()
{
    return Globals::instance()->getAccount()->getProfile()->getContests();
}

} // namespace

// The address field starts on the service's base address followed by the detector's own test page.
FormsDetectorUI::FormsDetectorUI(QWidget *parent)
    : QWidget(parent),
      m_urlEdit(new QLineEdit(Connectivity::instance()->getBaseURL() + kDefaultTestPage, this)),
      m_loadButton(new QPushButton(QStringLiteral("Charger cette URL"), this)),
      m_contestsCombo(new QComboBox(this)),
      m_refreshButton(new QPushButton(QStringLiteral("MAJ"), this)),
      m_openNormallyButton(new QPushButton(QStringLiteral("Ouvrir normalement"), this)),
      m_testBench(new FormsDetectorWebView(this)),
      m_log(new QTextEdit(this))
{
    m_urlEdit->setObjectName(QStringLiteral("m_urlEdit"));
    m_loadButton->setObjectName(QStringLiteral("m_loadButton"));
    m_contestsCombo->setObjectName(QStringLiteral("m_contestsCombo"));
    m_refreshButton->setObjectName(QStringLiteral("m_refreshButton"));
    m_openNormallyButton->setObjectName(QStringLiteral("m_openNormallyButton"));
    // Checkable, so the button stays down while the mode is on; the mode itself is m_openNormally,
    // flipped on each press.
    m_openNormallyButton->setCheckable(true);
    m_testBench->setObjectName(QStringLiteral("m_testBench"));
    m_testBench->setMinimumSize(kBenchMinimumSize);
    m_log->setObjectName(QStringLiteral("m_log"));
    m_log->setMinimumWidth(kLogMinimumWidth);

    auto *addressRow = new QHBoxLayout;
    addressRow->addWidget(m_urlEdit);
    addressRow->addWidget(m_loadButton);
    addressRow->addWidget(m_contestsCombo);
    addressRow->addWidget(m_refreshButton);
    addressRow->addWidget(m_openNormallyButton);
    auto *benchRow = new QHBoxLayout;
    benchRow->addWidget(m_testBench);
    benchRow->addWidget(m_log);
    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->addLayout(addressRow);
    pageLayout->addLayout(benchRow);

    connect(m_loadButton, &QPushButton::pressed, this, &FormsDetectorUI::slot_loadURL);
    connect(m_refreshButton, &QPushButton::pressed, this, &FormsDetectorUI::slot_updateContestsList);
    connect(m_openNormallyButton, &QPushButton::pressed, this, &FormsDetectorUI::slot_switchOpeningMode);
    // Written while the log is still empty, so it goes in without an empty block before it (see
    // appendToLog).
    appendToLog(QStringLiteral("Initialisation ...\n"));
    connect(m_testBench, &FormsDetectorWebView::sig_message, this, &FormsDetectorUI::appendToLog);
    // Activation, not a change of selection: the same entry chosen again
    // loads again.
    connect(m_contestsCombo, QOverload<int>::of(&QComboBox::activated), this, &FormsDetectorUI::slot_loadContest);

    addFunctionKeys();
    slot_updateContestsList();
}

void FormsDetectorUI::addFunctionKeys()
{
    // F6 and F9 to F11 are left free; each entry pairs a key with the call it triggers.
    const QList<QPair<Qt::Key, std::function<void()>>> keys{
        {Qt::Key_F1, [this] { m_testBench->slot_switchAnalyser(); }},
        {Qt::Key_F2, [this] { m_testBench->slot_switchDetectionMode(); }},
        {Qt::Key_F3, [this] { m_testBench->slot_printJavascript(); }},
        {Qt::Key_F4, [this] { m_testBench->slot_toggleJavascriptEngine(); }},
        {Qt::Key_F5, [this] { m_testBench->slot_executeDetection(); }},
        {Qt::Key_F7, [this] { m_log->clear(); }},
        {Qt::Key_F8, [this] { m_testBench->slot_interruptProcess(); }},
        {Qt::Key_F12, [this] { m_testBench->slot_startUnitTests(); }},
    };
    for (const auto &key : keys) {
        // Parented to this widget, a shortcut fires by Qt's default window context while the
        // window holding this page is active; without auto-repeat a held key triggers once.
        auto *shortcut = new QShortcut(QKeySequence(key.first), this);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, key.second);
    }
}

// A contest whose cron-ready date is already past is left out, one falling exactly now is kept;
// otherwise it is worth testing only if some step autofills by keyboard simulation, so a contest
// without steps is left out.
bool FormsDetectorUI::isWorthTesting(const DataContest &contest)
{
    if (contest.getCronReadyDate() < Clock::now())
        return false;
    for (const DataContestStep &step : contest.getSteps()) {
        if (step.getAutofillMode() == DataContestStep::KeyboardSimulation)
            return true;
    }
    return false;
}

void FormsDetectorUI::slot_updateContestsList()
{
    // Each item carries its contest ID as data; slot_loadContest looks the contest up by that ID,
    // not by row.
    m_contestsCombo->clear();
    for (const DataContest &contest : memberContests()) {
        if (!isWorthTesting(contest))
            continue;
        // Contest 42 titled Quiz shows as "#42 : Quiz".
        m_contestsCombo->addItem(QLatin1Char('#') + QString::number(contest.getID()) + QStringLiteral(" : ")
                                     + contest.getTitle(),
                                 contest.getID());
    }
}

void FormsDetectorUI::slot_switchOpeningMode()
{
    m_openNormally = !m_openNormally;
}

void FormsDetectorUI::slot_loadURL()
{
    const QUrl url(m_urlEdit->text(), QUrl::TolerantMode);
    if (!url.isValid()) {
        appendToLog(QStringLiteral("L'URL n'est pas valide !\n"));
        return;
    }
    m_testBench->load(url);
}

void FormsDetectorUI::appendToLog(const QString &text)
{
    // Pages and the service write in here: their text is never read as
    // markup, as QTextEdit::append would when it looks like some.
    QScrollBar *scrollBar = m_log->verticalScrollBar();
    // Read before inserting: the log follows new text only if the reader was already at the
    // bottom.
    const bool atBottom = scrollBar->value() == scrollBar->maximum();
    QTextCursor cursor(m_log->document());
    cursor.movePosition(QTextCursor::End);
    if (!m_log->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
    if (atBottom)
        scrollBar->setValue(scrollBar->maximum());
}

void FormsDetectorUI::slot_loadContest(int index)
{
    const QMap<uint, DataContest> &contests = memberContests();
    // A contest dropped from the profile since the last refresh is not found, and the choice is
    // ignored.
    const auto contest = contests.constFind(m_contestsCombo->itemData(index).toUInt());
    if (contest == contests.cend())
        return;
    // Set in both modes: slot_loadURL reads the address back from the field.
    m_urlEdit->setText(contest->getPageURL());
    if (m_openNormally)
        emit sig_openContestDisplay(contest->getID());
    else
        slot_loadURL();
}
