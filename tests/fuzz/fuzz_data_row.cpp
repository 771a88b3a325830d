// A record reads its row once through DataRow; single values are read through
// DataLoader's lenient readers. Both follow one set of rules: for any row, in
// any key order, with any other keys, each field reads the same both ways,
// whatever the default.
#include "FuzzSupport.h"

#include "DataLoader.h"
#include "DataRow.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstring>

namespace {

// The names a row is read for, out of their sorted order on purpose; the
// seeds and the dictionary use them.
const char *const Names[] = {"title", "id", "zz", "a", "id_contest", "", "Z", "value", "flag"};

bool sameDouble(double left, double right)
{
    return (std::isnan(left) && std::isnan(right)) || std::memcmp(&left, &right, sizeof left) == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const bool boolDefault = input.ConsumeBool();
    const int intDefault = input.ConsumeIntegral<int>();
    const uint uintDefault = input.ConsumeIntegral<uint>();
    const double doubleDefault = input.ConsumeFloatingPoint<double>();
    const QString stringDefault = Fuzz::text(input, 8);
    const QJsonObject object = QJsonDocument::fromJson(Fuzz::remainingBytes(input)).object();

    static const DataRow::Keys keys = DataRow::makeKeys(
        {Names[0], Names[1], Names[2], Names[3], Names[4], Names[5], Names[6], Names[7], Names[8]});
    const DataRow row(object, keys);
    for (int field = 0; field < int(std::size(Names)); ++field) {
        const QString name = QLatin1String(Names[field]);
        FUZZ_CHECK(row.getBool(field, boolDefault) == DataLoader::getBool(object, name, boolDefault), name);
        FUZZ_CHECK(row.getInt(field, intDefault) == DataLoader::getInt(object, name, intDefault), name);
        FUZZ_CHECK(row.getUInt(field, uintDefault) == DataLoader::getUInt(object, name, uintDefault), name);
        FUZZ_CHECK(sameDouble(row.getDouble(field, doubleDefault), DataLoader::getDouble(object, name, doubleDefault)),
                   name);
        FUZZ_CHECK(row.getString(field, stringDefault) == DataLoader::getString(object, name, stringDefault), name);
    }
    return 0;
}
