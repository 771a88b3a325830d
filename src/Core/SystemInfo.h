#ifndef SYSTEMINFO_H
#define SYSTEMINFO_H

#include <QString>

// The platform strings the service receives with error reports and
// statistics.
class SystemInfo
{
public:
    SystemInfo() = delete;

    static QString getPlatform();
    static QString getPlatformVersion();
    // The name the service knows for a QSysInfo::WinVersion value, given as
    // its number so that the table does not depend on the build platform.
    static QString getWindowsVersionName(int winVersion);
};

#endif // SYSTEMINFO_H
