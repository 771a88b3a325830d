// prizmora-dev-service [--host 127.0.0.1] [--port 8081]
//
// A local stand-in for the contest service, for running the real program
// end to end (tolvi -s 127.0.0.1:8081). It only ever listens on a loopback
// address. Pages are added here as the program learns to use them.

#include "BlowfishCipher.h"
#include "FakeService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QSet>

#include <cstdio>

// Outside any namespace, as the resource compiler's registration requires.
static void initScriptLibraries()
{
    Q_INIT_RESOURCE(tolvi_scripts);
}

namespace {

const QString kDemoName = QStringLiteral("demo");
const QString kDemoPassword = QStringLiteral("demo");

bool isLoopbackHost(const QString &host)
{
    if (host == QLatin1String("localhost"))
        return true;
    QHostAddress address;
    return address.setAddress(host)
        && address.protocol() == QAbstractSocket::IPv4Protocol
        && address.isInSubnet(QHostAddress(QStringLiteral("127.0.0.0")), 8);
}

// A fresh key per run: nothing built in can be replayed against a real service.
QString newAuthKey()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof(words)).toHex());
}

FakeService::Reply loginReply(const FakeService::Request &request, const QString &authKey)
{
    if (request.method != QLatin1String("POST") || request.formValue(QStringLiteral("mode")) != QLatin1String("log"))
        return FakeService::Reply::json(FakeService::envelope(5, QStringLiteral("Requête invalide.")));
    if (request.formValue(QStringLiteral("name")) != kDemoName)
        return FakeService::Reply::json(FakeService::envelope(4, QStringLiteral("Aucun compte ne porte ce nom.")));
    if (request.formValue(QStringLiteral("password")) != kDemoPassword)
        return FakeService::Reply::json(FakeService::envelope(3, QStringLiteral("Mot de passe incorrect.")));
    const QJsonObject identity{
        {QStringLiteral("user_id"), 1001},
        {QStringLiteral("profile_id"), 2001},
        {QStringLiteral("authkey"), authKey},
        {QStringLiteral("level"), 1},
    };
    return FakeService::Reply::json(FakeService::envelope(0, {}, identity));
}

// The client's settings as the service hands them out: the client's own
// defaults, as texts.
FakeService::Reply configReply()
{
    const QJsonObject settings{
        {QStringLiteral("enable_contest_timing_statistics"), QStringLiteral("true")},
        {QStringLiteral("enable_statistics"), QStringLiteral("true")},
        {QStringLiteral("enable_chat"), QStringLiteral("false")},
        {QStringLiteral("app_update_check_interval"), QStringLiteral("720")},
        {QStringLiteral("userdata_update_interval"), QStringLiteral("240")},
        {QStringLiteral("delay_before_autoconnexion"), QStringLiteral("10")},
        {QStringLiteral("disable_server_scripts_usage"), QStringLiteral("true")},
        {QStringLiteral("use_autofill_button"), QStringLiteral("false")},
        {QStringLiteral("use_autofill_disabling_rules"), QStringLiteral("false")},
        {QStringLiteral("quiet_autofill_disabling_rules"), QStringLiteral("false")},
        {QStringLiteral("autofill_tries_limit"), QStringLiteral("2")},
        {QStringLiteral("autofill_tries_reset_interval"), QStringLiteral("5000")},
    };
    return FakeService::Reply::json(FakeService::envelope(0, {}, settings));
}

// A first run is handed the demo member, so that it can log in at once.
FakeService::Reply credentialReply()
{
    const QJsonObject credentials{
        {QStringLiteral("login"), kDemoName},
        {QStringLiteral("password"), kDemoPassword},
    };
    return FakeService::Reply::json(FakeService::envelope(0, QStringLiteral("Identifiants de démonstration."),
                                                          credentials));
}

// Secrets in the query never reach the terminal.
QByteArray maskedQuery(const QByteArray &rawQuery)
{
    static const QSet<QString> secrets{QStringLiteral("auth_key"), QStringLiteral("password"),
                                       QStringLiteral("pwd"), QStringLiteral("pwd_check")};
    QList<QByteArray> pairs = rawQuery.split('&');
    for (QByteArray &pair : pairs) {
        const int equals = pair.indexOf('=');
        const QByteArray name = equals < 0 ? pair : pair.left(equals);
        if (equals >= 0 && secrets.contains(QString::fromUtf8(QByteArray::fromPercentEncoding(name))))
            pair = name + "=********";
    }
    return pairs.join('&');
}

