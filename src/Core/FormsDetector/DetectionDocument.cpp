#include "DetectionDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonObject silentFrame()
{
    return {
        {QStringLiteral("forms_count"), 0},
        {QStringLiteral("forms"), QJsonArray()},
        {QStringLiteral("is_skippable"), true},
    };
}

QString base64(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

// The description as an object with members, or an empty one.
QJsonObject describedFrame(const DetectionDocument::Frame &frame)
{
    if (!frame.described)
        return {};
    const QJsonDocument parsed = QJsonDocument::fromJson(frame.description.toUtf8());
    return parsed.isObject() ? parsed.object() : QJsonObject();
}

// The writer writes a lone half of a surrogate pair (D800 to DFFF), which a
// description may hold as an escape, as that escape again: the analyzer's
// reader refuses it, and with it the whole document. It becomes the
// replacement character, as the libraries' own texts get it when they are
// converted. The writer writes every whole character as it is, so such an
// escape is never half of a pair here.
void replaceLoneSurrogates(QByteArray &text)
{
    for (int at = text.indexOf("\\ud"); at >= 0; at = text.indexOf("\\ud", at + 1)) {
        const char half = at + 5 < text.size() ? text.at(at + 3) : '0';
        if (!(half >= '8' && half <= '9') && !(half >= 'a' && half <= 'f'))
            continue;
        int backslashes = 0;
        for (int before = at - 1; before >= 0 && text.at(before) == '\\'; --before)
            ++backslashes;
        if (backslashes % 2 == 0)
            text.replace(at + 2, 4, "fffd");
    }
}

QString written(QJsonObject frame, int index, const QString &address)
{
    frame.insert(QStringLiteral("index"), index);
    frame.insert(QStringLiteral("url"), base64(address));
    QByteArray text = QJsonDocument(frame).toJson(QJsonDocument::Compact);
    replaceLoneSurrogates(text);
    return QString::fromUtf8(text);
}

// Whether the text takes more than `limit` bytes in UTF-8, as the analyzers
// get it: converted only when it could (no code unit takes more than three
// bytes).
bool isLargerInUtf8(const QString &text, int limit)
{
    return qint64(text.size()) * 3 > limit && text.toUtf8().size() > limit;
}

} // namespace

QString DetectionDocument::assemble(const QList<Frame> &frames, int maxBytes)
{
    if (frames.isEmpty())
        return {};
    QString document = QStringLiteral("{\"base_unit_test_id\":0,\"create_unit_test\":false,\"frame_count\":")
                       + QString::number(frames.size()) + QStringLiteral(",\"frames\":[");
    for (int index = 0; index < frames.size(); ++index) {
        QJsonObject frame = describedFrame(frames.at(index));
        if (frame.isEmpty() && index == 0)
            return {};
        if (frame.isEmpty())
            frame = silentFrame();
        if (index)
            document += QLatin1Char(',');
        document += written(frame, index, frames.at(index).address);
    }
    document += QStringLiteral("],\"main_url\":\"") + base64(frames.first().address)
                + QStringLiteral("\",\"unit_test_device\":\"desktop\",\"unit_test_id\":0}");
    return isLargerInUtf8(document, maxBytes) ? QString() : document;
}
