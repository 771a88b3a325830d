/*
 * Builds the demo member's pages of the service and registers them on a FakeService, each as a
 * handler or a fixed reply for one path. Handlers read contest statuses from DemoState at request
 * time, so a page always reflects the latest statuses, and the home page's command lasts until the
 * state records its acknowledgement. Each page fills placeholders of a named template inside
 * layout.html through PageTemplate, with html() for markup built here and text() for plain values.
 * The handlers keep references to the DemoState and capture the builders by value, so the state
 * must outlive the service's use of them.
 */
#include "ServicePages.h"

#include "DemoMember.h"
#include "DemoState.h"
#include "PageTemplate.h"

#include <QDate>
#include <QJsonDocument>

#include <functional>

namespace {

using Contest = DemoMember::Contest;

// The command the home page leaves for the program until it hears back.
const QString kCommand = QStringLiteral("<!--[+tolvi:profil:valided]-->");
// Indexed by status value; isToPlay treats the first two, 0 and 1, as still to play.
const char *const kStatusLabels[] = {"À jouer", "Mis de côté", "Joué", "Ignoré"};

QString statusLabel(int status)
{
    // qBound keeps the index inside the array, so an out-of-range status shows the nearest label:
    // 7 reads "Ignoré", -1 reads "À jouer".
    return QString::fromUtf8(kStatusLabels[qBound(0, status, 3)]);
}

// New and bookmarked contests are still to be played.
bool isToPlay(int status)
{
    // Callers read statuses with QHash::value, so a contest with no recorded status gets 0 and
    // counts as to play.
    return status < 2;
}

// French style, thousands apart: "2 500 €", no-break spaces.
QString euros(int value)
{
    // The loop walks from the right in steps of three so that each insertion leaves the positions
    // still to come unchanged: 1234567 gets a space at 4, then at 1, giving "1 234 567 €".
    QString digits = QString::number(value);
    for (int i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QChar(0x00a0));
    return digits + QChar(0x00a0) + QStringLiteral("€");
}

// The contests' closing date, as the member's data give it.
QString endingDate()
{
    // Recomputed on each call, so the date moves with the current day and is the same for every
    // contest.
    return QDate::currentDate().addDays(30).toString(QStringLiteral("dd/MM/yyyy"));
}

QString escaped(const QString &text)
{
    // Titles, organisers and prizes go into markup through arg(), so they are escaped first.
    return text.toHtmlEscaped();
}

FakeService::Reply expiredLogin()
{
    // A JSON envelope tagged "auth", not an HTML page, whatever page was asked for.
    return FakeService::Reply::json(FakeService::envelope(1, QStringLiteral("Session expirée."), {},
                                                          QStringLiteral("auth")));
}

QString listRow(const Contest &contest, int status)
{
    // A single multi-argument arg() substitutes every %1 at once and does not rescan the inserted
    // values, so a "%2" inside a title stays as written. The bookmark button asks for status 1,
    // which moves the contest into the bookmarked, still-to-play rows.
    return QStringLiteral(
               "<tr id=\"concours-%1\" class=\"a-jouer\"><td><strong>%2</strong> <span class=\"etat\">%3</span><br>"
               "<small>%4</small></td><td>%5<br><small>%6</small></td><td>%7</td><td class=\"actions\">"
               "<a class=\"bouton\" id=\"jouer-%1\" href=\"#tolviin:contest-play-%1\">Participer</a> "
               "<button type=\"button\" class=\"secondaire\" id=\"cote-%1\" "
               "onclick=\"Tolvi.setContestStatus(%1, 1)\">Mettre de côté</button> "
               "<a class=\"discret\" id=\"ignorer-%1\" href=\"#tolviin:contest-ignore-%1\">Ignorer</a></td></tr>\n")
        .arg(QString::number(contest.id), escaped(contest.title), statusLabel(status), escaped(contest.organiser),
             escaped(contest.prizeTitle), euros(contest.prizeValue), endingDate());
}

QString prizeCard(const Contest &contest, int status)
{
    return QStringLiteral("<div class=\"carte a-jouer\" id=\"concours-%1\"><h3>%2</h3><p>%3 · mis en jeu par %4 "
                          "<span class=\"etat\">%5</span></p><p><a class=\"bouton\" id=\"jouer-%1\" "
                          "href=\"#tolviin:contest-play-%1\">Participer</a></p></div>\n")
        .arg(QString::number(contest.id), escaped(contest.prizeTitle), euros(contest.prizeValue),
             escaped(contest.organiser), statusLabel(status));
}

QString civility(const QString &sexe)
{
    // "0" and "1" are the only recognised values; anything else, including an empty or absent
    // field, reads "Non précisée".
    if (sexe == QLatin1String("0"))
        return QStringLiteral("Madame");
    return sexe == QLatin1String("1") ? QStringLiteral("Monsieur") : QStringLiteral("Non précisée");
}

// A page of the service's application, under its title.
PageTemplate servicePage(const QString &name, const QString &title)
{
    PageTemplate page(name, QStringLiteral("layout.html"));
    page.text(QStringLiteral("PAGE_TITLE"), title);
    return page;
}

QString emptyDisplay(bool empty)
{
    // Feeds EMPTY_DISPLAY, showing the page's empty notice as a block only when nothing was
    // listed.
    return empty ? QStringLiteral("block") : QStringLiteral("none");
}

} // namespace

