/*
 * Gives each web-view test fresh program state and two fake sites, and tears them down in order.
 */
#include "WebFixture.h"

#include "Connectivity.h"
#include "Globals.h"
#include "ServiceFixture.h"
#include "TestSandbox.h"

#include <QCoreApplication>
#include <QEvent>

bool WebFixture::start()
{
    // Globals go before the sandbox reset and come back after it, over the emptied state.
    Globals::destroy();
    TestSandbox::current()->reset();
    Globals::instance();
    m_service = startServiceForClient();
    m_otherSite = std::make_unique<FakeService>();
    return m_service && m_otherSite->start();
}

void WebFixture::stop()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Connectivity::destroy();
    m_service.reset();
    m_otherSite.reset();
}

FakeService &WebFixture::service() const
{
    return *m_service;
}

FakeService &WebFixture::otherSite() const
{
    return *m_otherSite;
}
