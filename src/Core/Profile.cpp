#include "Profile.h"

#include <QDebug>
#include <QStringList>

namespace {

Profile::TodayProvider &todayProvider()
{
    static Profile::TodayProvider provider;
    return provider;
}

} // namespace

Profile::Profile(QObject *parent)
    : QObject(parent)
{
}

const QVector<Profile::TextField> &Profile::getTextFields()
{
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
    const QStringList sections = birthdate.split(QLatin1Char('-'));
    const int year = sections.value(0).toInt();
    const int month = sections.value(1).toInt();
    const int day = sections.value(2).toInt();
    m_birthdate = QDate(year, month, day);
}

QString Profile::getBirthdateString(const QString &separator) const
{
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
    int age = today.year() - m_birthdate.year();
    const bool beforeBirthday = today.month() < m_birthdate.month()
        || (today.month() == m_birthdate.month() && today.day() < m_birthdate.day());
    if (beforeBirthday)
        --age;
    return age;
}

QString Profile::getFullAddress() const
{
    QString line = m_number;
    if (!m_box.isEmpty())
        line += QStringLiteral(" /") + m_box;
    return line + QStringLiteral(", ") + m_address;
}

bool Profile::isComplete() const
{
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
