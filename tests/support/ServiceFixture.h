#ifndef SERVICEFIXTURE_H
#define SERVICEFIXTURE_H

#include "FakeService.h"

#include <memory>

// A started fake service that the program's network singleton talks to, with
// the reachability checks kept on loopback. Null when the service could not
// start. Connectivity::destroy() undoes the pointing.
std::unique_ptr<FakeService> startServiceForClient();

#endif // SERVICEFIXTURE_H
