/*
 * Builds the service answers the program reads: a user-data set carried as a text variable in a
 * success envelope, and a version file enciphered the way the update channel publishes it.
 */
#include "ServicePayloads.h"

#include "BlowfishCipher.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>

QJsonObject ServicePayloads::userData(const QJsonObject &options, const QJsonObject &profile)
{
    // Prizes go to contests: a set without any is read, but counts as failed.
    const QJsonObject contest{{"id", 1}, {"title", "Concours"}, {"prize_id", "1"}, {"type_id", 1},
                              {"manager_id", 1}, {"participation_type_id", 1}};
    // The contest's prize_id "1" refers to the single prize, whose id is 1.
    QJsonObject data{{QStringLiteral("pz_users"), QJsonArray{options}},
                     {QStringLiteral("pz_users_profiles"), QJsonArray{profile}},
                     {QStringLiteral("pz_contests"), QJsonArray{contest}},
                     {QStringLiteral("pz_prizes"), QJsonArray{QJsonObject{{"id", 1}, {"title", "Lot"}}}}};
    for (const char *table : {"pz_contests_types", "pz_prizes_categories", "pz_countries", "pz_actions_list",
                              "pz_quiquoi", "pz_keyring"})
        data.insert(QLatin1String(table), QJsonArray());
    return data;
}

FakeService::Reply ServicePayloads::userDataReply(const QJsonObject &userData)
{
    // The set travels as compact JSON text inside the custom variables, not as a nested object.
    const QJsonObject variables{
        {QStringLiteral("user_data"), QString::fromUtf8(QJsonDocument(userData).toJson(QJsonDocument::Compact))}};
    return FakeService::Reply::json(FakeService::envelope(0, QString(), variables));
}

QByteArray ServicePayloads::encipherVersionFile(const QByteArray &clearText)
{
    QByteArray data = clearText;
    // Zero bytes round the length up to a multiple of 8. For example, 13 bytes get 3 more, while
    // 16 bytes get none because the outer % 8 turns 8 into 0.
    data.append(QByteArray((8 - data.size() % 8) % 8, '\0'));
    // The key is the hex text of the pass phrase's MD5 digest.
    BlowfishCipher cipher(
        QCryptographicHash::hash(QByteArrayLiteral(TOLVI_SCRIPTS_PASSPHRASE), QCryptographicHash::Md5).toHex());
    return cipher.encrypt(data);
}

FakeService::Reply ServicePayloads::versionFileReply(const QString &version)
{
    return FakeService::Reply::text(encipherVersionFile("version:" + version.toUtf8()), 200,
                                    "application/octet-stream");
}