void ServicePages::add(FakeService &service, DemoState &state)
{
    using Build = std::function<Reply(const Request &)>;
    // Builds each member page behind the same key check; build is copied into the handler because
    // the lambdas passed below are temporaries that end with add().
    const auto memberPage = [&service, &state](const QString &path, const Build &build) {
        service.setHandler(path, [&state, build](const Request &request) {
            // The key comes from the query string; any key the state does not accept gets the
            // expired-login reply, not the page.
            return state.isAuthKey(request.queryValue(QStringLiteral("auth_key"))) ? build(request) : expiredLogin();
        });
    };
    memberPage(QStringLiteral("/index.php"), [&state](const Request &) { return home(state); });
    memberPage(QStringLiteral("/app_contests_list.php"), [&state](const Request &) { return contestsList(state); });
    memberPage(QStringLiteral("/app_prizes.php"), [&state](const Request &) { return prizes(state); });
    memberPage(QStringLiteral("/app_contest.php"),
               [&state](const Request &request) { return nextContest(request, state); });
    memberPage(QStringLiteral("/member_account.php"), [](const Request &) { return account(); });
    // The session's last page says so, as the next page of an expired one would.
    memberPage(QStringLiteral("/demo_end_session.php"), [&state](const Request &) {
        // The session ends first, so this reply and later requests with the old key fail the check
        // alike.
        state.endSession();
        return expiredLogin();
    });
    // Checked by hand rather than through memberPage because a refused summary answers plain text
    // with status 403, not the JSON envelope.
    service.setHandler(QStringLiteral("/app_home_summary.php"), [&state](const Request &request) {
        return state.isAuthKey(request.queryValue(QStringLiteral("auth_key")))
                   ? homeSummary(state)
                   : Reply::text("Session expirée.", 403, "text/plain; charset=utf-8");
    });

    // Templates are read once here and served as fixed replies, without any key check.
    service.setReply(QStringLiteral("/css/demo.css"), resource(QStringLiteral("demo.css"), "text/css; charset=utf-8"));
    service.setReply(QStringLiteral("/js/demo.js"),
                     resource(QStringLiteral("demo.js"), "application/javascript; charset=utf-8"));

    const std::pair<const char *, const char *> absentPages[] = {
        {"/page_keyring.php", "Mes identifiants chez les organisateurs"},
        {"/page_contact.php", "Nous contacter"},
        {"/laroue/index.php", "La roue des cadeaux"},
        {"/chat/index.php", "Discussion"},
        {"/app_contest_errors_chooser.php", "Signaler un problème"},
    };
    // Each title fills both the layout's PAGE_TITLE and the page's TITLE; these replies are fixed
    // at registration and answer without a key.
    for (const auto &page : absentPages)
        service.setReply(QLatin1String(page.first),
                         Reply::text(servicePage(QStringLiteral("absente.html"), QString::fromUtf8(page.second))
                                         .text(QStringLiteral("TITLE"), QString::fromUtf8(page.second))
                                         .page()));
}

