#ifndef TOOLBOX_H
#define TOOLBOX_H

#include <QByteArray>
#include <QString>

class QUrl;
class QUrlQuery;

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
    // Adds an item to the query of an address meant for the service, value
    // encoded whole: left to QUrlQuery a '+' would stay as it is (read as a
    // blank by the service) and "%41" would be taken for an escape. An empty
    // value keeps its '='. The name is encoded too, list brackets ("pwd[]")
    // apart.
    static void addEncodedQueryItem(QUrlQuery &query, const QString &name, const QString &value);
    // A valid address of the web (http or https, in any case): the only kind
    // the program hands to the member's browser or to another site.
    static bool isWebAddress(const QUrl &url);
    // An address typed without its scheme gets "http://" in front; one that
    // names "http://" or "https://" anywhere, in any case, is left alone.
    static QString withWebScheme(const QString &address);
};

#endif // TOOLBOX_H
