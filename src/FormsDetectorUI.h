#ifndef FORMSDETECTORUI_H
#define FORMSDETECTORUI_H

#include <QWidget>

class DataContest;
class FormsDetectorWebView;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTextEdit;

// The developers' forms-detector page of the main window: the detector's
// test bench framed by an address field, the member's contests worth
// testing, a log of what the bench says, and function keys that drive it:
//   F1 analyser, F2 detection mode, F3 print the scripts, F4 JavaScript,
//   F5 detect, F7 clear the log, F8 interrupt, F12 run the service's tests.
//
// A contest chosen in the list is loaded in the bench or, with "Ouvrir
// normalement" on, handed to the main window through
// sig_openContestDisplay, to be played in the contest page as a member
// would. The list is filled once, and again only by its "MAJ" button.
class FormsDetectorUI : public QWidget
{
    Q_OBJECT

public:
    explicit FormsDetectorUI(QWidget *parent = nullptr);

    FormsDetectorWebView *getTestBench() const { return m_testBench; }

signals:
    void sig_openContestDisplay(uint contestID);

private slots:
    void slot_updateContestsList();
    void slot_switchOpeningMode();
    void slot_loadURL();
    void slot_loadContest(int index);

private:
    static bool isWorthTesting(const DataContest &contest);
    void appendToLog(const QString &text);
    void addFunctionKeys();

    QLineEdit *m_urlEdit;
    QPushButton *m_loadButton;
    QComboBox *m_contestsCombo;
    QPushButton *m_refreshButton;
    QPushButton *m_openNormallyButton;
    FormsDetectorWebView *m_testBench;
    QTextEdit *m_log;
    bool m_openNormally = false;
};

#endif // FORMSDETECTORUI_H