FakeService::Reply ServicePages::resource(const QString &name, const QByteArray &contentType)
{
    // A template rendered with no placeholders filled, status 200, under the given content type.
    return Reply::text(PageTemplate(name).page(), 200, contentType);
}

FakeService::Reply ServicePages::home(const DemoState &state)
{
    // kCommand goes in through html() so the comment markers reach the page as written; once
    // acknowledged, both the command and the notice are empty.
    const bool pending = !state.isCommandAcknowledged();
    return Reply::text(
        servicePage(QStringLiteral("index.html"), QStringLiteral("Accueil"))
            .html(QStringLiteral("COMMAND"), pending ? kCommand : QString())
            .html(QStringLiteral("NOTICE"),
                  pending ? QStringLiteral("<p class=\"note\">Votre adresse e-mail est confirmée : merci !</p>")
                          : QString())
            .page());
}

FakeService::Reply ServicePages::homeSummary(const DemoState &state)
{
    // A status absent from the hash reads as 0, so a contest never touched counts as left.
    const QHash<int, int> statuses = state.getStatuses();
    int left = 0;
    int value = 0;
    for (const Contest &contest : DemoMember::contests()) {
        if (!isToPlay(statuses.value(contest.id)))
            continue;
        ++left;
        value += contest.prizeValue;
    }
    // With three contests worth 2500, 300 and 50 and the last one played: left 2, value 2800, text
    // "Il vous reste 2 concours à jouer, pour 2 800 € de cadeaux."
    const QString text = left == 0 ? QStringLiteral("Vous avez joué tous les concours du moment. Bravo !")
                                   : QStringLiteral("Il vous reste %1 concours à jouer, pour %2 de cadeaux.")
                                         .arg(left)
                                         .arg(euros(value));
    // Answers JSON with the count and the sentence, status 200.
    return Reply::text(QJsonDocument(QJsonObject{{"contests_left", left}, {"text", text}}).toJson(), 200,
                       "application/json; charset=utf-8");
}

FakeService::Reply ServicePages::contestsList(const DemoState &state)
{
    const QHash<int, int> statuses = state.getStatuses();
    QString rows;
    QString decided;
    for (const Contest &contest : DemoMember::contests()) {
        // Contests still to play become table rows; the others go to the decided list with their
        // label in lower case.
        const int status = statuses.value(contest.id);
        if (isToPlay(status))
            rows += listRow(contest, status);
        else
            decided += QStringLiteral("<li>%1 : %2</li>\n").arg(escaped(contest.title), statusLabel(status).toLower());
    }
    // EMPTY_DISPLAY depends only on the rows, so the empty notice shows even when the decided list
    // has entries.
    return Reply::text(servicePage(QStringLiteral("concours.html"), QStringLiteral("Les concours du moment"))
                           .html(QStringLiteral("ROWS"), rows)
                           .html(QStringLiteral("DECIDED"), decided)
                           .text(QStringLiteral("EMPTY_DISPLAY"), emptyDisplay(rows.isEmpty()))
                           .page());
}

