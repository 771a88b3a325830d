#include "Arguments.h"
#include "Globals.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(Globals::organizationName);
    QCoreApplication::setApplicationName(QStringLiteral("Tolvi"));
    QCoreApplication::setApplicationVersion(Globals::appVersion);

    // The help option prints the usage and ends the process here.
    const Arguments arguments(argc, argv);

    QTextStream(stdout) << "Tolvi " << QCoreApplication::applicationVersion()
                        << ": the application shell is not built yet.\n";
    return 0;
}
