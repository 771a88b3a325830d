#ifndef CACHESWEEP_H
#define CACHESWEEP_H

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// The reading of a disk cache's entries for the member's secrets. Judging a
// full cache opens and unpacks thousands of pages, seconds of work: a sweep
// reads on a worker of its own, while the window goes on, only the folder
// of the entries the cache has filed (not those it is still writing), with
// a reader that changes nothing; the cache that owns the folder removes
// what it found.
class CacheSweep : public QObject
{
    Q_OBJECT

public:
    struct Findings {
        // The entries that hold one of the secrets.
        QList<QUrl> addresses;
        // The files of the entries' folder that could not be read as
        // entries of this version, filed under their own address.
        QStringList unreadable;
        // Whether every entry was read.
        bool whole = false;
    };

    // Reads every entry filed under the cache's folder, as DiskCache judges
    // one (its address and headers; its body too, as it comes, when it may
    // be text and secrets are given). isCut is asked before each entry: when
    // it says so, the reading stops there.
    static Findings find(const QString &directory, const QStringList &secrets,
                         const std::function<bool()> &isCut = {});

    CacheSweep(const QString &directory, const QStringList &secrets, QObject *parent = nullptr);
    // Stops the worker and waits for it.
    ~CacheSweep() override;

    void start();
    // Ends the reading at the next entry and waits for the worker: what it
    // found so far is kept, and sig_finished no longer comes.
    void stop();
    // What was found: once sig_finished came, or after stop().
    const Findings &getFindings() const;

signals:
    // The worker read every entry; sent on the thread that started it.
    void sig_finished();

private:
    const QString m_directory;
    const QStringList m_secrets;
    Findings m_findings;
    std::unique_ptr<QThread> m_worker;
    std::atomic<bool> m_cut{false};
};

#endif // CACHESWEEP_H
