// tolvi-script-cipher PASSPHRASE_FILE OUTPUT_DIR QRC_FILE NAME=SOURCE[+SOURCE...]...
//
// Build step: enciphers each script library the way the program reads it
// (Blowfish, electronic codebook, the key the program derives from the pass
// phrase, zero bytes up to a whole block) into OUTPUT_DIR/NAME, and writes a
// resource list that compiles them in as ":/scripts/resources/NAME". A
// library made of several sources is their text joined by line feeds.

#include "BlowfishCipher.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

constexpr int kBlockSize = 8;

bool fail(const QString &message)
{
    std::fprintf(stderr, "tolvi-script-cipher: %s\n", qPrintable(message));
    return false;
}

bool readFile(const QString &path, QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + path);
    data = file.readAll();
    return true;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return fail(QStringLiteral("cannot write ") + path);
    return true;
}

// The program reads a library up to its first zero byte, so a source must
// hold none.
bool readLibrary(const QStringList &sources, QByteArray &text)
{
    for (const QString &source : sources) {
        QByteArray part;
        if (!readFile(source, part))
            return false;
        if (part.contains('\0'))
            return fail(source + QStringLiteral(" holds a zero byte"));
        if (!text.isEmpty())
            text += '\n';
        text += part;
    }
    return true;
}

bool encipherLibrary(const QByteArray &key, const QString &outputDir, const QString &name,
                     const QStringList &sources)
{
    QByteArray text;
    if (!readLibrary(sources, text))
        return false;
    if (text.isEmpty())
        return fail(name + QStringLiteral(" is empty"));
    if (text.size() % kBlockSize != 0)
        text.append(kBlockSize - text.size() % kBlockSize, '\0');
    BlowfishCipher cipher(key);
    const QByteArray enciphered = cipher.encrypt(text);
    if (enciphered.size() != text.size())
        return fail(QStringLiteral("cannot encipher ") + name);
    return writeFile(outputDir + QLatin1Char('/') + name, enciphered);
}

QByteArray resourceList(const QString &outputDir, const QStringList &names)
{
    QByteArray qrc = "<RCC>\n  <qresource prefix=\"/scripts\">\n";
    for (const QString &name : names) {
        qrc += "    <file alias=\"resources/" + name.toUtf8() + "\">"
               + QDir(outputDir).absoluteFilePath(name).toUtf8() + "</file>\n";
    }
    qrc += "  </qresource>\n</RCC>\n";
    return qrc;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.size() < 5) {
        fail(QStringLiteral("usage: PASSPHRASE_FILE OUTPUT_DIR QRC_FILE NAME=SOURCE[+SOURCE...]..."));
        return 2;
    }
    QByteArray passPhrase;
    if (!readFile(arguments.at(1), passPhrase))
        return 1;
    const QByteArray key = BlowfishCipher::keyFromPassPhrase(passPhrase);
    const QString outputDir = arguments.at(2);
    if (!QDir().mkpath(outputDir)) {
        fail(QStringLiteral("cannot create ") + outputDir);
        return 1;
    }

    QStringList names;
    for (int i = 4; i < arguments.size(); ++i) {
        const QString &library = arguments.at(i);
        const int equals = library.indexOf(QLatin1Char('='));
        const QString name = library.left(equals);
        if (equals <= 0 || name.contains(QLatin1Char('/'))) {
            fail(QStringLiteral("bad library ") + library);
            return 2;
        }
        if (!encipherLibrary(key, outputDir, name, library.mid(equals + 1).split(QLatin1Char('+'))))
            return 1;
        names << name;
    }
    return writeFile(arguments.at(3), resourceList(outputDir, names)) ? 0 : 1;
}
