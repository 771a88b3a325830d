/*
 * Holds one member's profile, filled from a profile row by fromJson through the key-to-member
 * table of getTextFields, and derives from it the birth date text, the age, a one-line address and
 * whether contest forms can be filled. It also keeps a rotating list of shared e-mail addresses
 * for the member's country. getNextSharedEmail starts updateSharedEmails when the list is over an
 * hour old, the reply reaches slot_processServerResponse, and readEmailList turns its body into
 * the new list. Each download is ranked so that a late, older answer is dropped. The today and
 * clock providers are process-wide, shared by every profile, and let tests fix the date and time.
 */
#include "Profile.h"

#include "Connectivity.h"
#include "RemoteLog.h"
#include "ServerRequest.h"
#include "ServerResponse.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStringList>

namespace {

// A list older than this is downloaded again when an address is asked for.
constexpr qint64 SharedEmailsLifetime = 3600;
// Name of the dynamic property under which each shared-list reply carries the rank of its
// download; a reply without it reads back as rank 0.
const char *const DownloadRankProperty = "tolviDownloadRank";

// Built on the first call and kept for the process; empty until setTodayProvider fills it, and
// while empty getToday falls back to the system date.
Profile::TodayProvider &todayProvider()
{
    static Profile::TodayProvider provider;
    return provider;
}

// Same pattern as todayProvider, for the clock that getCurrentTime reads.
Profile::ClockProvider &clockProvider()
{
    static Profile::ClockProvider provider;
    return provider;
}

// The country code becomes part of the list's address: only a plain ISO-like
// code may go there.
bool isCountryCode(const QString &code)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]{2,3}$"));
    return pattern.match(code).hasMatch();
}

// Every shared-list failure is queued for the service under the fixed file tag "Core/Profile",
// with the caller's function name and line.
void reportSharedEmailsFailure(uint code, const char *function, const QString &text, int line)
{
    RemoteLog::instance()->sendError(code, function, text, "Core/Profile", line);
}

} // namespace

Profile::Profile(QObject *parent)
    : QObject(parent)
{
}

const QVector<Profile::TextField> &Profile::getTextFields()
{
    // One table drives both fromJson and clear, so a text field added here is both read and
    // emptied; the key is the row's JSON key.
    static const QVector<TextField> fields = {
        {"firstname", &Profile::m_firstname},
        {"lastname", &Profile::m_lastname},
        {"box", &Profile::m_box},
        {"number", &Profile::m_number},
        {"address", &Profile::m_address},
        {"city", &Profile::m_city},
        {"postal_code", &Profile::m_postalCode},
        {"region", &Profile::m_region},
        {"country", &Profile::m_country},
        {"email", &Profile::m_email},
        {"phone_prefix", &Profile::m_phonePrefix},
        {"phone_number", &Profile::m_phoneNumber},
        {"def_login", &Profile::m_defaultLogin},
        {"def_pwd", &Profile::m_defaultPassword},
    };
    return fields;
}

void Profile::fromJson(const QJsonObject &row)
{
    // Every field comes as text; any other JSON kind reads as empty.
    const auto text = [&row](const char *key) { return row.value(QLatin1String(key)).toString(); };

    // A date sent as non-numeric text reads as 0, which gives the epoch start rather than an
    // invalid date.
    setRegistrationDate(text("date").toUInt());
    // Taken as unsigned so that a negative value is ignored like one above 2.
    setSexe(static_cast<uint>(text("sexe").toInt()));
    setBirthdate(text("birthdate"));
    for (const TextField &field : getTextFields())
        this->*field.member = text(field.key);
}

void Profile::setRegistrationDate(uint secsSinceEpoch)
{
    m_registrationDate = QDateTime::fromSecsSinceEpoch(secsSinceEpoch);
}

void Profile::setSexe(uint sexe)
{
    if (sexe > 2)
        return;
    m_sexe = static_cast<int>(sexe);
}

void Profile::setBirthdate(const QString &birthdate)
{
    // Missing sections and non-numeric ones read as 0, so a text with fewer than three parts, or
    // one like "x-13-1" with month 13, gives an invalid date.
    const QStringList sections = birthdate.split(QLatin1Char('-'));
    const int year = sections.value(0).toInt();
    const int month = sections.value(1).toInt();
    const int day = sections.value(2).toInt();
    m_birthdate = QDate(year, month, day);
}

