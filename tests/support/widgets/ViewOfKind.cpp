/*
 * Builds a web view of a named kind and starts a page in it, keeping in m_loading the view a test
 * should inspect. Most kinds load url in one view; a dialog is built with url and its inner view
 * taken; a window is followed from an opener page that the fake site serves.
 */
#include "ViewOfKind.h"

#include "AppWebView.h"
#include "ContestWebView.h"
#include "FakeService.h"
#include "FormsDetectorWebView.h"
#include "TestWaits.h"
#include "WebPage.h"
#include "WebView.h"
#include "WebViewDialog.h"

#include <QTest>
#include <QUrl>

// Defined here, where the view classes are complete, so the unique_ptr members can delete them.
ViewOfKind::ViewOfKind() = default;

ViewOfKind::~ViewOfKind() = default;

bool ViewOfKind::load(const QString &kind, const QUrl &url, FakeService &site)
{
    if (kind == QLatin1String("dialog")) {
        m_dialog = std::make_unique<WebViewDialog>(url, &m_owner);
        m_loading = m_dialog->findChild<WebView *>();
        return true;
    }
    if (kind == QLatin1String("app")) {
        m_view = std::make_unique<AppWebView>();
    } else if (kind == QLatin1String("contest")) {
        m_view = std::make_unique<ContestWebView>(nullptr);
    } else if (kind == QLatin1String("detector")) {
        m_view = std::make_unique<FormsDetectorWebView>(nullptr);
    } else if (kind == QLatin1String("page")) {
        m_view = std::make_unique<QWebView>();
        m_view->setPage(new WebPage(WebPage::OriginPolicy::EveryDocument, m_view.get()));
    } else {
        // Every other kind, "plain" and "window" among them, gets the program's plain view.
        m_view = std::make_unique<WebView>();
    }
    m_loading = m_view.get();
    if (kind != QLatin1String("window")) {
        m_view->load(url);
        return true;
    }
    site.setReply(QStringLiteral("/opener.html"),
                  FakeService::Reply::text("<script>window.open('" + url.toEncoded() + "', 'w');</script>"));
    m_view->load(QUrl(site.baseUrl() + QStringLiteral("opener.html")));
    const bool opened = QTest::qWaitFor([this] { return m_view->findChild<WebView *>() != nullptr; }, TestWaits::EventMs);
    // Null when no window opened.
    m_loading = m_view->findChild<WebView *>();
    return opened;
}

QWebView *ViewOfKind::get() const
{
    return m_loading;
}
