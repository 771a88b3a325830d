#ifndef MAINWINDOWFIXTURE_H
#define MAINWINDOWFIXTURE_H

#include "AppWebView.h"
#include "Arguments.h"
#include "Clock.h"
#include "DiskCache.h"
#include "Globals.h"
#include "MainWindow.h"
#include "NetworkCookieJar.h"
#include "WebFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QIODevice>
#include <QNetworkCacheMetaData>
#include <QNetworkCookie>
#include <QSignalSpy>
#include <QUrl>
#include <QWebFrame>

#include <memory>

// A main window over a fresh program state, its member logged in against the
// fake service (every page of which answers a small HTML page unless a test
// scripts another reply), and another site beside it.
//
//     void init() { QVERIFY(m_fixture.start()); }
//     void cleanup() { m_fixture.stop(); }
class MainWindowFixture
{
public:
    static constexpr uint MemberId = 1001;

    // Timer periods set before (Clock::setInterval) apply to the window.
    bool start(const QString &arguments = QString())
    {
        if (!m_sites.start())
            return false;
        service().setDefaultReply(FakeService::Reply::text("<html><body>page</body></html>"));
        logIn(MemberId, QStringLiteral("key-1001"));
        m_arguments = std::make_unique<Arguments>(arguments);
        createWindow();
        return true;
    }

    void stop()
    {
        m_window.reset();
        Globals::instance()->getAccount()->clear();
        Clock::setNowProvider({});
        Clock::clearIntervals();
        m_sites.stop();
    }

    // Closes the window as the program's end does; a test may build a new one.
    void restart()
    {
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        createWindow();
    }

    static void logIn(uint accountId, const QString &key, int level = 1)
    {
        Globals::instance()->getAccount()->setIdentity(accountId, int(accountId), key, level);
    }

    MainWindow *window() const { return m_window.get(); }
    AppWebView *appView() const { return m_window->findChild<AppWebView *>(); }
    FakeService &service() const { return m_sites.service(); }
    FakeService &otherSite() const { return m_sites.otherSite(); }
    QUrl serviceUrl(const QString &path) const { return QUrl(service().baseUrl() + path); }

    // Waits until the application view shows the page at path, loaded.
    bool waitForAppPage(const QString &path, int timeoutMs = TestWaits::EventMs) const
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (m_loading || appView()->url().path() != path) {
            if (elapsed.hasExpired(timeoutMs))
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return true;
    }

    // A cookie of the service and a page in the disk cache: what the
    // erases of the window must take.
    bool plantWebData() const
    {
        if (!addServiceCookie())
            return false;
        Connectivity *connectivity = Connectivity::instance();
        QNetworkCacheMetaData cached;
        cached.setUrl(cachedUrl());
        cached.setSaveToDisk(true);
        QIODevice *entry = connectivity->getDiskCache()->prepare(cached);
        if (!entry)
            return false;
        entry->write("body {}");
        connectivity->getDiskCache()->insert(entry);
        return connectivity->getDiskCache()->cacheSize() > 0;
    }

    static bool addServiceCookie()
    {
        QNetworkCookie cookie("member", "1");
        cookie.setDomain(QStringLiteral("127.0.0.1"));
        cookie.setPath(QStringLiteral("/"));
        return Connectivity::instance()->getCookieJar()->insertCookie(cookie);
    }

    bool hasServiceCookies() const
    {
        return !Connectivity::instance()->getCookieJar()->cookiesForUrl(serviceUrl(QStringLiteral("x"))).isEmpty();
    }

    bool hasCachedPage() const
    {
        return Connectivity::instance()->getDiskCache()->metaData(cachedUrl()).isValid();
    }

    QString evaluate(const QString &script) const
    {
        return appView()->page()->mainFrame()->evaluateJavaScript(script).toString();
    }

private:
    QUrl cachedUrl() const { return serviceUrl(QStringLiteral("cached.css")); }

    void createWindow()
    {
        m_window = std::make_unique<MainWindow>(*m_arguments);
        m_loading = false;
        QObject::connect(appView(), &QWebView::loadStarted, [this] { m_loading = true; });
        QObject::connect(appView(), &QWebView::loadFinished, [this] { m_loading = false; });
    }

    WebFixture m_sites;
    bool m_loading = false;
    std::unique_ptr<Arguments> m_arguments;
    std::unique_ptr<MainWindow> m_window;
};

#endif // MAINWINDOWFIXTURE_H
