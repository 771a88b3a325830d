// "Cookies.txt" holds the member's persistent cookies between runs, one per
// line. Any file is read without harm; what is saved from it reads back as
// the same cookies, so that a restart loses or changes nothing; the file stays
// the owner's alone.
#include "FuzzSupport.h"

#include "Globals.h"
#include "NetworkCookieJar.h"

#include <QFile>
#include <QNetworkCookie>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

// What a run leaves in the file after starting from it.
QByteArray savedAfterRun(const QString &path)
{
    { NetworkCookieJar jar; }
    return readFile(path);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = Globals::instance()->getLocalDataLocation() + QStringLiteral("Cookies.txt");
    if (!writeFile(path, QByteArray(reinterpret_cast<const char *>(data), int(size))))
        return 0;

    const QByteArray saved = savedAfterRun(path);
    FUZZ_CHECK(QFile::permissions(path) == (QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                            | QFileDevice::ReadUser | QFileDevice::WriteUser),
               QString::number(int(QFile::permissions(path)), 16));
    const QByteArray savedAgain = savedAfterRun(path);
    FUZZ_CHECK(savedAgain == saved, QString::fromLatin1(saved.toHex()) + QStringLiteral(" / ")
                                        + QString::fromLatin1(savedAgain.toHex()));
    return 0;
}
