#include "SystemInfo.h"

#include <QSysInfo>

namespace {

// Unknown to Qt outside Windows builds, hence the raw values.
struct VersionName {
    int winVersion;
    const char *name;
};

const VersionName kVersionNames[] = {
    {0x0010, "NT"},
    {0x0020, "Windows2000"},
    {0x0030, "XP"},
    {0x0040, "XP Professional x64 Edition"},
    {0x0080, "Vista"},
    {0x0090, "Windows7"},
    {0x00a0, "Windows8"},
    {0x00b0, "Windows8.1"},
};

int currentWindowsVersion()
{
#ifdef Q_OS_WIN
    // The service still expects these legacy names, which only the
    // deprecated enumeration gives.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return static_cast<int>(QSysInfo::windowsVersion());
    QT_WARNING_POP
#else
    return 0;
#endif
}

} // namespace

QString SystemInfo::getPlatform()
{
    // What the service expects, whatever the build platform.
    return QStringLiteral("Windows");
}

QString SystemInfo::getPlatformVersion()
{
    return getWindowsVersionName(currentWindowsVersion());
}

QString SystemInfo::getWindowsVersionName(int winVersion)
{
    for (const VersionName &entry : kVersionNames) {
        if (entry.winVersion == winVersion)
            return QString::fromLatin1(entry.name);
    }
    return QStringLiteral("Unknow Windows version");
}
