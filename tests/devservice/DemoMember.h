#ifndef DEMOMEMBER_H
#define DEMOMEMBER_H

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// The one member of the development service and what the service holds about
// it: its credentials and identity, its profile, and the contests it is
// offered (their prizes, their organisers and the steps that fill their
// entry forms), as the program reads them.
class DemoMember
{
public:
    static const QString Login;
    static const QString Password;
    static constexpr int UserId = 1001;
    static constexpr int ProfileId = 2001;

    struct Step {
        QString autofillMode;
        QString description;
        // The keyboard program of a keyboard step.
        QString program;
        // The rules of a step whose form was analysed before.
        QString cachedRules = {};
    };

    struct Contest {
        int id;
        QString title;
        // Where the organiser's pages live on its site: "/<slug>/".
        QString slug;
        QString organiser;
        int prizeId;
        QString prizeTitle;
        int prizeValue;
        int categoryId;
        QList<Step> steps;
    };

    static const QList<Contest> &contests();
    static const Contest *contest(int id);
    // Contests that the service hands out by their number alone (a link, a
    // command line), that the member's list does not show: a page that puts
    // one address in two frames at once, slowly (OrganiserSite).
    static const QList<Contest> &contestsOffTheList();
    static QString categoryTitle(int categoryId);
    // The statuses the member starts a run of the service with.
    static QHash<int, int> initialStatuses();
    static QJsonObject profile();

    // The member's whole data set, its contests played on the organiser's
    // site at organiserBase ("http://127.0.0.1:PORT/").
    static QJsonObject userData(const QString &organiserBase, const QHash<int, int> &statuses);
    // One contest with its prizes and steps; empty for an unknown id.
    static QJsonObject contestData(int id, const QString &organiserBase);

private:
    static QJsonObject contestRow(const Contest &contest, const QString &organiserBase);
    static QJsonObject prizeRow(const Contest &contest);
    static QJsonArray stepRows(const Contest &contest);
};

#endif // DEMOMEMBER_H
