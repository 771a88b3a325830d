/*
 * Builds the development service from two fake sites and ties each path either to a fixed reply,
 * built once at start, or to a handler run per request. start registers the account, contest,
 * update-channel, forms-detector and application pages on the service and the contests' pages on
 * the organiser site, then starts the organiser before the service. Each handler for member data,
 * contest data, statuses and acknowledgements first compares the auth_key query value with
 * DemoState and otherwise answers code 1. Reported statuses and the acknowledgement go into the
 * shared DemoState, which later user-data replies and the application pages read.
 */
#include "DevService.h"

#include "BlowfishCipher.h"
#include "DemoMember.h"
#include "OrganiserSite.h"
#include "RequestLog.h"
#include "ServicePages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

// Outside any namespace, as the resource compiler's registration requires.
static void initScriptLibraries()
{
    // Registers the compiled-in resource collection, so that addUpdateChannel can then list
    // ":/scripts/resources".
    Q_INIT_RESOURCE(tolvi_scripts);
}

namespace {

FakeService::Reply accepted()
{
    // Code 0 with no message or data, the answer for every page that only takes a report.
    return FakeService::Reply::json(FakeService::envelope(0));
}

FakeService::Reply unknownSession()
{
    // Code 1 is every authenticated handler's answer when auth_key does not match the session
    // under way.
    return FakeService::Reply::json(FakeService::envelope(1, QStringLiteral("Session inconnue.")));
}

// The login page and the re-login page answer alike: a session ended on the
// service's side gets a new key.
FakeService::Reply loginReply(const FakeService::Request &request, DemoState &state)
{
    // The checks run in order: method and mode give code 5, an unknown name code 4, a wrong
    // password code 3. Only when all three pass does logIn run, so a failed attempt never opens a
    // session.
    if (request.method != QLatin1String("POST") || request.formValue(QStringLiteral("mode")) != QLatin1String("log"))
        return FakeService::Reply::json(FakeService::envelope(5, QStringLiteral("Requête invalide.")));
    if (request.formValue(QStringLiteral("name")) != DemoMember::Login)
        return FakeService::Reply::json(FakeService::envelope(4, QStringLiteral("Aucun compte ne porte ce nom.")));
    if (request.formValue(QStringLiteral("password")) != DemoMember::Password)
        return FakeService::Reply::json(FakeService::envelope(3, QStringLiteral("Mot de passe incorrect.")));
    // The key handed out here is the one that userData, contestData, statuses and acknowledgement
    // later compare.
    const QJsonObject identity{
        {QStringLiteral("user_id"), DemoMember::UserId},
        {QStringLiteral("profile_id"), DemoMember::ProfileId},
        {QStringLiteral("authkey"), state.logIn()},
        {QStringLiteral("level"), 1},
    };
    return FakeService::Reply::json(FakeService::envelope(0, {}, identity));
}

// The client's settings as the service hands them out: the client's own
// defaults, as texts.
FakeService::Reply configReply()
{
    // Every value is a string, the numbers and booleans too.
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
        {QStringLiteral("login"), DemoMember::Login},
        {QStringLiteral("password"), DemoMember::Password},
    };
    return FakeService::Reply::json(FakeService::envelope(0, QStringLiteral("Identifiants de démonstration."),
                                                          credentials));
}

// The update channel's version file, enciphered as the program reads it: it
// names the program's own version, so no update is offered.
FakeService::Reply versionFileReply()
{
    // TOLVI_VERSION is joined to the literal at compile time.
    QByteArray clearText = QByteArrayLiteral("version:" TOLVI_VERSION);
    // Zero bytes fill the text to the cipher's 8-byte blocks: 13 bytes get (8 - 5) % 8 = 3 zeros
    // and become 16, while 16 bytes get (8 - 0) % 8 = 0 and gain no block.
    clearText.append(QByteArray((8 - clearText.size() % 8) % 8, '\0'));
    // The key is the 32-character hex text of the passphrase's MD5 digest.
    BlowfishCipher cipher(
        QCryptographicHash::hash(QByteArrayLiteral(TOLVI_SCRIPTS_PASSPHRASE), QCryptographicHash::Md5).toHex());
    return FakeService::Reply::text(cipher.encrypt(clearText), 200, "application/octet-stream");
}

