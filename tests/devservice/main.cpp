// prizmora-dev-service [--host 127.0.0.1] [--port 8081] [--organiser-port 8082]
//
// A local stand-in for the contest service, for running the real program
// end to end (tolvi -s 127.0.0.1:8081) as the demo member ("demo" / "demo"):
// the service's pages, the demo contests, and their organisers' site on a
// port of its own. It only ever listens on a loopback address, and writes
// every request it receives to standard output.

#include "DevService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <cstdio>

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host == QLatin1String("localhost"))
        return true;
    QHostAddress address;
    return address.setAddress(host)
        && address.protocol() == QAbstractSocket::IPv4Protocol
        && address.isInSubnet(QHostAddress(QStringLiteral("127.0.0.0")), 8);
}

bool readPort(const QString &text, quint16 *port)
{
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value > 65535) {
        std::fprintf(stderr, "Invalid port %s.\n", qPrintable(text));
        return false;
    }
    *port = quint16(value);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("prizmora-dev-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local development stand-in for the contest service."));
    parser.addHelpOption();
    const QCommandLineOption hostOption(QStringLiteral("host"),
        QStringLiteral("Loopback address to listen on (127.0.0.0/8 or localhost)."),
        QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port of the service (0: any free port)."),
        QStringLiteral("port"), QStringLiteral("8081"));
    const QCommandLineOption organiserPortOption(QStringLiteral("organiser-port"),
        QStringLiteral("Port of the contests' organisers' site (0: any free port)."),
        QStringLiteral("port"), QStringLiteral("0"));
    parser.addOption(hostOption);
    parser.addOption(portOption);
    parser.addOption(organiserPortOption);
    parser.process(app);

    const QString host = parser.value(hostOption);
    if (!isLoopbackHost(host)) {
        std::fprintf(stderr, "Refusing host %s: only 127.0.0.0/8 and localhost are served.\n", qPrintable(host));
        return 2;
    }
    quint16 port = 0;
    quint16 organiserPort = 0;
    if (!readPort(parser.value(portOption), &port) || !readPort(parser.value(organiserPortOption), &organiserPort))
        return 2;

    DevService service;
    const QString bindHost = host == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : host;
    if (!service.start(bindHost, port, organiserPort)) {
        std::fprintf(stderr, "Cannot listen on %s (ports %u and %u).\n", qPrintable(host), port, organiserPort);
        return 1;
    }
    std::printf("Listening on http://%s:%u/\n", qPrintable(host), unsigned(service.getServicePort()));
    std::printf("Organisers' site on %s\n", qPrintable(service.getOrganiserBase()));
    std::fflush(stdout);
    return app.exec();
}
