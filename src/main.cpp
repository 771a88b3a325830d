#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Dunmarel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tolvi"));
    QCoreApplication::setApplicationVersion(QStringLiteral("0.9.20"));

    QTextStream(stdout) << "Tolvi " << QCoreApplication::applicationVersion()
                        << ": the application shell is not built yet.\n";
    return 0;
}