// A status report's contests and statuses: one in the query, or several
// packed in the form (names with "[]" when more than one).
QList<QPair<int, int>> reportedStatuses(const FakeService::Request &request)
{
    // With packed=1 the plain names come before the "[]" ones, and ids pair with statuses by
    // position; the longer list's extras are dropped, so cid 7 and 8 with set 2 yield only (7, 2).
    // Without packed, one pair comes from the query, and a missing or non-numeric value reads as
    // 0.
    QList<QPair<int, int>> reported;
    if (request.formValue(QStringLiteral("packed")) == QLatin1String("1")) {
        const QStringList ids = request.formValues(QStringLiteral("cid")) + request.formValues(QStringLiteral("cid[]"));
        const QStringList sets = request.formValues(QStringLiteral("set")) + request.formValues(QStringLiteral("set[]"));
        for (int i = 0; i < qMin(ids.size(), sets.size()); ++i)
            reported.append({ids.at(i).toInt(), sets.at(i).toInt()});
    } else {
        reported.append({request.queryValue(QStringLiteral("cid")).toInt(),
                         request.queryValue(QStringLiteral("set")).toInt()});
    }
    return reported;
}

} // namespace

DevService::DevService() = default;

bool DevService::start(const QString &host, quint16 port, quint16 organiserPort)
{
    // Turned off on both sites before any page is added.
    for (FakeService *site : {&m_service, &m_organiser})
        site->setRecording(false);
    // The service's lines carry no site name; the organiser's start with "organiser".
    m_service.setLogger(RequestLog::logger(QString()));
    m_organiser.setLogger(RequestLog::logger(QStringLiteral("organiser")));
    addAccountPages();
    addContestPages();
    addUpdateChannel();
    addFormsDetectorPages();
    // The application pages read and write the same state as the handlers below.
    ServicePages::add(m_service, m_state);
    // The organiser's handlers keep references into the list that DemoMember::contests returns.
    OrganiserSite::add(m_organiser);
    // The organiser first: the member's data name its address.
    return m_organiser.start(host, organiserPort) && m_service.start(host, port);
}

void DevService::addAccountPages()
{
    // The origin's root answers with a fixed page.
    m_service.setReply(QStringLiteral("/"), Reply::text("<html><body>Prizmora</body></html>"));
    m_service.setReply(QStringLiteral("/app_config.php"), configReply());
    m_service.setReply(QStringLiteral("/app_credential.php"), credentialReply());
    // Both login paths share one handler over the same state, so either one hands out the same
    // key.
    for (const char *login : {"/member_login.php", "/member_login_express.php"})
        m_service.setHandler(QLatin1String(login),
                             [this](const Request &request) { return loginReply(request, m_state); });
    m_service.setHandler(QStringLiteral("/app_user_data.php"),
                         [this](const Request &request) { return userData(request); });
    // Statistics, logs and crash reports are answered without being read.
    for (const char *report : {"/app_statistics.php", "/app_logger.php", "/app_crashreport.php"})
        m_service.setReply(QLatin1String(report), accepted());
}

void DevService::addContestPages()
{
    m_service.setHandler(QStringLiteral("/app_contest_data.php"),
                         [this](const Request &request) { return contestData(request); });
    m_service.setHandler(QStringLiteral("/app_send_contests_status.php"),
                         [this](const Request &request) { return statuses(request); });
    m_service.setHandler(QStringLiteral("/app_set_command_processed.php"),
                         [this](const Request &request) { return acknowledgement(request); });
    // These contest reports are taken without being read either.
    for (const char *report : {"/app_contest_view_notifier.php", "/app_autofill_set_stats.php",
                               "/app_contest_set_error.php"})
        m_service.setReply(QLatin1String(report), accepted());
}

