#ifndef DATAROW_H
#define DATAROW_H

#include <QCborValue>
#include <QJsonObject>
#include <QString>
#include <QVector>

#include <initializer_list>

// One row of the service's JSON, read for one kind of record. The row is
// walked once and its values are kept by the record's field numbers, so that
// a record of many fields does not search the row (and copy the value out)
// once per field. The readers follow the lenient rules of DataLoader's.
class DataRow
{
public:
    // A record's field names, given in the order of its field numbers.
    struct Keys {
        QVector<QCborValue> names; // in the order the rows list their keys
        QVector<int> fields;       // the field number of each name
    };
    static Keys makeKeys(std::initializer_list<const char *> names);

    DataRow(const QJsonObject &object, const Keys &keys);

    // An absent field reads false whatever the default; the default stands
    // for a JSON null only.
    bool getBool(int field, bool defaultValue) const { return toBool(m_values.at(field), defaultValue); }
    int getInt(int field, int defaultValue) const { return toInt(m_values.at(field), defaultValue); }
    uint getUInt(int field, uint defaultValue) const { return toUInt(m_values.at(field), defaultValue); }
    double getDouble(int field, double defaultValue) const
    {
        return toDouble(m_values.at(field), defaultValue);
    }
    QString getString(int field, const QString &defaultValue) const
    {
        return toString(m_values.at(field), defaultValue);
    }

    // The rules themselves, for one value of a JSON document.
    static bool toBool(const QCborValue &value, bool defaultValue);
    static int toInt(const QCborValue &value, int defaultValue);
    static uint toUInt(const QCborValue &value, uint defaultValue);
    static double toDouble(const QCborValue &value, double defaultValue);
    static QString toString(const QCborValue &value, const QString &defaultValue);

private:
    QVector<QCborValue> m_values;
};

#endif // DATAROW_H
