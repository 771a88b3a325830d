#ifndef FUZZSUPPORT_H
#define FUZZSUPPORT_H

#include <QByteArray>
#include <QString>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares. A target checks properties, not only that
// nothing crashes: a broken property ends the run with FUZZ_CHECK, which
// libFuzzer reports as a finding with the input that broke it.
namespace Fuzz {

// Once per process, from LLVMFuzzerInitialize: an application object, the
// standard paths inside a private temporary folder, no D-Bus, and no log nor
// std::cerr (writing every line would slow the search down and tell
// nothing).
void init();

[[noreturn]] void fail(const char *check, const char *file, int line, const QString &detail);

// The next bytes of the input, at most maxLength of them, as raw bytes or as
// UTF-8 text.
QByteArray bytes(FuzzedDataProvider &input, std::size_t maxLength);
QString text(FuzzedDataProvider &input, std::size_t maxLength);
QByteArray remainingBytes(FuzzedDataProvider &input);

} // namespace Fuzz

#define FUZZ_CHECK(condition, detail) \
    do { \
        if (!(condition)) \
            Fuzz::fail(#condition, __FILE__, __LINE__, (detail)); \
    } while (false)

// Every target defines LLVMFuzzerTestOneInput; this one is shared.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);

#endif // FUZZSUPPORT_H
