#include "CredentialStore.h"

#include "SecretServiceProbe.h"

#include <qt5keychain/keychain.h>

#include <QDebug>
#include <QEventLoop>
#include <QMap>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <memory>

namespace {

using Answer = CredentialStore::Answer;
using Callback = CredentialStore::Callback;
using Result = CredentialStore::Result;

int s_timeout = CredentialStore::Timeout;

// What the latest call for an entry is for, until it has ended that way.
enum class Intent { Written, Removed };

struct Record {
    quint64 number = 0;
    Intent intent = Intent::Removed;
};

// One call that changes an entry.
struct Call {
    QString service;
    QString key;
    quint64 number = 0;
};

const QLatin1String WrittenWord("write");
const QLatin1String RemovedWord("remove");
const QChar Separator = QLatin1Char(' ');

QString recordsKey(const QString &service)
{
    return QStringLiteral("CredentialStore/") + service;
}

// A line per entry: the number of its latest call, what that call is for,
// the entry. Earlier versions listed the entry alone, for its removal.
QMap<QString, Record> readRecords(const QString &service)
{
    QMap<QString, Record> records;
    const QStringList lines = QSettings().value(recordsKey(service)).toStringList();
    for (const QString &line : lines) {
        bool numbered = false;
        const quint64 number = line.section(Separator, 0, 0).toULongLong(&numbered);
        if (!numbered) {
            records.insert(line, Record{0, Intent::Removed});
            continue;
        }
        const Intent intent = line.section(Separator, 1, 1) == WrittenWord ? Intent::Written : Intent::Removed;
        records.insert(line.section(Separator, 2), Record{number, intent});
    }
    return records;
}

void writeRecords(const QString &service, const QMap<QString, Record> &records)
{
    QStringList lines;
    for (auto it = records.cbegin(); it != records.cend(); ++it)
        lines << QString::number(it->number) + Separator + (it->intent == Intent::Written ? WrittenWord : RemovedWord)
                     + Separator + it.key();
    QSettings settings;
    if (lines.isEmpty())
        settings.remove(recordsKey(service));
    else
        settings.setValue(recordsKey(service), lines);
    // Read again by the next start, also after a crash.
    settings.sync();
}

Call beginCall(const QString &service, const QString &key, Intent intent)
{
    QMap<QString, Record> records = readRecords(service);
    const quint64 number = records.value(key).number + 1;
    records.insert(key, Record{number, intent});
    writeRecords(service, records);
    return Call{service, key, number};
}

// The entry's record while call is its latest; null otherwise.
std::unique_ptr<Record> latestRecord(const Call &call)
{
    const QMap<QString, Record> records = readRecords(call.service);
    const auto found = records.constFind(call.key);
    if (found == records.cend() || found->number != call.number)
        return nullptr;
    return std::make_unique<Record>(*found);
}

bool isLatest(const Call &call)
{
    return latestRecord(call) != nullptr;
}

// The latest call ended as it was meant to, or can do nothing more: nothing
// is left for a later start.
void settle(const Call &call)
{
    if (!isLatest(call))
        return;
    QMap<QString, Record> records = readRecords(call.service);
    records.remove(call.key);
    writeRecords(call.service, records);
}

// The caller of a write no longer wants it: should it land, it is removed.
void giveUp(const Call &call)
{
    if (!isLatest(call))
        return;
    QMap<QString, Record> records = readRecords(call.service);
    records[call.key].intent = Intent::Removed;
    writeRecords(call.service, records);
}

// Hands an answer to the caller: from the event loop, never inside the
// store's own signal, unless the caller gave no context.
class Reply
{
public:
    Reply(QObject *context, Callback done)
        : m_context(context),
          m_queued(context != nullptr),
          m_done(std::move(done))
    {
    }

