#include "DataLoader.h"

#include <QJsonValue>

#include <climits>
#include <cmath>

namespace {

// A JSON number that stands for an int: whole and within the int range.
bool toWholeInt(double number, int *result)
{
    if (std::trunc(number) != number || number < INT_MIN || number > INT_MAX)
        return false;
    *result = static_cast<int>(number);
    return true;
}

} // namespace

bool DataLoader::getBool(const QJsonObject &object, const QString &key, bool defaultValue)
{
    const QJsonValue value = object[key];
    switch (value.type()) {
    case QJsonValue::Null:
        return defaultValue;
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double: {
        int number = 0;
        return toWholeInt(value.toDouble(), &number) && number > 0;
    }
    case QJsonValue::String:
        return value.toString().toInt() > 0;
    default:
        return false;
    }
}

int DataLoader::getInt(const QJsonObject &object, const QString &key, int defaultValue)
{
    const QJsonValue value = object[key];
    switch (value.type()) {
    case QJsonValue::Double: {
        int number = 0;
        return toWholeInt(value.toDouble(), &number) ? number : defaultValue;
    }
    case QJsonValue::String:
        return value.toString().toInt();
    default:
        return defaultValue;
    }
}

uint DataLoader::getUInt(const QJsonObject &object, const QString &key, uint defaultValue)
{
    const QJsonValue value = object[key];
    switch (value.type()) {
    case QJsonValue::Double: {
        int number = 0;
        if (!toWholeInt(value.toDouble(), &number))
            return defaultValue;
        return number < 0 ? 0u : static_cast<uint>(number);
    }
    case QJsonValue::String:
        return value.toString().toUInt();
    default:
        return defaultValue;
    }
}

double DataLoader::getDouble(const QJsonObject &object, const QString &key, double defaultValue)
{
    const QJsonValue value = object[key];
    switch (value.type()) {
    case QJsonValue::Double:
        return value.toDouble();
    case QJsonValue::String:
        return value.toString().toDouble();
    default:
        return defaultValue;
    }
}

QString DataLoader::getString(const QJsonObject &object, const QString &key,
                              const QString &defaultValue)
{
    const QJsonValue value = object[key];
    return value.isString() ? value.toString() : defaultValue;
}
