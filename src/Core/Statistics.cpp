/*
 * Collects numbered facts about the client in a map ordered by id, and sends them as one POST
 * request whose two variables are the user id and a JSON object of the facts. toJson writes that
 * object by hand, key by key, borrowing the toolkit's escaping for each value. send refuses
 * without a user id and keeps the facts. Otherwise it empties them before the request is made, so
 * facts are dropped even when no request can be made.
 */
#include "Statistics.h"

#include "Connectivity.h"
#include "Globals.h"
#include "ServerRequest.h"
#include "SystemInfo.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// The texts of the three stages of an update, by event number.
QString updateEventText(uint event)
{
    switch (event) {
    case 1:
        return QStringLiteral(" nouvelle version repérée: ");
    case 2:
        return QStringLiteral(" enregistrement de la version terminé: ");
    case 3:
        return QStringLiteral(" installation lancée vers: ");
    default:
        return QString();
    }
}

// The toolkit's own escaping of one JSON string, without the array around it.
QByteArray jsonString(const QString &value)
{
    // A one-element array compacts to ["…"]; dropping its first and last byte leaves the quoted,
    // escaped string, so a"b gives "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

Statistics::Statistics(uint userId)
    : m_userId(userId)
{
}

void Statistics::set(StatId id, const QString &value)
{
    m_statistics.insert(id, value);
}

void Statistics::addSystemInfo()
{
    set(OsName, SystemInfo::getPlatform());
    set(OsVersion, SystemInfo::getPlatformVersion());
    set(AppVersion, Globals::appVersion);
}

void Statistics::setUpdateRelative(uint event, const QString &version)
{
    // Events other than 1 to 3 have no text; they are refused and the version already set stays.
    const QString text = updateEventText(event);
    if (text.isEmpty()) {
        qWarning() << "[" << Q_FUNC_INFO << "] Invalid params " << event;
        return;
    }
    set(AppVersion, Globals::appVersion + text + version);
}

QString Statistics::toJson() const
{
    // Built by hand: the toolkit's object sorts its keys as texts, and the
    // service expects them in numeric order.
    QByteArray json("{");
    for (auto it = m_statistics.constBegin(); it != m_statistics.constEnd(); ++it) {
        if (it != m_statistics.constBegin())
            json += ',';
        // The key is the id's number, so the map's order by id gives keys in numeric order, e.g.
        // {"10":…,"11":…,"14":…}.
        json += '"' + QByteArray::number(it.key()) + "\":" + jsonString(it.value());
    }
    json += '}';
    return QString::fromUtf8(json);
}

bool Statistics::send()
{
    if (m_userId == 0) {
        qWarning() << "[" << Q_FUNC_INFO << "] User ID is zero, sending statistics cancelled !";
        return false;
    }
    const QString json = toJson();
    m_statistics.clear();

    ServerRequest request(Connectivity::AppStatistics, false);
    request.addPOSTVariable(QStringLiteral("user"), QString::number(m_userId), true);
    request.addPOSTVariable(QStringLiteral("statistics"), json, true);
    // generateRequest(false) is used only to learn whether a request could be made; its reply is
    // not kept here.
    if (!request.generateRequest(false)) {
        qWarning() << "[" << Q_FUNC_INFO << "] Unable to send statistics.";
        return false;
    }
    return true;
}
