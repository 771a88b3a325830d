#include "ContestStatusOutbox.h"

#include "ContestParticipation.h"
#include "Globals.h"

#include <QDebug>

// Binds a ContestParticipationQueue and a ContestStatusFile to one account id, which is 0 when
// nothing is held. open moves the account's kept statuses from the file into a fresh queue. close
// and the destructor append every undelivered report to the file under that id. Sending happens
// only while the global account has that id and a non-empty auth key.
ContestStatusOutbox::ContestStatusOutbox(const QString &filePath)
    : m_file(filePath)
    , m_queue(std::make_unique<ContestParticipationQueue>())
{
}

ContestStatusOutbox::~ContestStatusOutbox()
{
    keepUndelivered();
}

uint ContestStatusOutbox::getAccountId() const
{
    return m_accountId;
}

void ContestStatusOutbox::open(uint accountId)
{
    // open(0) while holding an account just closes it.
    if (accountId == m_accountId)
        return;
    close();
    if (accountId == 0)
        return;
    m_accountId = accountId;
    // take removes them from the file, so they are not queued again at a later open.
    const ContestStatusFile::Statuses kept = m_file.take(accountId);
    if (!kept.isEmpty())
        qDebug() << "[" << Q_FUNC_INFO << "]" << kept.size() << "contest statuses kept from the last session";
    for (const ContestStatusFile::Status &status : kept)
        m_queue->add(status.first, status.second);
}

void ContestStatusOutbox::close()
{
    keepUndelivered();
    // Replies still in flight reach nobody: what they carried is in the file.
    m_queue = std::make_unique<ContestParticipationQueue>();
    m_accountId = 0;
}

bool ContestStatusOutbox::add(uint contestId, int set)
{
    if (m_accountId == 0)
        return false;
    m_queue->add(contestId, set);
    return true;
}

void ContestStatusOutbox::sendWaiting(const char *function)
{
    if (isHolderLoggedIn())
        m_queue->sendWaiting(function);
}

bool ContestStatusOutbox::flush()
{
    // When the holder is not logged in, nothing is sent and the result is false.
    return isHolderLoggedIn() && m_queue->flush();
}

void ContestStatusOutbox::holdBack(uint contestId)
{
    m_queue->holdBack(contestId);
}

void ContestStatusOutbox::release(uint contestId, int set, bool delivered)
{
    m_queue->release(contestId, set, delivered);
}

const ContestParticipationQueue &ContestStatusOutbox::getQueue() const
{
    return *m_queue;
}

const ContestStatusFile &ContestStatusOutbox::getFile() const
{
    return m_file;
}

bool ContestStatusOutbox::isHolderLoggedIn() const
{
    const Account *account = Globals::instance()->getAccount();
    // m_accountId is checked first, so an account whose ID is 0 never passes.
    return m_accountId != 0 && account->getID() == m_accountId && !account->getAuthKey().isEmpty();
}

// A report still in flight is kept too: sent twice, a status changes nothing,
// while a lost one would leave the service with an older decision.
ContestStatusFile::Statuses ContestStatusOutbox::undelivered() const
{
    ContestStatusFile::Statuses statuses;
    for (const ContestParticipation *participation : m_queue->getParticipations()) {
        // Reports in flight are included: they are not sent until their reply confirms it.
        if (!participation->isSent())
            statuses.append(qMakePair(participation->getContestId(), participation->getSet()));
    }
    return statuses;
}

void ContestStatusOutbox::keepUndelivered()
{
    // With no account held there is nothing to keep.
    if (m_accountId == 0)
        return;
    const ContestStatusFile::Statuses statuses = undelivered();
    if (statuses.isEmpty())
        return;
    if (m_file.append(m_accountId, statuses))
        qDebug() << "[" << Q_FUNC_INFO << "]" << statuses.size() << "contest statuses kept for the next session";
}
