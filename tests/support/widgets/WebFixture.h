#ifndef WEBFIXTURE_H
#define WEBFIXTURE_H

#include "FakeService.h"

#include <memory>

// The sites a web-view test loads pages from: the service the program talks
// to, and another site on another port (both on loopback), over a fresh
// program state for each test.
//
//     void init() { QVERIFY(m_sites.start()); }
//     void cleanup() { m_sites.stop(); }
class WebFixture
{
public:
    // Empties the sandbox and the program state, then starts both sites.
    bool start();
    // Carries out the views' pending deletions before the shared access
    // manager that they hold goes, then stops both sites.
    void stop();

    FakeService &service() const;
    FakeService &otherSite() const;

private:
    std::unique_ptr<FakeService> m_service;
    std::unique_ptr<FakeService> m_otherSite;
};

#endif // WEBFIXTURE_H
