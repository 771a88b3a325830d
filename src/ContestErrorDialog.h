#ifndef CONTESTERRORDIALOG_H
#define CONTESTERRORDIALOG_H

#include <QDialog>

class AppWebView;

// A small tool window over the contest page that frames the service's page
// on which the member tells what went wrong with a contest. The page is an
// application page (bridge object, internal links); its "hide" link closes
// the window. The caller builds it on its stack, calls load() and exec().
class ContestErrorDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ContestErrorDialog(QWidget *parent = nullptr);
    ~ContestErrorDialog() override;

    void load(uint contestId);

    AppWebView *getView() const { return view; }

private:
    AppWebView *view;
};

#endif // CONTESTERRORDIALOG_H
