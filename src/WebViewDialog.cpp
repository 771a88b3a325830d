#include "WebViewDialog.h"

#include "WebView.h"
#include "ui_WebViewDialog.h"

#include <QUrl>

WebViewDialog::WebViewDialog(const QUrl &url, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_WebViewDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool);
    setModal(true);
    webView = new WebView(this, false);
    ui->verticalLayout->addWidget(webView);
    // The form's layout becomes the dialog's own, so the view fills the
    // whole window whatever its size.
    setLayout(ui->verticalLayout);
    webView->load(url);
}

WebViewDialog::~WebViewDialog() = default;
