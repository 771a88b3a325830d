#ifndef VIEWOFKIND_H
#define VIEWOFKIND_H

#include <QString>
#include <QWidget>

#include <memory>

class FakeService;
class QUrl;
class QWebView;
class WebViewDialog;

// A view of one of the kinds the program shows pages in, loading a page:
// for the tests of what every view does. The kinds: "plain" (the program's
// view as it is), "app" (the service's application), "contest", "detector"
// (the forms detector's), "page" (a bare view on the program's page alone,
// as the encoder's), "dialog" (the popup dialog) and "window" (a window
// that a page opened).
//
//     ViewOfKind view;
//     QVERIFY(view.load(QStringLiteral("contest"), url, m_sites.service()));
//     ... view.get() shows url ...
class ViewOfKind
{
public:
    ViewOfKind();
    ~ViewOfKind();

    ViewOfKind(const ViewOfKind &) = delete;
    ViewOfKind &operator=(const ViewOfKind &) = delete;

    // Builds the view and starts loading url in it; a window, from a page of
    // site that opens it. False when the window did not come.
    bool load(const QString &kind, const QUrl &url, FakeService &site);
    // The view that loads url.
    QWebView *get() const;

private:
    QWidget m_owner;
    std::unique_ptr<QWebView> m_view;
    std::unique_ptr<WebViewDialog> m_dialog;
    QWebView *m_loading = nullptr;
};

#endif // VIEWOFKIND_H
