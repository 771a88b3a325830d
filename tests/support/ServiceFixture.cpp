#include "ServiceFixture.h"

#include "Connectivity.h"

std::unique_ptr<FakeService> startServiceForClient()
{
    auto service = std::make_unique<FakeService>();
    if (!service->start())
        return nullptr;
    Connectivity *connectivity = Connectivity::instance();
    connectivity->setHostname(service->host());
    // Should the platform announce a network change, its check stays on loopback.
    connectivity->setReferenceSite(QStringLiteral("127.0.0.1"), FakeService::closedPort());
    connectivity->setOnlineStateOverride(true);
    return service;
}
