#ifndef REQUESTLOG_H
#define REQUESTLOG_H

#include "FakeService.h"

#include <QByteArray>
#include <QString>

// The development service's account of what crossed the wire, on standard
// output: one line per request (the site when it is not the service's,
// method, path, the query as sent and the answer's status), then the form
// body, decoded, on a line of its own. The values of the secrets are masked
// wherever they appear.
//
//     GET /index.php?is_app=1&app_version=0.9.20&auth_key=******** 200
//     organiser POST /velo/participation 200
//         form: civilite=mme&prenom=Camille&...
class RequestLog
{
public:
    RequestLog() = delete;

    // The logger of one site; siteName is empty for the service itself.
    static FakeService::Logger logger(const QString &siteName);

    static QByteArray maskedQuery(const QByteArray &rawQuery);
    static QString formText(const FakeService::ItemList &items);

private:
    static QByteArray entry(const QString &siteName, const FakeService::Request &request,
                            const FakeService::Reply &reply);
};

#endif // REQUESTLOG_H