    void operator()(const Answer &answer) const
    {
        if (!m_done)
            return;
        if (!m_queued) {
            m_done(answer);
            return;
        }
        if (!m_context)
            return;
        QMetaObject::invokeMethod(
            m_context.data(), [done = m_done, answer] { done(answer); }, Qt::QueuedConnection);
    }

private:
    QPointer<QObject> m_context;
    bool m_queued;
    Callback m_done;
};

template <class Job>
Job *makeJob(const QString &service, const QString &key)
{
    auto *job = new Job(service);
    job->setKey(key);
    // Never a clear copy in a plain file when no store is usable.
    job->setInsecureFallback(false);
    // A job is never freed before it ends: the store may still answer it.
    job->setAutoDelete(true);
    return job;
}

// The store runs its jobs one after the other, in the order they were
// started: a job started later finds what this one did.
void run(QKeychain::Job *job, const std::function<void(QKeychain::Job &)> &onEnd)
{
    QObject::connect(job, &QKeychain::Job::finished, job, [onEnd](QKeychain::Job *ended) { onEnd(*ended); });
    job->start();
}

Answer answerOf(Result result, const QString &secret = QString(), const QString &error = QString())
{
    Answer answer;
    answer.result = result;
    answer.secret = secret;
    answer.error = error;
    return answer;
}

// The keyring stayed locked: the member declined to unlock it.
bool isDeclined(const QKeychain::Job &job)
{
    return job.error() == QKeychain::AccessDenied || job.error() == QKeychain::AccessDeniedByUser;
}

Answer failure(const QKeychain::Job &job)
{
    return answerOf(isDeclined(job) ? Result::Declined : Result::Failed, QString(), job.errorString());
}

// A keyring that answers has declined what it did not keep: a dismissed
// prompt to create the first keyring ends as an error of another kind, as
// does the lack of any keyring.
void replyWriteFailure(const Call &call, const QKeychain::Job &job, const Reply &reply)
{
    const Answer failed = failure(job);
    if (failed.result == Result::Declined) {
        reply(failed);
        return;
    }
    SecretServiceProbe::look(call.service, call.key, [failed, reply](SecretServiceProbe::Finding found) {
        Answer answer = failed;
        if (found != SecretServiceProbe::Finding::NoAnswer)
            answer.result = Result::Declined;
        reply(answer);
    });
}

void lookForRemoval(const Call &call, bool afterRemoval, const Reply &reply);

// The store's library finds no entry in a keyring that stayed locked, its
// unlock prompt dismissed: the keyring itself says whether the entry is
// gone. Kept, its record stays for the next start.
void confirmRemoval(const Call &call, const Reply &reply)
{
    SecretServiceProbe::look(call.service, call.key, [call, reply](SecretServiceProbe::Finding found) {
        if (!isLatest(call)) {
            reply(answerOf(Result::Overtaken));
            return;
        }
        switch (found) {
        case SecretServiceProbe::Finding::Locked:
            reply(answerOf(Result::Declined, QString(), QStringLiteral("the keyring stayed locked")));
            return;
        case SecretServiceProbe::Finding::Unlocked:
            reply(answerOf(Result::Failed, QString(), QStringLiteral("the credential store kept the entry")));
            return;
        case SecretServiceProbe::Finding::Absent:
        case SecretServiceProbe::Finding::NoAnswer:
            break;
        }
        settle(call);
        reply(answerOf(Result::Done));
    });
}

void deleteForRemoval(const Call &call, const Reply &reply)
{
    run(makeJob<QKeychain::DeletePasswordJob>(call.service, call.key), [call, reply](QKeychain::Job &ended) {
        if (!isLatest(call)) {
            reply(answerOf(Result::Overtaken));
            return;
        }
        if (ended.error() != QKeychain::NoError && ended.error() != QKeychain::EntryNotFound) {
            reply(failure(ended));
            return;
        }
        lookForRemoval(call, true, reply);
    });
}

// Reading the entry has a locked keyring ask to unlock it: a removal then
// finds it. Missing, the entry is gone; found after its removal, it stays,
// and the record with it for the next start.
void lookForRemoval(const Call &call, bool afterRemoval, const Reply &reply)
{
    run(makeJob<QKeychain::ReadPasswordJob>(call.service, call.key), [call, afterRemoval, reply](QKeychain::Job &ended) {
        if (!isLatest(call)) {
            reply(answerOf(Result::Overtaken));
            return;
        }
        if (ended.error() == QKeychain::EntryNotFound) {
            confirmRemoval(call, reply);
            return;
        }
        if (ended.error() != QKeychain::NoError) {
            reply(failure(ended));
            return;
        }
        if (afterRemoval) {
            reply(answerOf(Result::Failed, QString(), QStringLiteral("the credential store kept the entry")));
            return;
        }
        deleteForRemoval(call, reply);
    });
}

void startRemoval(const QString &service, const QString &key, const Reply &reply)
{
    lookForRemoval(beginCall(service, key, Intent::Removed), false, reply);
}

// What the program removes of its own accord (an abandoned call's entry)
// has no caller to tell.
Reply warnIfKept(const QString &key)
{
    return Reply(nullptr, [key](const Answer &answer) {
        if (answer.result == Result::Failed || answer.result == Result::Declined)
            qWarning() << "[" << Q_FUNC_INFO << "] The entry" << key
                       << "that an abandoned call may have left is kept until the next start :" << answer.error;
    });
}

void endWrite(const Call &call, const QKeychain::Job &job, const Reply &reply)
{
    const std::unique_ptr<Record> latest = latestRecord(call);
    if (!latest) {
        reply(answerOf(Result::Overtaken));
        return;
    }
    if (job.error() != QKeychain::NoError) {
        settle(call);
        replyWriteFailure(call, job, reply);
        return;
    }
    if (latest->intent == Intent::Removed) {
        // Given up on: its caller said that nothing was kept.
        startRemoval(call.service, call.key, warnIfKept(call.key));
        reply(answerOf(Result::Overtaken));
        return;
    }
    settle(call);
    reply(answerOf(Result::Done));
}

// Told while the read waits: the keyring asks the member to unlock the entry.
void tellIfPrompting(const Call &entry, QObject *context, const std::shared_ptr<const bool> &answered,
                     const std::function<void()> &asksMember)
{
    const QPointer<QObject> caller(context);
    const bool withCaller = context != nullptr;
    SecretServiceProbe::look(entry.service, entry.key, [=](SecretServiceProbe::Finding found) {
        if (found == SecretServiceProbe::Finding::Locked && !*answered && (caller || !withCaller))
            asksMember();
    });
}

} // namespace

