#include "FuzzSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <sanitizer/lsan_interface.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// Whatever a target writes (settings, the data folder, cookies) stays inside
// one folder of its own, removed when the process ends.
void isolatePaths(const QTemporaryDir &home)
{
    const QByteArray root = QFile::encodeName(home.path());
    qputenv("HOME", root);
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("XDG_RUNTIME_DIR", root);
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent");
    qputenv("QT_EXCLUDE_GENERIC_BEARER", "1");
}

} // namespace

namespace Fuzz {

void init()
{
    static QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "No temporary folder for the fuzz target\n");
        std::abort();
    }
    isolatePaths(home);
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    qInstallMessageHandler(&dropMessage);
    // The parts written with the standard library alone report on the
    // standard error stream instead of the log: dropped alike. libFuzzer and
    // the sanitizers write to the file itself, not through this stream.
    std::cerr.rdbuf(nullptr);
}

void fail(const char *check, const char *file, int line, const QString &detail)
{
    std::fprintf(stderr, "Fuzz check failed: %s\n  at %s:%d\n  %s\n", check, file, line,
                 detail.toUtf8().constData());
    std::abort();
}

QByteArray bytes(FuzzedDataProvider &input, std::size_t maxLength)
{
    const std::string taken = input.ConsumeRandomLengthString(maxLength);
    return QByteArray(taken.data(), int(taken.size()));
}

QString text(FuzzedDataProvider &input, std::size_t maxLength)
{
    return QString::fromUtf8(bytes(input, maxLength));
}

QByteArray remainingBytes(FuzzedDataProvider &input)
{
    const std::string taken = input.ConsumeRemainingBytesAsString();
    return QByteArray(taken.data(), int(taken.size()));
}

} // namespace Fuzz

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::init();
    return 0;
}

// Qt 5.15's JSON parser leaks the earlier value of a key given twice when
// that value is an array or an object ({"a":[1],"a":2} leaks 80 bytes); the
// service never sends a key twice. The parser's own frames carry no names and
// recurse with the nesting, so no suppression by frame name can reach them
// at any depth: the targets are linked with every call to
// QJsonDocument::fromJson routed through here (the linker's --wrap, see
// CMakeLists.txt), and the leak checker ignores what that one call allocates.
// The wrapper stands in for a static member function, so the document comes
// back exactly as from the function itself, whatever C would make of it.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
extern "C" QJsonDocument __real__ZN13QJsonDocument8fromJsonERK10QByteArrayP15QJsonParseError(
    const QByteArray &json, QJsonParseError *error);

extern "C" QJsonDocument __wrap__ZN13QJsonDocument8fromJsonERK10QByteArrayP15QJsonParseError(
    const QByteArray &json, QJsonParseError *error)
{
    const __lsan::ScopedDisabler qtParserLeak;
    return __real__ZN13QJsonDocument8fromJsonERK10QByteArrayP15QJsonParseError(json, error);
}
#pragma clang diagnostic pop
