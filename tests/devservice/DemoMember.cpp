#include "DemoMember.h"

#include <QDateTime>

const QString DemoMember::Login = QStringLiteral("demo");
const QString DemoMember::Password = QStringLiteral("demo");

namespace {

const QString kKeyboard = QStringLiteral("KeyboardSimulation");
// The analysis built into the program: the development service has no
// analyser of its own.
const QString kDetection = QStringLiteral("OfflineDetection");

const QString kFillForm = QStringLiteral("Triple-Cliquez dans le formulaire : Tolvi le remplit pour vous");
const QString kSendForm = QStringLiteral(
    "Cochez \"J'accepte le règlement\" puis cliquez sur \"Valider ma participation\"");
const QString kFinish = QStringLiteral("Cliquez sur \"Terminer\", en haut à gauche");

// Rules kept from an earlier analysis of a form, which the service hands
// out instead of analysing it again.
const QString kCachedRules = QStringLiteral("AutofillLibJSCache");

// The balloon flight's rules were made before its organiser put the
// civilité ahead of the names: the first field they name is no longer there,
// and the program's own analysis takes over.
const QString kStaleRules = QStringLiteral(
    R"({"base_unit_test_id":0,"create_unit_test":false,"frame_count":1,"frames":[{"forms":[{"fields":[)"
    R"({"associated_texts":[],"delay":0,"delay_after_focus":0,"delay_before_blurring":0,"delay_before_next_field":0,)"
    R"("detections":{"FirstName":{"links":{},"score":10}},"has_multiple_values":false,"id":"","index":0,)"
    R"("is_skippable":false,"name":"prenom","probable_associated_texts":[],"type":"TEXT","values":{}},)"
    R"({"associated_texts":[],"delay":0,"delay_after_focus":0,"delay_before_blurring":0,"delay_before_next_field":0,)"
    R"("detections":{"LastName":{"links":{},"score":10}},"has_multiple_values":false,"id":"","index":1,)"
    R"("is_skippable":false,"name":"nom","probable_associated_texts":[],"type":"TEXT","values":{}},)"
    R"({"associated_texts":[],"delay":0,"delay_after_focus":0,"delay_before_blurring":0,"delay_before_next_field":0,)"
    R"("detections":{"Email":{"links":{},"score":10}},"has_multiple_values":false,"id":"","index":2,)"
    R"("is_skippable":false,"name":"email","probable_associated_texts":[],"type":"TEXT","values":{}}],)"
    R"("fields_count":3,"index":0,"is_skippable":false}],"forms_count":1,"index":0,"is_skippable":false,"url":""}],)"
    R"("main_url":"","unit_test_device":"desktop","unit_test_id":0})");

} // namespace

const QList<DemoMember::Contest> &DemoMember::contests()
{
    static const QList<Contest> list{
        {101, QStringLiteral("Un week-end à Lyon"), QStringLiteral("week-end-lyon"),
         QStringLiteral("Escapades lyonnaises"), 201, QStringLiteral("Un week-end pour deux à Lyon"), 400, 1,
         {{kKeyboard,
           QStringLiteral("Triple-Cliquez dans la case \"Prénom\" : Tolvi y tape vos prénom, nom et e-mail\n"
                          "Cliquez sur \"Continuer\"\n"
                          "Cliquez sur \"Étape 2\", en haut à gauche"),
           QStringLiteral("%firstname%|{TAB}|%lastname%|{TAB}|%mail%")},
          {kDetection, kFillForm + QLatin1Char('\n') + kSendForm + QLatin1Char('\n') + kFinish, QString()}}},
        {102, QStringLiteral("Une croisière en Méditerranée"), QStringLiteral("croisiere"),
         QStringLiteral("Croisières du Sud"), 202, QStringLiteral("Une croisière d'une semaine"), 2500, 1,
         {{kDetection, kFillForm + QLatin1Char('\n') + kSendForm + QLatin1Char('\n') + kFinish, QString()}}},
        {103, QStringLiteral("Un vélo électrique"), QStringLiteral("velo"), QStringLiteral("Cycles du Rhône"), 203,
         QStringLiteral("Un vélo à assistance électrique"), 1200, 2,
         {{kDetection, kFillForm + QLatin1Char('\n') + kSendForm + QLatin1Char('\n') + kFinish, QString()}}},
        {104, QStringLiteral("Un vol en montgolfière"), QStringLiteral("montgolfiere"),
         QStringLiteral("Ballons du Beaujolais"), 204, QStringLiteral("Un vol en montgolfière pour deux"), 450, 2,
         {{kCachedRules, kFillForm + QLatin1Char('\n') + kSendForm + QLatin1Char('\n') + kFinish, QString(),
           kStaleRules}}},
    };
    return list;
}

const DemoMember::Contest *DemoMember::contest(int id)
{
    for (const Contest &contest : contests()) {
        if (contest.id == id)
            return &contest;
    }
    return nullptr;
}