CredentialStore::CredentialStore(const QString &serviceName)
    : m_service(serviceName)
{
}

void CredentialStore::write(const QString &key, const QString &secret, QObject *context, const Callback &done)
{
    startWrite(key, secret, context, done);
}

quint64 CredentialStore::startWrite(const QString &key, const QString &secret, QObject *context,
                                    const Callback &done)
{
    const Call call = beginCall(m_service, key, Intent::Written);
    auto *job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(secret);
    const Reply reply(context, done);
    run(job, [call, reply](QKeychain::Job &ended) { endWrite(call, ended, reply); });
    return call.number;
}

void CredentialStore::read(const QString &key, QObject *context, const Callback &done,
                           const std::function<void()> &asksMember)
{
    const Reply reply(context, done);
    const auto answered = std::make_shared<bool>(false);
    run(makeJob<QKeychain::ReadPasswordJob>(m_service, key), [reply, answered](QKeychain::Job &ended) {
        *answered = true;
        if (ended.error() == QKeychain::NoError)
            reply(answerOf(Result::Done, static_cast<QKeychain::ReadPasswordJob &>(ended).textData()));
        else if (ended.error() == QKeychain::EntryNotFound)
            reply(answerOf(Result::NotFound, QString(), ended.errorString()));
        else
            reply(failure(ended));
    });
    if (asksMember)
        tellIfPrompting(Call{m_service, key, 0}, context, answered, asksMember);
}

void CredentialStore::remove(const QString &key, QObject *context, const Callback &done)
{
    startRemoval(m_service, key, Reply(context, done));
}

bool CredentialStore::writeAndWait(const QString &key, const QString &secret)
{
    quint64 number = 0;
    Answer answer;
    if (!wait([&](const Callback &done) { number = startWrite(key, secret, nullptr, done); }, &answer)) {
        giveUp(Call{m_service, key, number});
        return false;
    }
    m_lastError = answer.error;
    return answer.result == Result::Done;
}

bool CredentialStore::readAndWait(const QString &key, QString *secret)
{
    Answer answer;
    if (!wait([&](const Callback &done) { read(key, nullptr, done); }, &answer))
        return false;
    m_lastError = answer.error;
    if (answer.result != Result::Done)
        return false;
    *secret = answer.secret;
    return true;
}

bool CredentialStore::wait(const std::function<void(const Callback &)> &start, Answer *answer)
{
    struct State {
        bool ended = false;
        Answer answer;
        QPointer<QEventLoop> loop;
    };
    const auto state = std::make_shared<State>();
    QEventLoop loop;
    state->loop = &loop;
    // Taken as the store gives it, not at the loop's next turn: a call that
    // ended is never taken for one given up.
    start([state](const Answer &given) {
        state->ended = true;
        state->answer = given;
        if (state->loop)
            state->loop->quit();
    });
    if (!state->ended) {
        QTimer::singleShot(s_timeout, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!state->ended) {
        m_lastError = QStringLiteral("the credential store did not answer");
        return false;
    }
    *answer = state->answer;
    return true;
}

void CredentialStore::undoAbandonedCalls()
{
    const QMap<QString, Record> records = readRecords(m_service);
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        // A write that an earlier run left going is the member's choice,
        // kept if it landed: the settings refer to it.
        if (it->intent == Intent::Removed)
            startRemoval(m_service, it.key(), warnIfKept(it.key()));
    }
}

const QString &CredentialStore::getLastError() const
{
    return m_lastError;
}

void CredentialStore::setTimeout(int milliseconds)
{
    s_timeout = milliseconds;
}