FakeService::Reply ServicePages::prizes(const DemoState &state)
{
    const QHash<int, int> statuses = state.getStatuses();
    QString sections;
    // Only categories 1 and 2 are shown, in that order; a contest of any other category never
    // appears here.
    for (const int category : {1, 2}) {
        QString cards;
        for (const Contest &contest : DemoMember::contests()) {
            const int status = statuses.value(contest.id);
            if (contest.categoryId == category && isToPlay(status))
                cards += prizeCard(contest, status);
        }
        // A category with nothing left to play gets no heading at all.
        if (!cards.isEmpty())
            sections += QStringLiteral("<h2>%1</h2>\n<div class=\"cartes\">\n%2</div>\n")
                            .arg(escaped(DemoMember::categoryTitle(category)), cards);
    }
    return Reply::text(servicePage(QStringLiteral("cadeaux.html"), QStringLiteral("Les cadeaux à gagner"))
                           .html(QStringLiteral("CATEGORIES"), sections)
                           .text(QStringLiteral("EMPTY_DISPLAY"), emptyDisplay(sections.isEmpty()))
                           .page());
}

// The contest the program proposes, by its id; -1 when none is left.
FakeService::Reply ServicePages::nextContest(const Request &request, const DemoState &state)
{
    // An absent or non-numeric id reads as 0 and is looked up like any other id.
    const int id = request.queryValue(QStringLiteral("id")).toInt();
    const Contest *contest = DemoMember::contest(id);
    QString content;
    // Order matters: -1 or a known contest already played or ignored gives the all-played note,
    // even if other contests remain; an unknown id gives the withdrawn notice; only a known
    // contest still to play gets the card.
    if (id == -1 || (contest && !isToPlay(state.getStatuses().value(id)))) {
        content = QStringLiteral("<p class=\"note\">Vous avez joué tous les concours du moment. De nouveaux concours "
                                 "arrivent chaque semaine : à bientôt !</p>");
    } else if (!contest) {
        content = QStringLiteral("<p class=\"chapeau\">Ce concours n'est plus proposé.</p>");
    } else {
        content = QStringLiteral("<p class=\"chapeau\">Tolvi vous propose ce concours :</p>\n"
                                 "<div class=\"carte\" id=\"concours-%1\"><h2>%2</h2><p>%3, mis en jeu par %4 (%5).</p>"
                                 "<p><a class=\"bouton\" id=\"jouer-%1\" href=\"#tolviin:contest-play-%1\">Participer</a> "
                                 "<a class=\"discret\" id=\"ignorer-%1\" href=\"#tolviin:contest-ignore-%1\">"
                                 "Passer ce concours</a></p></div>")
                      .arg(QString::number(id), escaped(contest->title), escaped(contest->prizeTitle),
                           escaped(contest->organiser), euros(contest->prizeValue));
    }
    return Reply::text(servicePage(QStringLiteral("suivant.html"), QStringLiteral("Concours suivant")).html(QStringLiteral("CONTENT"), content).page());
}

FakeService::Reply ServicePages::account()
{
    const QJsonObject profile = DemoMember::profile();
    const auto value = [&profile](const char *key) { return profile.value(QLatin1String(key)).toString(); };
    // An absent or malformed birthdate yields an invalid QDate, whose formatted text is empty.
    const QDate birthdate = QDate::fromString(value("birthdate"), Qt::ISODate);
    return Reply::text(servicePage(QStringLiteral("compte.html"), QStringLiteral("Mon compte"))
                           .text(QStringLiteral("CIVILITY"), civility(value("sexe")))
                           .text(QStringLiteral("FIRSTNAME"), value("firstname"))
                           .text(QStringLiteral("LASTNAME"), value("lastname"))
                           .text(QStringLiteral("EMAIL"), value("email"))
                           .text(QStringLiteral("BIRTHDATE"), birthdate.toString(QStringLiteral("dd/MM/yyyy")))
                           .text(QStringLiteral("ADDRESS"), value("number") + QLatin1Char(' ') + value("address"))
                           .text(QStringLiteral("POSTAL_CODE"), value("postal_code"))
                           .text(QStringLiteral("CITY"), value("city"))
                           .page());
}