QString Profile::getBirthdateString(const QString &separator) const
{
    // An invalid date with "/" gives "0/0/0"; a valid one with day 7 and month 5 gives "7/5/" and
    // then the year, without zero padding.
    if (!m_birthdate.isValid())
        return QStringLiteral("0") + separator + QStringLiteral("0") + separator + QStringLiteral("0");
    return QString::number(m_birthdate.day()) + separator + QString::number(m_birthdate.month())
        + separator + QString::number(m_birthdate.year());
}

int Profile::getAge() const
{
    if (!m_birthdate.isValid())
        return 0;
    const QDate today = getToday();
    // With 24 years between them, a birthday in month 6 on day 15 and today in month 6 on day 14
    // gives 23, and one day later 24.
    int age = today.year() - m_birthdate.year();
    const bool beforeBirthday = today.month() < m_birthdate.month()
        || (today.month() == m_birthdate.month() && today.day() < m_birthdate.day());
    if (beforeBirthday)
        --age;
    return age;
}

QString Profile::getFullAddress() const
{
    // Number "12" with box "B" gives "12 /B, " and then the address; without a box it gives "12, "
    // and then the address.
    QString line = m_number;
    if (!m_box.isEmpty())
        line += QStringLiteral(" /") + m_box;
    return line + QStringLiteral(", ") + m_address;
}

bool Profile::isComplete() const
{
    // Region, phone prefix, phone number, box and default login and password are not required.
    const QString *const required[] = {
        &m_firstname, &m_lastname, &m_number, &m_address,
        &m_city, &m_postalCode, &m_country, &m_email,
    };
    for (const QString *text : required) {
        if (text->isEmpty())
            return false;
    }
    return m_birthdate.isValid();
}

void Profile::clear()
{
    m_registrationDate = QDateTime();
    // 2 is the value a new profile starts with.
    m_sexe = 2;
    m_birthdate = QDate();
    for (const TextField &field : getTextFields())
        (this->*field.member).clear();
    m_contests.clear();
    m_prizesCategories.clear();
    m_countries.clear();
    m_contestsTypes.clear();
    m_contestsStatus.clear();
    m_keyrings.clear();
    // A download in flight still lands: it refills the emptied list.
    m_sharedEmails.clear();
    m_sharedEmailIndex = 0;
    // Zero makes the next getNextSharedEmail treat the list as outdated and download again; the
    // download ranks are kept, so a reply already in flight is still compared with the last
    // applied rank.
    m_lastSharedEmailsUpdate = 0;
}

void Profile::varDump() const
{
    // The default password is masked whatever its length.
    qDebug() << "[" << Q_FUNC_INFO << "]\n"
             << "Date d'inscription : " << m_registrationDate << "\n"
             << "Prénom : " << m_firstname << "\n"
             << "Nom : " << m_lastname << "\n"
             << "Sexe : " << m_sexe << "\n"
             << "Date de naissance : " << m_birthdate << "\n"
             << "Boîte : " << m_box << "\n"
             << "Numéro : " << m_number << "\n"
             << "Location : " << m_address << "Ville : " << m_city << "\n"
             << "Code postal : " << m_postalCode << "\n"
             << "Région : " << m_region << "\n"
             << "Pays : " << m_country << "\n"
             << "Email : " << m_email << "\n"
             << "Téléphone prefix : " << m_phonePrefix << "\n"
             << "Téléphone : " << m_phoneNumber << "\n"
             << "Login par défaut : " << m_defaultLogin << "\n"
             << "Mot de passe par défaut : " << "********" << "\n";
}

void Profile::setTodayProvider(TodayProvider provider)
{
    todayProvider() = std::move(provider);
}

QDate Profile::getToday()
{
    const TodayProvider &provider = todayProvider();
    return provider ? provider() : QDate::currentDate();
}

void Profile::setClockProvider(ClockProvider provider)
{
    clockProvider() = std::move(provider);
}

qint64 Profile::getCurrentTime()
{
    const ClockProvider &provider = clockProvider();
    return provider ? provider() : QDateTime::currentSecsSinceEpoch();
}