void logRequest(const FakeService::Request &request, const FakeService::Reply &reply)
{
    QByteArray line = request.method.toUtf8() + ' ' + request.path.toUtf8();
    if (!request.rawQuery.isEmpty())
        line += '?' + maskedQuery(request.rawQuery);
    line += ' ' + (reply.drop ? QByteArray("dropped") : QByteArray::number(reply.status)) + '\n';
    std::fputs(line.constData(), stdout);
    std::fflush(stdout);
}

// The script libraries on the update channel, enciphered as the program
// embeds them, so that a run with downloaded copies finds them.
void addScriptLibraries(FakeService &service)
{
    initScriptLibraries();
    const QDir libraries(QStringLiteral(":/scripts/resources"));
    for (const QString &name : libraries.entryList(QDir::Files)) {
        QFile file(libraries.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            service.setReply(QStringLiteral("/tolvi/v2/" TOLVI_VERSION "/JSLibraries/") + name,
                             FakeService::Reply::text(file.readAll(), 200, "application/octet-stream"));
    }
}

// The update channel's version file, enciphered as the program reads it: it
// names the program's own version, so no update is offered.
FakeService::Reply versionFileReply()
{
    QByteArray clearText = QByteArrayLiteral("version:" TOLVI_VERSION);
    clearText.append(QByteArray((8 - clearText.size() % 8) % 8, '\0'));
    BlowfishCipher cipher(
        QCryptographicHash::hash(QByteArrayLiteral(TOLVI_SCRIPTS_PASSPHRASE), QCryptographicHash::Md5).toHex());
    return FakeService::Reply::text(cipher.encrypt(clearText), 200, "application/octet-stream");
}

// The demo member's data: a profile, two running contests with their
// prizes and steps, one of them already played.
QJsonObject demoUserData()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString begun = QString::number(now - 7 * 86400);
    const QString ending = QString::number(now + 30 * 86400);
    const auto contest = [&](int id, const char *title, const char *prize) {
        return QJsonObject{{"id", id}, {"title", title}, {"prize_id", prize}, {"prize_cat", "1"},
                           {"type_id", 1}, {"manager_id", 1}, {"participation_type_id", 1},
                           {"country", "fr"}, {"begining_date", begun}, {"ending_date", ending},
                           {"page_url", "http://127.0.0.1/"}, {"indice", 1}};
    };
    return {
        {"pz_users", QJsonArray{QJsonObject{{"app_autostart", "1"}, {"share_game_email", "0"},
                                            {"register_key", "0"}, {"update_app_to", "0.0.0"},
                                            {"force_app_version_to", "0.0.0"}}}},
        {"pz_users_profiles", QJsonArray{QJsonObject{{"firstname", "Camille"}, {"lastname", "Demo"},
                                                     {"email", "demo@127.0.0.1"}, {"country", "fr"},
                                                     {"city", "Lyon"}, {"postal_code", "69001"},
                                                     {"birthdate", "1990-05-17"}, {"sexe", "2"}}}},
        {"pz_contests_types", QJsonArray{QJsonObject{{"id", 1}, {"title", "Tirage au sort"}}}},
        {"pz_prizes_categories", QJsonArray{QJsonObject{{"id", 1}, {"title", "Voyages"}}}},
        {"pz_countries", QJsonArray{QJsonObject{{"id", 1}, {"name", "France"}, {"iso", "fr"}, {"phone", "33"}}}},
        {"pz_contests", QJsonArray{contest(101, "Un week-end à Lyon", "201"),
                                   contest(102, "Une croisière", "202")}},
        {"pz_prizes", QJsonArray{QJsonObject{{"id", 201}, {"title", "Week-end"}, {"value", 400}, {"count", 1}},
                                 QJsonObject{{"id", 202}, {"title", "Croisière"}, {"value", 2500}, {"count", 1}}}},
        {"pz_actions_list", QJsonArray{QJsonObject{{"contest_id", 101}, {"action_number", 1}},
                                       QJsonObject{{"contest_id", 102}, {"action_number", 1}}}},
        {"pz_quiquoi", QJsonArray{QJsonObject{{"contest_id", 102}, {"status", 2}}}},
        {"pz_keyring", QJsonArray()},
    };
}

