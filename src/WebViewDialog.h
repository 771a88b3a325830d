#ifndef WEBVIEWDIALOG_H
#define WEBVIEWDIALOG_H

#include <QDialog>

#include <memory>

class QUrl;
class Ui_WebViewDialog;
class WebView;

// One address in a small modal window above its parent: the social
// network's pages that the application view does not show itself.
class WebViewDialog : public QDialog
{
    Q_OBJECT

public:
    // Starts loading url; the caller then runs the dialog.
    WebViewDialog(const QUrl &url, QWidget *parent);
    ~WebViewDialog() override;

private:
    std::unique_ptr<Ui_WebViewDialog> ui;
    WebView *webView;
};

#endif // WEBVIEWDIALOG_H