void Profile::updateSharedEmails()
{
    // The country goes into the address as it is, so anything but two or three letters stops here:
    // no download starts and the list stays unchanged.
    if (!isCountryCode(m_country)) {
        qWarning() << "[" << Q_FUNC_INFO << "] Country code" << m_country
                   << "is not valid, shared e-mails are not downloaded !";
        return;
    }
    QString url = Connectivity::instance()->getURL(Connectivity::SharedEmails, QString());
    // Every "%1" in the address is replaced by the country code.
    url.replace(QLatin1String("%1"), m_country);

    QNetworkReply *reply = ServerRequest(url, false).generateRequest(false);
    if (!reply) {
        reportSharedEmailsFailure(1005, Q_FUNC_INFO, QStringLiteral("Unable to generate the request !"),
                                  __LINE__);
        return;
    }
    // Downloads may overlap (an address asked for while the one started by a
    // load is still on its way): each reply carries the rank of its download,
    // so that an earlier answer never replaces the list of a later one.
    reply->setProperty(DownloadRankProperty, ++m_sharedEmailsDownloads);
    // Only the latest request is pointed to; an earlier one still in flight is no longer held here
    // but still reaches the slot.
    m_pendingReply = reply;
    connect(reply, &QNetworkReply::finished, this, &Profile::slot_processServerResponse);
}

QString Profile::getNextSharedEmail()
{
    // A list that was never filled has update time 0, so with the system clock the first call
    // downloads. The download only starts here, so this call still hands out from the current
    // list, which is empty at first.
    if (getCurrentTime() - static_cast<qint64>(m_lastSharedEmailsUpdate) > SharedEmailsLifetime) {
        m_sharedEmailIndex = 0;
        updateSharedEmails();
    }
    if (m_sharedEmails.isEmpty())
        return QString();
    if (m_sharedEmailIndex < 0 || m_sharedEmailIndex >= m_sharedEmails.size())
        m_sharedEmailIndex = 0;
    const QString email = m_sharedEmails.at(m_sharedEmailIndex);
    // With 3 addresses and index 2, the third address is returned and the index wraps to 0.
    if (++m_sharedEmailIndex >= m_sharedEmails.size())
        m_sharedEmailIndex = 0;
    return email;
}

void Profile::slot_processServerResponse()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // A reply from an earlier download leaves m_pendingReply on the later request.
    if (reply == m_pendingReply)
        m_pendingReply = nullptr;
    const quint64 rank = reply->property(DownloadRankProperty).toULongLong();

    ServerResponse response(true);
    const int result = response.parse(reply);
    if (result != ServerResponse::Parsed) {
        // A reply that ended in a network error is left to its sender.
        if (result == ServerResponse::NetworkError)
            reply->deleteLater();
        reportSharedEmailsFailure(1006, Q_FUNC_INFO,
                                  QStringLiteral("Unable to read the response : ") + response.getLastError(),
                                  __LINE__);
        return;
    }
    QList<QString> addresses;
    switch (readEmailList(response.getRawData(), &addresses)) {
    case InvalidJson:
        reportSharedEmailsFailure(2012, Q_FUNC_INFO, QStringLiteral("JSON is invalid."), __LINE__);
        return;
    case NoEmailArray:
        reportSharedEmailsFailure(2013, Q_FUNC_INFO, QStringLiteral("`emails` is not an array !"), __LINE__);
        return;
    default:
        break;
    }
    // Equal ranks pass. With downloads 1 and 2 in flight, if 2 answers first the applied rank
    // becomes 2 and the later answer of 1 is dropped. A well-formed empty list is still applied.
    if (rank < m_appliedSharedEmailsDownload)
        return;
    // The reply is the country's whole list as published now: it replaces
    // the previous one, so that withdrawn addresses are no longer handed out.
    m_appliedSharedEmailsDownload = rank;
    m_sharedEmails = addresses;
    m_sharedEmailIndex = 0;
    // Kept as 32-bit seconds, which is what the age check in getNextSharedEmail compares against
    // the clock.
    m_lastSharedEmailsUpdate = static_cast<quint32>(getCurrentTime());
}

Profile::EmailListResult Profile::readEmailList(const QByteArray &body, QList<QString> *addresses)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return InvalidJson;
    // The body must be a JSON object holding an "emails" array; an empty array is read as a valid,
    // empty list.
    const QJsonValue emails = document.object().value(QLatin1String("emails"));
    if (!emails.isArray())
        return NoEmailArray;
    // An entry that is not a text is handed out as an empty address.
    for (const QJsonValue &email : emails.toArray())
        addresses->append(email.toString());
    return EmailListRead;
}
