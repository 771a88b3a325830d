#ifndef INCOMPLETEPROFILEDIALOG_H
#define INCOMPLETEPROFILEDIALOG_H

#include <QDialog>

class Ui_IncompleteProfileDialog;

// Asks, before a contest opens, whether the member wants to complete a
// profile that autofill cannot fill forms from. It only records the answer;
// the caller runs it modally and reads isAnswerYes() and isDontShowAgain()
// afterwards. Closed without a button, both stay true.
class IncompleteProfileDialog : public QDialog
{
    Q_OBJECT

public:
    explicit IncompleteProfileDialog(QWidget *parent = nullptr);
    ~IncompleteProfileDialog() override;

    bool isAnswerYes() const { return m_answerYes; }
    bool isDontShowAgain() const { return m_dontShowAgain; }

private slots:
    void slot_yes();
    void slot_no();

private:
    void answer(bool yes);

    Ui_IncompleteProfileDialog *ui;
    bool m_answerYes = true;
    bool m_dontShowAgain = true;
};

#endif // INCOMPLETEPROFILEDIALOG_H