const QList<DemoMember::Contest> &DemoMember::contestsOffTheList()
{
    static const QList<Contest> list{
        {190, QStringLiteral("Deux cadres d'une même adresse"), QStringLiteral("cadres"),
         QStringLiteral("Cadres et compagnie"), 290, QStringLiteral("Un cadre photo"), 30, 2,
         {{kDetection, kFillForm, QString()}}},
    };
    return list;
}

QString DemoMember::categoryTitle(int categoryId)
{
    return categoryId == 1 ? QStringLiteral("Voyages") : QStringLiteral("Sport et loisirs");
}

QHash<int, int> DemoMember::initialStatuses()
{
    // The cruise was played on an earlier visit.
    return {{102, 2}};
}

QJsonObject DemoMember::profile()
{
    // Complete: the program asks a member whose profile lacks something to
    // fill it in before each contest. "sexe" 0 is Madame.
    return {{"firstname", "Camille"}, {"lastname", "Demo"}, {"email", "demo@127.0.0.1"}, {"country", "fr"},
            {"number", "12"}, {"address", "rue de la République"}, {"city", "Lyon"}, {"postal_code", "69001"},
            {"phone_number", "0612345678"}, {"birthdate", "1990-05-17"}, {"sexe", "0"}};
}

QJsonObject DemoMember::contestRow(const Contest &contest, const QString &organiserBase)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return {{"id", contest.id}, {"title", contest.title}, {"prize_id", QString::number(contest.prizeId)},
            {"prize_cat", QString::number(contest.categoryId)}, {"type_id", 1}, {"manager_id", 1},
            {"participation_type_id", 1}, {"country", "fr"},
            {"begining_date", QString::number(now - 7 * 86400)}, {"ending_date", QString::number(now + 30 * 86400)},
            {"site_url", organiserBase}, {"page_url", organiserBase + contest.slug + QLatin1Char('/')},
            {"indice", contest.id}};
}

QJsonObject DemoMember::prizeRow(const Contest &contest)
{
    return {{"id", contest.prizeId}, {"title", contest.prizeTitle}, {"value", contest.prizeValue}, {"count", 1}};
}

QJsonArray DemoMember::stepRows(const Contest &contest)
{
    QJsonArray rows;
    for (int i = 0; i < contest.steps.size(); ++i) {
        const Step &step = contest.steps.at(i);
        QJsonObject row{{"contest_id", contest.id}, {"action_number", i + 1}, {"description", step.description},
                        {"autofill_mode", step.autofillMode}};
        if (!step.program.isEmpty())
            row.insert(QStringLiteral("list"), step.program);
        if (!step.cachedRules.isEmpty())
            row.insert(QStringLiteral("autofill_lib_js_cache"), step.cachedRules);
        rows.append(row);
    }
    return rows;
}

QJsonObject DemoMember::userData(const QString &organiserBase, const QHash<int, int> &statuses)
{
    QJsonArray contestRows;
    QJsonArray prizeRows;
    QJsonArray steps;
    for (const Contest &contest : contests()) {
        contestRows.append(contestRow(contest, organiserBase));
        prizeRows.append(prizeRow(contest));
        for (const QJsonValue &step : stepRows(contest))
            steps.append(step);
    }
    QJsonArray statusRows;
    for (auto status = statuses.constBegin(); status != statuses.constEnd(); ++status)
        statusRows.append(QJsonObject{{"contest_id", status.key()}, {"status", status.value()}});
    return {
        // Autostart off: trying the program adds nothing to the session. The
        // "Options" menu on, so that the walk shows the whole menu bar of a
        // member.
        {"pz_users", QJsonArray{QJsonObject{{"app_autostart", "0"}, {"share_game_email", "0"},
                                            {"register_key", "0"}, {"update_app_to", "0.0.0"},
                                            {"force_app_version_to", "0.0.0"}, {"show_app_options", "1"}}}},
        {"pz_users_profiles", QJsonArray{profile()}},
        {"pz_contests_types", QJsonArray{QJsonObject{{"id", 1}, {"title", "Tirage au sort"}}}},
        {"pz_prizes_categories", QJsonArray{QJsonObject{{"id", 1}, {"title", categoryTitle(1)}},
                                            QJsonObject{{"id", 2}, {"title", categoryTitle(2)}}}},
        {"pz_countries", QJsonArray{QJsonObject{{"id", 1}, {"name", "France"}, {"iso", "fr"}, {"phone", "33"}}}},
        {"pz_contests", contestRows},
        {"pz_prizes", prizeRows},
        {"pz_actions_list", steps},
        {"pz_quiquoi", statusRows},
        {"pz_keyring", QJsonArray()},
    };
}

QJsonObject DemoMember::contestData(int id, const QString &organiserBase)
{
    const Contest *found = contest(id);
    for (const Contest &offTheList : contestsOffTheList()) {
        if (offTheList.id == id)
            found = &offTheList;
    }
    if (!found)
        return {};
    QJsonObject data = contestRow(*found, organiserBase);
    data.insert(QStringLiteral("prizes"), QJsonArray{prizeRow(*found)});
    data.insert(QStringLiteral("actions"), stepRows(*found));
    return data;
}