// The member's data as the service sends it: compressed, enciphered under
// the processed authentication key and written as Base64, with the flags
// that say so.
FakeService::Reply userDataReply(const FakeService::Request &request, const QString &authKey)
{
    if (request.queryValue(QStringLiteral("auth_key")) != authKey)
        return FakeService::Reply::json(FakeService::envelope(1, QStringLiteral("Session inconnue.")));
    const auto md5 = [](const QByteArray &data) {
        return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
    };
    const QByteArray digest = md5(authKey.toLatin1());
    QByteArray everyOther;
    for (int i = 0; i < digest.size(); i += 2)
        everyOther.append(digest.at(i));
    BlowfishCipher cipher(md5(everyOther));
    cipher.setPaddingEnabled(true);
    // qCompress puts the size ahead of the zlib stream.
    const QByteArray compressed = qCompress(QJsonDocument(demoUserData()).toJson(QJsonDocument::Compact)).mid(4);
    const QJsonObject variables{{"user_data", QString::fromLatin1(cipher.encrypt(compressed).toBase64())},
                                {"encoded", true}, {"encrypted", true}, {"key_processed", true},
                                {"compressed", true}};
    return FakeService::Reply::json(FakeService::envelope(0, QString(), variables));
}

// The forms detector's test pages, for the detector page of administrators.
// The frame that the tests serve from another site comes from this one here.
void addFormsDetectorPages(FakeService &service)
{
    const QDir pages(QStringLiteral(":/forms"));
    for (const QString &name : pages.entryList(QDir::Files)) {
        QFile file(pages.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray page = file.readAll().replace("{{OTHER_ORIGIN}}", "/");
        service.setReply(QStringLiteral("/forms/") + name, FakeService::Reply::text(page));
    }
}

void addPages(FakeService &service)
{
    service.setReply(QStringLiteral("/"), FakeService::Reply::text("<html><body>Prizmora</body></html>"));
    service.setReply(QStringLiteral("/app_config.php"), configReply());
    service.setReply(QStringLiteral("/app_credential.php"), credentialReply());
    const QString authKey = newAuthKey();
    service.setHandler(QStringLiteral("/member_login.php"), [authKey](const FakeService::Request &request) {
        return loginReply(request, authKey);
    });
    service.setHandler(QStringLiteral("/app_user_data.php"), [authKey](const FakeService::Request &request) {
        return userDataReply(request, authKey);
    });
    const FakeService::Reply accepted = FakeService::Reply::json(FakeService::envelope(0));
    service.setReply(QStringLiteral("/app_statistics.php"), accepted);
    service.setReply(QStringLiteral("/app_logger.php"), accepted);
    service.setReply(QStringLiteral("/tolvi/v2/versionTolvi_win.txt"), versionFileReply());
    addScriptLibraries(service);
    addFormsDetectorPages(service);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("prizmora-dev-service"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local development stand-in for the contest service."));
    parser.addHelpOption();
    const QCommandLineOption hostOption(QStringLiteral("host"),
        QStringLiteral("Loopback address to listen on (127.0.0.0/8 or localhost)."),
        QStringLiteral("host"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"),
        QStringLiteral("Port to listen on (0: any free port)."),
        QStringLiteral("port"), QStringLiteral("8081"));
    parser.addOption(hostOption);
    parser.addOption(portOption);
    parser.process(app);

    const QString host = parser.value(hostOption);
    if (!isLoopbackHost(host)) {
        std::fprintf(stderr, "Refusing host %s: only 127.0.0.0/8 and localhost are served.\n", qPrintable(host));
        return 2;
    }
    bool portOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "Invalid port %s.\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    FakeService service;
    service.setRecording(false);
    service.setLogger(&logRequest);
    addPages(service);
    const QString bindHost = host == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : host;
    if (!service.start(bindHost, quint16(port))) {
        std::fprintf(stderr, "Cannot listen on %s:%u.\n", qPrintable(host), port);
        return 1;
    }
    std::printf("Listening on http://%s:%u/\n", qPrintable(host), unsigned(service.port()));
    std::fflush(stdout);
    return app.exec();
}
