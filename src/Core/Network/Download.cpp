/*
 * Tracks one queued file: its target path, the byte counts its reply last reported, and how it
 * ended. Progress arrives through slot_downloadProgress, which stores both counts and emits a
 * signal without arguments, so listeners read the getters. The end comes through setFailed or
 * saveToLocation, and each of them marks the download finished.
 */
#include "Download.h"

#include <QDebug>
#include <QSaveFile>

Download::Download(const QString &location, QObject *parent)
    : QObject(parent)
    , m_location(location)
{
}

QString Download::getLocation() const
{
    return m_location;
}

qint64 Download::getBytesReceived() const
{
    return m_bytesReceived;
}

qint64 Download::getBytesTotal() const
{
    return m_bytesTotal;
}

bool Download::isFinished() const
{
    return m_finished;
}

bool Download::isSuccessful() const
{
    return m_success;
}

void Download::setFailed()
{
    m_finished = true;
    m_success = false;
}

bool Download::saveToLocation(const QByteArray &data)
{
    // Set before any check, so every return below still counts as finished, while success is set
    // only after a complete commit at the end.
    m_finished = true;

    // The older copy is replaced only once the new one is complete on disk, so
    // a failed write never leaves a half-written library behind.
    QSaveFile file(m_location);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << "[" << Q_FUNC_INFO
                   << qUtf8Printable(QStringLiteral("] Unable to open %1 file for writting !").arg(m_location));
        return false;
    }

    const qint64 written = file.write(data);
    // A short write that reported no error: nothing is committed, so the old file stays where it
    // was.
    if (written >= 0 && written != data.size()) {
        qCritical() << "[" << Q_FUNC_INFO
                    << qUtf8Printable(QStringLiteral("] Incomplete data written to %1 file (%2/%3 bytes) !")
                                          .arg(m_location)
                                          .arg(written)
                                          .arg(data.size()));
        return false;
    }
    // A negative count is a write error. Commit can still fail after a whole write, and then too
    // the old file stays.
    if (written < 0 || !file.commit()) {
        qCritical() << "[" << Q_FUNC_INFO
                    << qUtf8Printable(QStringLiteral("] Failed to write data to %1 file !").arg(m_location));
        return false;
    }

    m_success = true;
    return true;
}

void Download::slot_downloadProgress(qint64 bytesReceived, qint64 bytesTotal)
{
    m_bytesReceived = bytesReceived;
    m_bytesTotal = bytesTotal;
    emit sig_downloadProgress();
}
