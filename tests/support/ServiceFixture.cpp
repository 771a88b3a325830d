/*
 * Points the program's network singleton at a freshly started fake service, and lets tests inspect
 * the replies that the singleton's access manager still owns. Replies are found as children of
 * that manager by exact URL path, so a reply that has already been deleted no longer counts.
 */
#include "ServiceFixture.h"

#include "Connectivity.h"

#include <QNetworkReply>

#include <algorithm>

namespace {

QList<QNetworkReply *> repliesTo(const QString &path)
{
    QList<QNetworkReply *> found;
    const QList<QNetworkReply *> replies
        = Connectivity::instance()->getNetworkAccessManager()->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies) {
        if (reply->url().path() == path)
            found << reply;
    }
    return found;
}

} // namespace

std::unique_ptr<FakeService> startServiceForClient()
{
    auto service = std::make_unique<FakeService>();
    // A failed start returns before the singleton is touched, so its settings stay as they were.
    if (!service->start())
        return nullptr;
    Connectivity *connectivity = Connectivity::instance();
    connectivity->setHostname(service->host());
    // Should the platform announce a network change, its check stays on loopback.
    connectivity->setReferenceSite(QStringLiteral("127.0.0.1"), FakeService::closedPort());
    connectivity->setOnlineStateOverride(true);
    return service;
}

bool hasReplyTo(const QString &path)
{
    return !repliesTo(path).isEmpty();
}

bool hasPendingReplyTo(const QString &path)
{
    const QList<QNetworkReply *> replies = repliesTo(path);
    return std::any_of(replies.cbegin(), replies.cend(), [](const QNetworkReply *reply) { return !reply->isFinished(); });
}
