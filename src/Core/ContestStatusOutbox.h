#ifndef CONTESTSTATUSOUTBOX_H
#define CONTESTSTATUSOUTBOX_H

#include "ContestParticipationQueue.h"
#include "ContestStatusFile.h"

#include <QString>

#include <memory>

// The member's contest statuses on their way to the service, for the one
// account they were made under. Nothing goes out unless that account is the
// one logged in, so no status ever travels under another member's key. When
// the account's session ends, what the service has not acknowledged is kept
// in a file and goes out first after the same account's next login.
class ContestStatusOutbox
{
public:
    explicit ContestStatusOutbox(const QString &filePath);
    // Keeps what is still undelivered; sends nothing.
    ~ContestStatusOutbox();

    ContestStatusOutbox(const ContestStatusOutbox &) = delete;
    ContestStatusOutbox &operator=(const ContestStatusOutbox &) = delete;

    // 0 while no account's statuses are held.
    uint getAccountId() const;
    // Makes the account's statuses the ones held, those kept from its last
    // session first. Another account's are kept for it first. Nothing
    // happens when the account's are already held.
    void open(uint accountId);
    // Keeps what is undelivered for the account and holds nothing any more.
    void close();

    // False (and nothing queued) while no account's statuses are held.
    bool add(uint contestId, int set);
    // One pass of the periodic sender, only while the holder is logged in;
    // its debug lines go under the caller's function.
    void sendWaiting(const char *function);
    // Tries once to deliver, in one request, every undelivered status of the
    // holder, which must be logged in; true when that request succeeded or
    // was not needed.
    bool flush();

    // A report sent outside the queue (see ContestParticipationQueue).
    void holdBack(uint contestId);
    void release(uint contestId, int set, bool delivered);

    const ContestParticipationQueue &getQueue() const;
    const ContestStatusFile &getFile() const;

private:
    bool isHolderLoggedIn() const;
    ContestStatusFile::Statuses undelivered() const;
    void keepUndelivered();

    ContestStatusFile m_file;
    uint m_accountId = 0;
    std::unique_ptr<ContestParticipationQueue> m_queue;
};

#endif // CONTESTSTATUSOUTBOX_H
