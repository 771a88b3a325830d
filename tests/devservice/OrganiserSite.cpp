/*
 * Registers the organisers' pages on one fake site: a stylesheet, three handlers for each listed
 * contest, and the frames test for the contests off the list. Each page is a PageTemplate inside
 * the organiser layout, with the contest's organiser, title, prize and slug filled in. Entry
 * replies refill the form with what the request sent and add an error line when the rules' box is
 * missing. The handlers keep a reference to the contest inside the list that contests() returns by
 * reference.
 */
#include "OrganiserSite.h"

#include "PageTemplate.h"

namespace {

// The entry form's fields, as the organiser names them to the member.
const std::pair<const char *, const char *> kReceivedFields[] = {
    {"civilite", "Civilité"}, {"prenom", "Prénom"}, {"nom", "Nom"}, {"email", "Adresse e-mail"},
    {"jour", "Jour de naissance"}, {"mois", "Mois de naissance"}, {"annee", "Année de naissance"},
    {"code_postal", "Code postal"}, {"ville", "Ville"}, {"reglement", "Règlement accepté"},
};

// A contest with no steps opens straight on the entry form.
bool startsTyped(const DemoMember::Contest &contest)
{
    return !contest.steps.isEmpty() && contest.steps.first().autofillMode == QLatin1String("KeyboardSimulation");
}

PageTemplate organiserPage(const QString &name, const DemoMember::Contest &contest)
{
    // Every organiser page shares the same layout and the same four contest values.
    PageTemplate page(QStringLiteral("organiser/") + name, QStringLiteral("organiser/layout.html"));
    page.text(QStringLiteral("ORGANISER"), contest.organiser)
        .text(QStringLiteral("TITLE"), contest.title)
        .text(QStringLiteral("PRIZE"), contest.prizeTitle)
        .text(QStringLiteral("SLUG"), contest.slug);
    return page;
}

} // namespace

void OrganiserSite::add(FakeService &site)
{
    site.setReply(QStringLiteral("/organisateur.css"),
                  Reply::text(PageTemplate(QStringLiteral("organiser/organisateur.css")).page(), 200,
                              "text/css; charset=utf-8"));
    for (const Contest &contest : DemoMember::contests()) {
        const QString base = QLatin1Char('/') + contest.slug + QLatin1Char('/');
        // The capture is of the list's own element, not a copy, so the list must outlive the site.
        site.setHandler(base, [&contest](const Request &request) {
            return startsTyped(contest) ? signUp(contest) : entryForm(contest, request, QString());
        });
        site.setHandler(base + QStringLiteral("formulaire"), [&contest](const Request &request) {
            return entryForm(contest, request, QString());
        });
        site.setHandler(base + QStringLiteral("participation"), [&contest](const Request &request) {
            return participation(contest, request);
        });
    }
    for (const Contest &contest : DemoMember::contestsOffTheList())
        addFramesPage(site, contest);
}

void OrganiserSite::addFramesPage(FakeService &site, const Contest &contest)
{
    const QString base = QLatin1Char('/') + contest.slug + QLatin1Char('/');
    // A fixed page: the frames do their work in the browser, asking for the paths below.
    site.setReply(base, Reply::text(organiserPage(QStringLiteral("cadres.html"), contest).page()));
    // The engine takes the body compressed: one whose bytes repeat within
    // the compressor's reach would reach it only when whole.
    const int piece = 64 * 1024;
    // 64 KiB of text is sent four times over, 256 KiB in all; after the first 128 KiB the rest is
    // held until "retire" is asked for.
    site.setReply(base + QStringLiteral("lent"),
                  Reply::repeated(unpredictableText(piece), 4 * piece, true).heldAfterBytes(2 * piece));
    // The handler holds a reference to the site and lets go every reply held on it.
    site.setHandler(base + QStringLiteral("retire"), [&site](const Request &) {
        site.releaseHeld();
        return Reply::text(QByteArray());
    });
    site.setReply(base + QStringLiteral("fini"), Reply::text(QByteArray()));
}

// Letters drawn from a fixed seed, in lines.
QByteArray OrganiserSite::unpredictableText(int size)
{
    QByteArray text;
    // The seed is fixed, so every run serves the same text for the same size.
    quint32 state = 2024;
    while (text.size() < size) {
        state = state * 1664525u + 1013904223u;
        // Only the top 8 bits pick one of 26 letters; every 80th character (positions 79, 159, …)
        // is a line break, so each line holds 79 letters.
        text += text.size() % 80 == 79 ? '\n' : char('a' + (state >> 24) % 26);
    }
    return text;
}

FakeService::Reply OrganiserSite::signUp(const Contest &contest)
{
    return Reply::text(organiserPage(QStringLiteral("inscription.html"), contest).page());
}

// What the sign-up sent comes back already written in.
FakeService::Reply OrganiserSite::entryForm(const Contest &contest, const Request &request, const QString &error)
{
    PageTemplate page = organiserPage(QStringLiteral("formulaire.html"), contest);
    // The upper-cased field names are the template's keys, so "prenom" fills "{{PRENOM}}"; text
    // escapes each value.
    for (const char *field : {"prenom", "nom", "email"})
        page.text(QString::fromLatin1(field).toUpper(), request.formValue(QLatin1String(field)));
    page.html(QStringLiteral("ERROR"),
              error.isEmpty() ? QString() : QStringLiteral("<p class=\"erreur\">%1</p>").arg(error.toHtmlEscaped()));
    return Reply::text(page.page());
}

FakeService::Reply OrganiserSite::participation(const Contest &contest, const Request &request)
{
    // A plain visit shows the form again, without an error.
    if (request.method != QLatin1String("POST"))
        return entryForm(contest, request, QString());
    // Without the rules' box, the form comes back filled with what was sent, plus the error.
    if (request.formValue(QStringLiteral("reglement")).isEmpty())
        return entryForm(contest, request, QStringLiteral("Merci d'accepter le règlement du jeu pour participer."));
    QString rows;
    for (const auto &field : kReceivedFields)
        rows += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n")
                    .arg(QString::fromUtf8(field.second),
                         request.formValue(QLatin1String(field.first)).toHtmlEscaped());
    return Reply::text(organiserPage(QStringLiteral("merci.html"), contest)
                           .text(QStringLiteral("PRENOM"), request.formValue(QStringLiteral("prenom")))
                           .html(QStringLiteral("RECEIVED"), rows)
                           .page());
}
