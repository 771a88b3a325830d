#ifndef TOOLBOX_H
#define TOOLBOX_H

#include <QByteArray>
#include <QString>

class ToolBox
{
public:
    ToolBox() = delete;

    // The Blowfish key of a payload whose reply says the key is processed.
    static QByteArray processKey(const QByteArray &key);
    // Throws a TolviException pointer when the text holds no digit; a run of
    // digits too large for an int gives 0.
    static int extractNumber(const QString &text);
    // Inflates a zlib stream that carries no size prefix; expectedSize is only
    // a hint (0: unknown). Empty when the stream is damaged.
    static QByteArray inflate(QByteArray data, int expectedSize);
};

#endif // TOOLBOX_H
