// The program's own command line and the text a second start hands to the
// running instance are read alike: for any arguments without blanks, the
// joined text a second start sends reads as the command line it came from.
// The text is read without harm whatever it holds, and never ends the process.
#include "FuzzSupport.h"

#include "Arguments.h"

#include <QList>
#include <QStringList>

#include <vector>

namespace {

QString describe(const Arguments &arguments)
{
    return QStringLiteral("contest %1, server \"%2\", flags %3%4%5%6%7")
        .arg(arguments.getContestID())
        .arg(arguments.getServerName())
        .arg(int(arguments.isAutoConnexion()))
        .arg(int(arguments.isStartMinimized()))
        .arg(int(arguments.isDebugFileEnabled()))
        .arg(int(arguments.isClearCacheRequested()))
        .arg(int(arguments.isClearUserDataRequested()));
}

bool readsAsCommandLine(const QString &argument)
{
    // "-h" ends the process with the usage, which only the command line obeys.
    return !argument.isEmpty() && !argument.contains(QLatin1Char(' ')) && argument != QLatin1String("-h")
           && argument != QLatin1String("--help");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    QList<QByteArray> pieces;
    while (input.remaining_bytes() > 0 && pieces.size() < 16)
        pieces << Fuzz::bytes(input, 64);

    const Arguments fromText(QString::fromUtf8(pieces.join(' ')));
    describe(fromText);

    std::vector<QByteArray> arguments{QByteArrayLiteral("tolvi")};
    for (const QByteArray &piece : pieces) {
        if (!readsAsCommandLine(QString::fromUtf8(piece)) || piece.contains('\0'))
            return 0;
        arguments.push_back(piece);
    }
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int argc = int(arguments.size());

    const Arguments commandLine(argc, argv.data());
    const Arguments secondStart(Arguments::joinArguments(argc, argv.data()));
    FUZZ_CHECK(describe(commandLine) == describe(secondStart),
               describe(commandLine) + QStringLiteral(" / ") + describe(secondStart));
    return 0;
}
