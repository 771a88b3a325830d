/*
 * Reports one contest participation, a contest id with a set number, to the service. It is sent
 * either alone and asynchronously, or packed with others in one blocking request. A single send
 * keeps its reply in m_pendingReply, and the reply's finished signal reaches
 * slot_processServerResponse. That slot clears the reply and marks the participation sent only on
 * a parsed response without error. The packed send skips participations already sent or still
 * pending, waits up to 30 seconds, and marks the packed ones sent only when the whole batch
 * succeeds. Each failure goes to the remote log with its own numeric code.
 */
#include "ContestParticipation.h"

#include "Connectivity.h"
#include "RemoteLog.h"
#include "ServerRequest.h"
#include "ServerResponse.h"

#include <QDebug>
#include <QNetworkReply>

namespace {

const QString kContestIdVariable = QStringLiteral("cid");
const QString kSetVariable = QStringLiteral("set");
const int kPackedTimeoutSeconds = 30;

void report(uint code, const char *function, const QString &text, int line)
{
    RemoteLog::instance()->sendError(code, function, text, "Core/ContestParticipation", line);
}

} // namespace

ContestParticipation::ContestParticipation(uint contestId, int set)
    : QObject(nullptr)
    , m_contestId(contestId)
    , m_set(set)
    , m_sent(false)
{
}

// An outstanding reply is left to run out; it reaches nobody.
ContestParticipation::~ContestParticipation() = default;

// Equality ignores the sent and pending state: two objects for the same contest and set compare
// equal either way.
bool ContestParticipation::operator==(const ContestParticipation &other) const
{
    return m_contestId == other.m_contestId && m_set == other.m_set;
}

uint ContestParticipation::getContestId() const
{
    return m_contestId;
}

int ContestParticipation::getSet() const
{
    return m_set;
}

bool ContestParticipation::isSent() const
{
    return m_sent;
}

bool ContestParticipation::isPending() const
{
    return !m_pendingReply.isNull();
}

bool ContestParticipation::send()
{
    // An already-sent or still-pending participation returns true without a second request, so
    // repeated calls never duplicate the report.
    if (isPending() || m_sent)
        return true;

    ServerRequest request(Connectivity::AppSendContestsStatus, false);
    request.addGETVariable(kContestIdVariable, QString::number(m_contestId), true);
    request.addGETVariable(kSetVariable, QString::number(m_set), true);
    m_pendingReply = request.generateRequest(false);
    if (!m_pendingReply) {
        report(1031, Q_FUNC_INFO, QStringLiteral("Unable to generate request"), __LINE__);
        return false;
    }
    connect(m_pendingReply, &QNetworkReply::finished,
            this, &ContestParticipation::slot_processServerResponse);
    return true;
}

void ContestParticipation::slot_processServerResponse()
{
    if (!m_pendingReply)
        return;
    QNetworkReply *reply = m_pendingReply;
    // The reply is dropped before parsing, so every early return below leaves the participation
    // neither pending nor sent, and a later send() can retry.
    m_pendingReply.clear();

    ServerResponse response(true);
    const int result = response.parse(reply);
    if (result == ServerResponse::NetworkError)
        reply->deleteLater();
    if (result != ServerResponse::Parsed) {
        report(1032, Q_FUNC_INFO, QStringLiteral("Unable to read the response : ") + response.getLastError(), __LINE__);
        return;
    }
    // Any error code below 1, zero or negative, counts as success.
    if (response.getError() < 1) {
        m_sent = true;
        return;
    }
    report(2015, Q_FUNC_INFO,
           QStringLiteral("Unable to send a contest participation : ") + response.getMessage(), __LINE__);
}

bool ContestParticipation::send(const QList<ContestParticipation *> &participations)
{
    // An empty list succeeds without any request.
    if (participations.isEmpty())
        return true;
    qDebug() << "[" << Q_FUNC_INFO << "] Flushing " << participations.size()
             << " contest participations ...";

    ServerRequest request(Connectivity::AppSendContestsStatus, false);
    request.addPOSTVariable(QStringLiteral("packed"), QStringLiteral("1"), true);
    QList<ContestParticipation *> packed;
    for (ContestParticipation *participation : participations) {
        if (participation->isSent() || participation->isPending())
            continue;
        // Each packed participation adds one more cid and set pair under the same names, in list
        // order. For example, two participations give cid, set, cid, set after packed=1.
        request.addPOSTVariable(kContestIdVariable, QString::number(participation->m_contestId), false);
        request.addPOSTVariable(kSetVariable, QString::number(participation->m_set), false);
        packed << participation;
    }
    // When every participation was already sent or pending, no request goes out and the call still
    // succeeds.
    if (packed.isEmpty())
        return true;

    QNetworkReply *reply = request.generateRequest(true);
    if (!reply) {
        report(1027, Q_FUNC_INFO, QStringLiteral("Unable to generate the request !"), __LINE__);
        return false;
    }
    ServerResponse response(true);
    // The call blocks here for up to 30 seconds waiting for the batch reply.
    const int result = response.waitForReply(reply, kPackedTimeoutSeconds);
    if (result == ServerResponse::NetworkError)
        reply->deleteLater();
    if (result != ServerResponse::Parsed) {
        report(1033, Q_FUNC_INFO, QStringLiteral("Unable to read the response : ") + response.getLastError(), __LINE__);
        return false;
    }
    // One error code covers the whole batch, so none of its participations is marked sent and all
    // stay eligible for the next flush.
    if (response.getError() >= 1) {
        report(2014, Q_FUNC_INFO,
               QStringLiteral("Unable to send contests participations : ") + response.getMessage(), __LINE__);
        return false;
    }
    qDebug() << response.getRawData();
    // Delivered: a later send must not repeat them, while a failure above
    // leaves them waiting for the next one.
    for (ContestParticipation *participation : packed)
        participation->m_sent = true;
    return true;
}
