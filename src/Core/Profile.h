#ifndef PROFILE_H
#define PROFILE_H

#include "DataContest.h"
#include "DataContestStatus.h"
#include "DataContestType.h"
#include "DataCountry.h"
#include "DataKeyring.h"
#include "DataPrizesCategory.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>

class QNetworkReply;

// The member's identity and contact data as the service keeps them, and the
// service records loaded for the member, keyed by id.
class Profile : public QObject
{
    Q_OBJECT

public:
    using TodayProvider = std::function<QDate()>;
    // Seconds since 1970-01-01 UTC.
    using ClockProvider = std::function<qint64()>;

    explicit Profile(QObject *parent = nullptr);

    // Reads the identity fields of the member's profile row; the maps are
    // left as they are.
    void fromJson(const QJsonObject &row);

    void setRegistrationDate(const QDateTime &date) { m_registrationDate = date; }
    void setRegistrationDate(uint secsSinceEpoch);
    void setFirstname(const QString &firstname) { m_firstname = firstname; }
    void setLastname(const QString &lastname) { m_lastname = lastname; }
    // Only 0, 1 and 2 are taken; anything else keeps the former value.
    void setSexe(uint sexe);
    void setBirthdate(const QDate &birthdate) { m_birthdate = birthdate; }
    // Year, month and day joined by "-"; what is not a calendar date is invalid.
    void setBirthdate(const QString &birthdate);
    void setBox(const QString &box) { m_box = box; }
    void setNumber(const QString &number) { m_number = number; }
    void setAddress(const QString &address) { m_address = address; }
    void setCity(const QString &city) { m_city = city; }
    void setPostalCode(const QString &postalCode) { m_postalCode = postalCode; }
    void setRegion(const QString &region) { m_region = region; }
    void setCountry(const QString &country) { m_country = country; }
    void setEmail(const QString &email) { m_email = email; }
    void setPhonePrefix(const QString &phonePrefix) { m_phonePrefix = phonePrefix; }
    void setPhoneNumber(const QString &phoneNumber) { m_phoneNumber = phoneNumber; }
    void setDefaultLogin(const QString &login) { m_defaultLogin = login; }
    void setDefaultPassword(const QString &password) { m_defaultPassword = password; }

    const QDateTime &getRegistrationDate() const { return m_registrationDate; }
    const QString &getFirstname() const { return m_firstname; }
    const QString &getLastname() const { return m_lastname; }
    int getSexe() const { return m_sexe; }
    const QDate &getBirthdate() const { return m_birthdate; }
    const QString &getBox() const { return m_box; }
    const QString &getNumber() const { return m_number; }
    const QString &getAddress() const { return m_address; }
    const QString &getCity() const { return m_city; }
    const QString &getPostalCode() const { return m_postalCode; }
    const QString &getRegion() const { return m_region; }
    const QString &getCountry() const { return m_country; }
    const QString &getEmail() const { return m_email; }
    const QString &getPhonePrefix() const { return m_phonePrefix; }
    const QString &getPhoneNumber() const { return m_phoneNumber; }
    const QString &getDefaultLogin() const { return m_defaultLogin; }
    const QString &getDefaultPassword() const { return m_defaultPassword; }

    // Day, month and year, without leading zeros; 0 for each when invalid.
    QString getBirthdateString(const QString &separator) const;
    // Whole years as of today; 0 while the birth date is invalid.
    int getAge() const;
    QString getFullAddress() const;

    QMap<uint, DataContest> &getContests() { return m_contests; }
    const QMap<uint, DataContest> &getContests() const { return m_contests; }
    QMap<uint, DataPrizesCategory> &getPrizesCategories() { return m_prizesCategories; }
    const QMap<uint, DataPrizesCategory> &getPrizesCategories() const { return m_prizesCategories; }
    QMap<uint, DataCountry> &getCountries() { return m_countries; }
    const QMap<uint, DataCountry> &getCountries() const { return m_countries; }
    QMap<uint, DataContestType> &getContestsTypes() { return m_contestsTypes; }
    const QMap<uint, DataContestType> &getContestsTypes() const { return m_contestsTypes; }
    // Keyed by contest id.
    QMap<uint, DataContestStatus> &getContestsStatus() { return m_contestsStatus; }
    const QMap<uint, DataContestStatus> &getContestsStatus() const { return m_contestsStatus; }
    // Keyed by contest manager id, not by the keyring row's own id.
    QMap<uint, DataKeyring> &getKeyrings() { return m_keyrings; }
    const QMap<uint, DataKeyring> &getKeyrings() const { return m_keyrings; }

    // What contest forms ask for: eight identity texts and a valid birth date.
    bool isComplete() const;
    void clear();
    void varDump() const;

    // Starts a download of the shared e-mail addresses of the member's
    // country and returns at once; the list changes when the reply is read.
    void updateSharedEmails();
    // The next shared address in turn, or an empty text while there is none.
    // A list older than an hour is downloaded again, for later calls.
    QString getNextSharedEmail();

    // The date the age is computed on; an empty provider restores the
    // system's current date.
    static void setTodayProvider(TodayProvider provider);
    static QDate getToday();
    // The clock the shared list's age is measured with; an empty provider
    // restores the system's clock.
    static void setClockProvider(ClockProvider provider);
    static qint64 getCurrentTime();

private slots:
    void slot_processServerResponse();

private:
    // A text field of the profile row and the member it fills.
    struct TextField {
        const char *key;
        QString Profile::*member;
    };
    static const QVector<TextField> &getTextFields();

    enum EmailListResult { EmailListRead, InvalidJson, NoEmailArray };
    static EmailListResult readEmailList(const QByteArray &body, QList<QString> *addresses);

    QDateTime m_registrationDate;
    QString m_firstname;
    QString m_lastname;
    int m_sexe = 2;
    QDate m_birthdate;
    QString m_box;
    QString m_number;
    QString m_address;
    QString m_city;
    QString m_postalCode;
    QString m_region;
    QString m_country;
    QString m_email;
    QString m_phonePrefix;
    QString m_phoneNumber;
    QString m_defaultLogin;
    QString m_defaultPassword;
    QMap<uint, DataContest> m_contests;
    QMap<uint, DataPrizesCategory> m_prizesCategories;
    QMap<uint, DataCountry> m_countries;
    QMap<uint, DataContestType> m_contestsTypes;
    QMap<uint, DataContestStatus> m_contestsStatus;
    QMap<uint, DataKeyring> m_keyrings;
    int m_sharedEmailIndex = 0;
    QList<QString> m_sharedEmails;
    quint32 m_lastSharedEmailsUpdate = 0;
    // The latest download in flight. Guarded: the access manager deletes its
    // replies when it goes first.
    QPointer<QNetworkReply> m_pendingReply;
    quint64 m_sharedEmailsDownloads = 0;
    quint64 m_appliedSharedEmailsDownload = 0;
};

#endif // PROFILE_H
