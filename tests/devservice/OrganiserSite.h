#ifndef ORGANISERSITE_H
#define ORGANISERSITE_H

#include "DemoMember.h"
#include "FakeService.h"

// The sites of the demo contests' organisers, all on one origin apart from
// the service's: for each contest, "/<slug>/" opens it (a short sign-up form
// when its first step is typed, else the entry form), "/<slug>/formulaire"
// takes the sign-up and shows the entry form (civilité, names, e-mail, date
// of birth, postal code, city, the rules' box), and "/<slug>/participation"
// takes the entry and thanks the member with what it received, or asks again
// for the rules' box. The contests off the member's list open on a page that
// loads one slow address in a frame ("/<slug>/lent", its length unsaid, its
// second half held), then in a second frame once the first shows some of it,
// and takes the second away once it shows some too ("/<slug>/retire", which
// lets the held halves go); the first frame's end is told ("/<slug>/fini").
class OrganiserSite
{
public:
    OrganiserSite() = delete;

    static void add(FakeService &site);

private:
    using Request = FakeService::Request;
    using Reply = FakeService::Reply;
    using Contest = DemoMember::Contest;

    static Reply signUp(const Contest &contest);
    static Reply entryForm(const Contest &contest, const Request &request, const QString &error);
    static Reply participation(const Contest &contest, const Request &request);
    static void addFramesPage(FakeService &site, const Contest &contest);
    static QByteArray unpredictableText(int size);
};

#endif // ORGANISERSITE_H
