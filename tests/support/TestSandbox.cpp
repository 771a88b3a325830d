/*
 * Makes a private temporary tree and points HOME and the XDG variables at folders inside it before
 * anything reads them, remembering the latest sandbox for current(). reset() empties only the home
 * part between test cases; the runtime folder is kept.
 */
#include "TestSandbox.h"

#include <QDir>
#include <QFile>
#include <QSettings>

TestSandbox *TestSandbox::s_current = nullptr;

namespace {

const char *const kLocations[][2] = {
    {"HOME", "home"},
    {"XDG_CONFIG_HOME", "home/.config"},
    {"XDG_DATA_HOME", "home/.local/share"},
    {"XDG_CACHE_HOME", "home/.cache"},
    // The user's own directory for sockets and locks (the single-instance
    // lock among them), which must be the owner's alone.
    {"XDG_RUNTIME_DIR", "runtime"},
};

} // namespace

TestSandbox::TestSandbox()
    : m_root(QDir::tempPath() + QStringLiteral("/tolvi-test-XXXXXX"))
{
    if (!m_root.isValid())
        qFatal("TestSandbox: cannot create a temporary directory");
    for (const auto &location : kLocations)
        qputenv(location[0], QDir(m_root.path()).filePath(QLatin1String(location[1])).toLocal8Bit());
    createLocations();
    s_current = this;
}

TestSandbox::~TestSandbox()
{
    // Only the current sandbox clears the pointer, so destroying an older one leaves the newer one
    // reachable.
    if (s_current == this)
        s_current = nullptr;
}

bool TestSandbox::isValid() const
{
    return m_root.isValid();
}

QString TestSandbox::getRoot() const
{
    return m_root.path();
}

void TestSandbox::reset() const
{
    // The settings store is cleared and synced before the home tree goes, then the folders are
    // made again so every variable still names an existing path.
    QSettings().clear();
    QSettings().sync();
    QDir(QDir(m_root.path()).filePath(QStringLiteral("home"))).removeRecursively();
    createLocations();
}

TestSandbox *TestSandbox::current()
{
    return s_current;
}

void TestSandbox::createLocations() const
{
    for (const auto &location : kLocations)
        QDir().mkpath(QDir(m_root.path()).filePath(QLatin1String(location[1])));
    QFile::setPermissions(QDir(m_root.path()).filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                              | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}
