/*
 * Holds the development service's changing state behind one mutex: the session key, the contest
 * statuses and whether the command was acknowledged. Each method holds the lock for its whole
 * body, so request threads never see a half-written value, and getStatuses hands back a copy taken
 * under the lock. Construction already opens a session, logIn reuses its key, and endSession
 * clears it so that the next logIn draws another.
 */
#include "DemoState.h"

#include "DemoMember.h"

#include <QByteArray>
#include <QRandomGenerator>

namespace {

QString newAuthKey()
{
    // Four random 32-bit words are 16 bytes, which hex-encode to a 32-character key.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());
}

} // namespace

DemoState::DemoState()
    : m_authKey(newAuthKey())
    , m_statuses(DemoMember::initialStatuses())
{
}

bool DemoState::isAuthKey(const QString &key) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The empty check keeps an empty auth_key from matching the key that endSession cleared.
    return !key.isEmpty() && key == m_authKey;
}

QString DemoState::logIn()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // While a session lasts, every login gets the same key, so earlier requests stay valid.
    if (m_authKey.isEmpty())
        m_authKey = newAuthKey();
    return m_authKey;
}

void DemoState::endSession()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_authKey.clear();
}

QHash<int, int> DemoState::getStatuses() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_statuses;
}

void DemoState::setStatus(int contestId, int status)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statuses.insert(contestId, status);
}

bool DemoState::isCommandAcknowledged() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commandAcknowledged;
}

void DemoState::acknowledgeCommand()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commandAcknowledged = true;
}