// The script libraries on the update channel, enciphered as the program
// embeds them, so that a run with downloaded copies finds them; and the
// version file.
void DevService::addUpdateChannel()
{
    // The version file is enciphered once, when the channel is added.
    m_service.setReply(QStringLiteral("/tolvi/v2/versionTolvi_win.txt"), versionFileReply());
    initScriptLibraries();
    const QDir libraries(QStringLiteral(":/scripts/resources"));
    // Each library is served under the version's folder as the bytes it holds; a file that cannot
    // be opened is skipped without a word.
    for (const QString &name : libraries.entryList(QDir::Files)) {
        QFile file(libraries.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            m_service.setReply(QStringLiteral("/tolvi/v2/" TOLVI_VERSION "/JSLibraries/") + name,
                               Reply::text(file.readAll(), 200, "application/octet-stream"));
    }
}

// The forms detector's test pages, for the detector page of administrators.
// The frame that the tests serve from another site comes from this one here.
void DevService::addFormsDetectorPages()
{
    // Each page is read and filled once here, so changing a resource takes effect only at the next
    // start.
    const QDir pages(QStringLiteral(":/forms"));
    for (const QString &name : pages.entryList(QDir::Files)) {
        QFile file(pages.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray page = file.readAll().replace("{{OTHER_ORIGIN}}", "/");
        m_service.setReply(QStringLiteral("/forms/") + name, Reply::text(page));
    }
}

// The cipher key comes from the session key: its MD5 hex digest keeps only the characters at even
// positions (16 of 32, so a digest starting "3f9a" keeps "3" and "9"), and the MD5 hex of those is
// the key. The data is compressed, then enciphered with padding, then written as Base64, and the
// four flags mark the field as all of these.
FakeService::Reply DevService::payload(const QString &authKey, const QString &field, const QJsonObject &data)
{
    const auto md5 = [](const QByteArray &bytes) {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
    };
    const QByteArray digest = md5(authKey.toLatin1());
    QByteArray everyOther;
    for (int i = 0; i < digest.size(); i += 2)
        everyOther.append(digest.at(i));
    BlowfishCipher cipher(md5(everyOther));
    // Padding on here, unlike the version file, which pads itself with zeros.
    cipher.setPaddingEnabled(true);
    // qCompress puts the size ahead of the zlib stream.
    const QByteArray compressed = qCompress(QJsonDocument(data).toJson(QJsonDocument::Compact)).mid(4);
    const QJsonObject variables{{field, QString::fromLatin1(cipher.encrypt(compressed).toBase64())},
                                {"encoded", true}, {"encrypted", true}, {"key_processed", true},
                                {"compressed", true}};
    return Reply::json(FakeService::envelope(0, QString(), variables));
}

FakeService::Reply DevService::userData(const Request &request) const
{
    const QString authKey = request.queryValue(QStringLiteral("auth_key"));
    // Statuses come from the state, so a status reported earlier shows up in the next data.
    if (!m_state.isAuthKey(authKey))
        return unknownSession();
    return payload(authKey, QStringLiteral("user_data"),
                   DemoMember::userData(getOrganiserBase(), m_state.getStatuses()));
}

FakeService::Reply DevService::contestData(const Request &request) const
{
    const QString authKey = request.queryValue(QStringLiteral("auth_key"));
    if (!m_state.isAuthKey(authKey))
        return unknownSession();
    // A missing or non-numeric id reads as 0; any id that contestData does not know gives an empty
    // object and code 2.
    const QJsonObject contest =
        DemoMember::contestData(request.queryValue(QStringLiteral("id")).toInt(), getOrganiserBase());
    if (contest.isEmpty())
        return Reply::json(FakeService::envelope(2, QStringLiteral("Concours inconnu.")));
    return payload(authKey, QStringLiteral("contest_data"), contest);
}

// Statuses of the demo contests are kept for the pages and the next login;
// others (the tutorial's) are only taken.
FakeService::Reply DevService::statuses(const Request &request)
{
    // The key is checked before the form is read, so an unknown session changes no status.
    if (!m_state.isAuthKey(request.queryValue(QStringLiteral("auth_key"))))
        return unknownSession();
    for (const auto &status : reportedStatuses(request)) {
        // Only known demo contests with a status from 0 to 3 are stored; a status of 5, or another
        // contest's, is dropped, yet the reply is still accepted.
        if (DemoMember::contest(status.first) && status.second >= 0 && status.second <= 3)
            m_state.setStatus(status.first, status.second);
    }
    return accepted();
}

FakeService::Reply DevService::acknowledgement(const Request &request)
{
    if (!m_state.isAuthKey(request.queryValue(QStringLiteral("auth_key"))))
        return unknownSession();
    // Only the profile command's validation sets the flag, and nothing sets it back; any other
    // command is still accepted.
    if (request.queryValue(QStringLiteral("cmd_name")) == QLatin1String("profil")
        && request.queryValue(QStringLiteral("cmd_value")) == QLatin1String("valided"))
        m_state.acknowledgeCommand();
    return accepted();
}
