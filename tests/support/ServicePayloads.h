#ifndef SERVICEPAYLOADS_H
#define SERVICEPAYLOADS_H

#include "FakeService.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The service's replies that carry the member's data or the update channel's
// files, built as the program reads them.
class ServicePayloads
{
public:
    // A whole user-data set: the account's options as given (the service
    // sends them as texts), the profile's row, one contest with its prize,
    // every other table empty.
    static QJsonObject userData(const QJsonObject &options = {}, const QJsonObject &profile = {});
    // The user-data page's answer, its payload sent as it is (no flag set).
    static FakeService::Reply userDataReply(const QJsonObject &userData = ServicePayloads::userData());

    // The version file as the update channel publishes it: enciphered whole
    // under the key derived from the build's pass phrase, zero bytes filling
    // the last block.
    static QByteArray encipherVersionFile(const QByteArray &clearText);
    static FakeService::Reply versionFileReply(const QString &version);
};

#endif // SERVICEPAYLOADS_H
