#ifndef SERVICEFIXTURE_H
#define SERVICEFIXTURE_H

#include "FakeService.h"

#include <memory>

// A started fake service that the program's network singleton talks to, with
// the reachability checks kept on loopback. Null when the service could not
// start. Connectivity::destroy() undoes the pointing.
std::unique_ptr<FakeService> startServiceForClient();

// Whether a reply of the shared access manager to the service page at path
// ("/page.php") still exists (read replies are deleted soon after), or is
// still waiting for its answer.
bool hasReplyTo(const QString &path);
bool hasPendingReplyTo(const QString &path);

#endif // SERVICEFIXTURE_H
