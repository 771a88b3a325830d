#ifndef LOADERRORPAGE_H
#define LOADERRORPAGE_H

#include <QByteArray>
#include <QWebPage>

class QUrl;

// What a view shows in place of a page that could not be loaded: the
// program's own words, in French, with the address as the logs write it. The
// address a page of the service failed on holds the member's key, and the
// engine's own page wrote it out whole, even as a link. The member reads why
// in words (the site refused or cut the connection, did not answer, is
// unknown, answered an error, its certificate was refused), and whether a
// form they sent left at all.
class LoadErrorPage
{
public:
    LoadErrorPage() = delete;

    // Whether the failure is one the member is told of: a load stopped on
    // purpose (by the member, by a newer load, by the program) is no failure,
    // nor is a document handed over to a download.
    static bool isShown(QWebPage::ErrorDomain domain, int error);

    // The page, as UTF-8 HTML. formSent: the failed load was a form's, sent
    // with a body, which trying the address again would not send. Only a page
    // that fills a view offers a link: a link in a frame may be taken to the
    // whole view. It tries the address again, or for a form leads back to it.
    static QByteArray html(const QUrl &url, QWebPage::ErrorDomain domain, int error, bool formSent,
                           bool offerLink);
};

#endif // LOADERRORPAGE_H
