#ifndef CACHEENTRYFILE_H
#define CACHEENTRYFILE_H

#include <QByteArray>
#include <QFile>
#include <QNetworkCacheMetaData>
#include <QString>

#include <functional>

// One entry of the toolkit's disk cache as it lies in its folder, read
// without changing anything: the toolkit's own reader deletes a file it
// cannot read, on whatever thread reads it. Its layout is the toolkit's
// (version 8, as in Qt 5.15): a marker, the version, the version of the
// data stream, the headers and whether the body is packed, then the body,
// packed or as it came. The file is named after its address.
class CacheEntryFile
{
public:
    // The folder of the entries under a cache's folder: the toolkit writes
    // the entries it has not finished beside it, under "prepared/".
    static QString entriesFolder(const QString &cacheDirectory);
    // The name the toolkit files an address's entry under, below the
    // entries' folder ("7/35sfyqk7.d").
    static QString fileNameOf(const QUrl &address);

    explicit CacheEntryFile(const QString &path);

    // An entry of this version of the toolkit's cache, filed under its own
    // address: one the toolkit would read, and would not delete.
    bool isReadable() const;
    const QNetworkCacheMetaData &getMetaData() const;
    // Gives the body to `take` piece by piece, until it says stop (false).
    // False when the body could not be read.
    bool readBody(const std::function<bool(const QByteArray &)> &take);

private:
    bool readHeader();

    QFile m_file;
    QNetworkCacheMetaData m_metaData;
    bool m_packed = false;
    int m_streamVersion = 0;
    bool m_readable = false;
};

#endif // CACHEENTRYFILE_H
