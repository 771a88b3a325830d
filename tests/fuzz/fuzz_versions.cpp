// Versions from the service reach an address and a file name once they pass
// the check, and decide whether a setup program is installed: a valid version
// is digits and dots only, and valid versions compare as a strict order that
// matches their parts read as numbers.
#include "FuzzSupport.h"

#include "Updater.h"

#include <QStringList>
#include <QVector>

#include <algorithm>

namespace {

bool isDigitsAndDots(const QString &version)
{
    for (const QChar character : version) {
        if (character != QLatin1Char('.') && (character < QLatin1Char('0') || character > QLatin1Char('9')))
            return false;
    }
    return !version.isEmpty();
}

// The parts as numbers, trailing zero parts dropped: "1.2" and "1.2.0" are one
// version. Only called on valid versions, whose parts have nine digits at most.
QVector<qulonglong> numbersOf(const QString &version)
{
    QVector<qulonglong> numbers;
    for (const QString &part : version.split(QLatin1Char('.')))
        numbers.append(part.toULongLong());
    while (!numbers.isEmpty() && numbers.last() == 0)
        numbers.removeLast();
    return numbers;
}

bool isOlderByNumbers(const QString &first, const QString &second)
{
    const QVector<qulonglong> left = numbersOf(first);
    const QVector<qulonglong> right = numbersOf(second);
    return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(), right.cend());
}

QString describe(const QString &first, const QString &second)
{
    return QStringLiteral("\"%1\" and \"%2\"").arg(first, second);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    QStringList versions;
    for (int index = 0; index < 3; ++index)
        versions << Fuzz::text(input, 48);

    QStringList valid;
    for (const QString &version : versions) {
        if (!Updater::isValidVersion(version))
            continue;
        FUZZ_CHECK(isDigitsAndDots(version), version);
        for (const QString &part : version.split(QLatin1Char('.')))
            FUZZ_CHECK(!part.isEmpty() && part.size() <= 9, version);
        valid << version;
    }

    for (const QString &first : valid) {
        FUZZ_CHECK(!Updater::isVersionOlder(first, first), first);
        for (const QString &second : valid) {
            const bool older = Updater::isVersionOlder(first, second);
            FUZZ_CHECK(older == isOlderByNumbers(first, second), describe(first, second));
            FUZZ_CHECK(!(older && Updater::isVersionOlder(second, first)), describe(first, second));
            for (const QString &third : valid) {
                if (older && Updater::isVersionOlder(second, third))
                    FUZZ_CHECK(Updater::isVersionOlder(first, third), describe(first, third));
            }
        }
    }
    return 0;
}
