#include "DataRow.h"

#include <QCborMap>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

namespace {

// A JSON number may be held whole or as a double; both read as the double
// JSON gives them.
bool isNumber(const QCborValue &value)
{
    return value.isInteger() || value.isDouble();
}

double toNumber(const QCborValue &value)
{
    return value.isInteger() ? static_cast<double>(value.toInteger()) : value.toDouble();
}

// A JSON number that stands for an int: whole and within the int range.
bool toWholeInt(double number, int *result)
{
    if (std::trunc(number) != number || number < INT_MIN || number > INT_MAX)
        return false;
    *result = static_cast<int>(number);
    return true;
}

} // namespace

DataRow::Keys DataRow::makeKeys(std::initializer_list<const char *> names)
{
    const QVector<const char *> given(names);
    QVector<int> order(given.size());
    std::iota(order.begin(), order.end(), 0);
    // A row's keys come in their sorted order: names in that order are met
    // one after the other as the row is walked.
    std::sort(order.begin(), order.end(), [&given](int left, int right) {
        return qstrcmp(given.at(left), given.at(right)) < 0;
    });
    Keys keys;
    keys.names.reserve(given.size());
    for (const int field : order)
        keys.names.append(QCborValue(QLatin1String(given.at(field))));
    keys.fields = order;
    return keys;
}

DataRow::DataRow(const QJsonObject &object, const Keys &keys)
    : m_values(keys.names.size())
{
    const QCborMap row = QCborMap::fromJsonObject(object);
    const int count = keys.names.size();
    // The search starts after the last name found and goes round once, so
    // that rows in any order and with other keys are read all the same.
    int next = 0;
    for (auto entry = row.constBegin(); entry != row.constEnd(); ++entry) {
        const QCborValue key = entry.key();
        for (int tried = 0; tried < count; ++tried) {
            const int index = (next + tried) % count;
            if (keys.names.at(index) == key) {
                m_values[keys.fields.at(index)] = entry.value();
                next = index + 1;
                break;
            }
        }
    }
}

bool DataRow::toBool(const QCborValue &value, bool defaultValue)
{
    if (value.isNull())
        return defaultValue;
    if (value.isBool())
        return value.isTrue();
    if (isNumber(value)) {
        int number = 0;
        return toWholeInt(toNumber(value), &number) && number > 0;
    }
    if (value.isString())
        return value.toString().toInt() > 0;
    return false;
}

int DataRow::toInt(const QCborValue &value, int defaultValue)
{
    if (isNumber(value)) {
        int number = 0;
        return toWholeInt(toNumber(value), &number) ? number : defaultValue;
    }
    return value.isString() ? value.toString().toInt() : defaultValue;
}

uint DataRow::toUInt(const QCborValue &value, uint defaultValue)
{
    if (isNumber(value)) {
        int number = 0;
        if (!toWholeInt(toNumber(value), &number))
            return defaultValue;
        return number < 0 ? 0u : static_cast<uint>(number);
    }
    return value.isString() ? value.toString().toUInt() : defaultValue;
}

double DataRow::toDouble(const QCborValue &value, double defaultValue)
{
    if (isNumber(value))
        return toNumber(value);
    return value.isString() ? value.toString().toDouble() : defaultValue;
}

QString DataRow::toString(const QCborValue &value, const QString &defaultValue)
{
    return value.isString() ? value.toString() : defaultValue;
}
