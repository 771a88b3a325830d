#ifndef SERVICEPAGES_H
#define SERVICEPAGES_H

#include "FakeService.h"

#include <QString>

class DemoState;

// The pages of the service's HTML application that the main window shows,
// in small: the home page (greeting and summary through the bridge object, a
// command left in a comment until the program says it carried it out), the
// contest list and the prizes (link commands, the bridge's status requests,
// the removal script), the next contest, the member's account, and a plain
// page for every other page of the menus. Each answers only with the
// member's key of the session under way; otherwise it says the login
// expired, as the service does. The account page can end the session on the
// service's side, as a login that expires ends it, to show the program's
// silent re-login.
class ServicePages
{
public:
    ServicePages() = delete;

    static void add(FakeService &service, DemoState &state);

private:
    using Request = FakeService::Request;
    using Reply = FakeService::Reply;

    static Reply home(const DemoState &state);
    static Reply homeSummary(const DemoState &state);
    static Reply contestsList(const DemoState &state);
    static Reply prizes(const DemoState &state);
    static Reply nextContest(const Request &request, const DemoState &state);
    static Reply account();
    static Reply resource(const QString &name, const QByteArray &contentType);
};

#endif // SERVICEPAGES_H
