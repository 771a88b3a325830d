#ifndef DATALOADER_H
#define DATALOADER_H

#include <QJsonObject>
#include <QString>

// Brings the service's data into the records. The service is loose about JSON
// kinds (an id may be a number or a numeric text, a flag a bool, a number or a
// text, any value may be null or absent), so every field is read through the
// lenient readers below: they never fail and fall back to the default given.
class DataLoader
{
public:
    DataLoader() = delete;

    // An absent key reads false whatever the default; the default stands for
    // a JSON null only.
    static bool getBool(const QJsonObject &object, const QString &key, bool defaultValue);
    static int getInt(const QJsonObject &object, const QString &key, int defaultValue);
    static uint getUInt(const QJsonObject &object, const QString &key, uint defaultValue);
    static double getDouble(const QJsonObject &object, const QString &key, double defaultValue);
    // A number or a bool is never turned into text: it reads as the default.
    static QString getString(const QJsonObject &object, const QString &key,
                             const QString &defaultValue);
};

#endif // DATALOADER_H
