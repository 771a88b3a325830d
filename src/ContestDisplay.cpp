#include "ContestDisplay.h"

#include <QStringList>
#include <QStringView>
#include <QVector>

#include <algorithm>
#include <array>

namespace {

const QLatin1String kIconOpen("<span style=\"font-family: Icons\">");
const QLatin1String kIconClose("</span>&nbsp;");
const QLatin1String kBoldOpenQuote("<b>\"");
const QLatin1String kBoldCloseQuote("\"</b>");
const QChar kQuote(QLatin1Char('"'));
// The eye: what a line gets when no verb opens it.
const QChar kDefaultGlyph(QLatin1Char('Y'));

struct Verb {
    QString key;
    QChar glyph;
};

struct Keyword {
    QString key;
    QString replacement;
};

// Built by the first call and kept: every row of every step goes through
// here, so nothing is rebuilt per line.
struct Tables {
    QStringList prefixes;
    // Longest first: a line opening with "Répondez à la Question
    // Subsidiaire" gets its own pictogram, not that of "Répondez".
    QVector<Verb> verbs;
    // Keywords by the folded case of their first letter (all of them are in
    // Latin-1), longest first within each: the one pass below takes
    // "réponses" whole rather than "réponse" and a stray "s".
    QVector<QVector<Keyword>> buckets;
    std::array<qint8, 256> bucketOf;

    Tables()
    {
        prefixes << QStringLiteral("\n");
        for (char digit = '1'; digit <= '9'; ++digit)
            prefixes << QStringLiteral("(%1) ").arg(QLatin1Char(digit));
        fillVerbs();
        fillKeywords();
    }

    void fillVerbs()
    {
        const QVector<QPair<const char *, char>> rows = {
            {"Fermez la publicité si elle s'affiche", 'N'},
            {"Acceptez (ou non) les offres du site", 'V'},
            {"Répondez à la Question Subsidiaire", 'E'},
            {"Triple-Cliquez dans la case", 'T'},
            {"Vérifiez votre boite email", 'Q'},
            {"Vérifiez votre boîte email", 'Q'},
            {"Connectez-vous à Facebook", 'S'},
            {"Recopiez le code visuel", 'Y'},
            {"Laissez un commentaire", 'P'},
            {"Jouez au mini jeu", 'D'},
            {"Ensuite, cliquez", 'B'},
            {"Cliquez", 'B'},
            {"Vérifiez", 'Y'},
            {"Votez", 'O'},
            {"Sélectionnez", 'Y'},
            {"Grattez", 'B'},
            {"Complétez", 'W'},
            {"Choisissez", 'G'},
            {"REPONSE(S)", 'D'},
            {"REPONSES", 'D'},
            {"REPONSE", 'D'},
            {"Adhérez", 'V'},
            {"Répondez", 'U'},
            {"Cochez", 'V'},
        };
        for (const auto &row : rows)
            verbs.append(Verb{QString::fromUtf8(row.first), QLatin1Char(row.second)});
        std::stable_sort(verbs.begin(), verbs.end(),
                         [](const Verb &a, const Verb &b) { return a.key.size() > b.key.size(); });
    }

    void fillKeywords()
    {
        const QString red = QStringLiteral("<span style=\"color:red\">%1</span>");
        const QString bold = QStringLiteral("<b>%1</b>");
        QVector<Keyword> keywords;
        for (const char *key : {"NOTES", "IMPORTANT", "ATTENTION"})
            keywords.append(Keyword{QLatin1String(key), red.arg(QLatin1String(key))});
        keywords.append(Keyword{QStringLiteral("Triple-Cliquez"),
                         QStringLiteral("<span style=\"color:#FF00CC;font-weight:bold\">Triple-Cliquez</span>")});
        for (const char *key : {"réponse", "réponses", "question personnelle", "questions personnelles",
                                "question subsidiaire", "questions subsidiaires", "être majeur", "CGU",
                                "conditions générales"}) {
            const QString text = QString::fromUtf8(key);
            keywords.append(Keyword{text, bold.arg(text)});
        }
        keywords.append(Keyword{QStringLiteral(" OU "), QStringLiteral(" <b>OU</b> ")});

        std::stable_sort(keywords.begin(), keywords.end(),
                         [](const Keyword &a, const Keyword &b) { return a.key.size() > b.key.size(); });
        bucketOf.fill(-1);
        for (const Keyword &keyword : keywords) {
            const ushort first = keyword.key.at(0).toCaseFolded().unicode();
            Q_ASSERT(first < bucketOf.size());
            if (bucketOf[first] < 0) {
                bucketOf[first] = qint8(buckets.size());
                buckets.append(QVector<Keyword>());
            }
            buckets[bucketOf[first]].append(keyword);
        }
    }

    static const Tables &get()
    {
        static const Tables tables;
        return tables;
    }

    const Keyword *keywordAt(const QString &text, int position) const
    {
        const ushort first = text.at(position).toCaseFolded().unicode();
        if (first >= bucketOf.size() || bucketOf[first] < 0)
            return nullptr;
        const QStringView rest = QStringView(text).mid(position);
        for (const Keyword &keyword : buckets[bucketOf[first]]) {
            if (rest.startsWith(keyword.key, Qt::CaseInsensitive))
                return &keyword;
        }
        return nullptr;
    }
};

void stripNumbering(QString &text, const QStringList &prefixes)
{
    text.remove(prefixes.first(), Qt::CaseInsensitive);
    // Most lines carry no numbering: nine searches saved on each.
    if (!text.contains(QLatin1Char('(')))
        return;
    for (int i = 1; i < prefixes.size(); ++i)
        text.remove(prefixes.at(i), Qt::CaseInsensitive);
}

QChar glyphFor(const QString &text, const QVector<Verb> &verbs)
{
    for (const Verb &verb : verbs) {
        if (text.startsWith(verb.key, Qt::CaseInsensitive))
            return verb.glyph;
    }
    return kDefaultGlyph;
}

// Quotes in pairs become bold passages (an odd last quote stays as it is)
// and keywords take their markup, in one pass: nothing inserted is looked at
// again, and no keyword holds a quote, so neither step can disturb the other.
void appendHighlighted(QString &result, const QString &text, const Tables &tables)
{
    const int quotes = text.count(kQuote);
    const int pairedQuotes = quotes - quotes % 2;
    int quoteIndex = 0;
    int runStart = 0;
    const int size = text.size();
    for (int i = 0; i < size;) {
        const QChar c = text.at(i);
        const Keyword *keyword = c == kQuote ? nullptr : tables.keywordAt(text, i);
        if (c != kQuote && !keyword) {
            ++i;
            continue;
        }
        result.append(text.constData() + runStart, i - runStart);
        if (keyword) {
            result += keyword->replacement;
            i += keyword->key.size();
        } else {
            if (quoteIndex < pairedQuotes)
                result += quoteIndex % 2 == 0 ? kBoldOpenQuote : kBoldCloseQuote;
            else
                result += c;
            ++quoteIndex;
            ++i;
        }
        runStart = i;
    }
    result.append(text.constData() + runStart, size - runStart);
}

} // namespace

void ContestDisplay::formatStepText(QString &text)
{
    const Tables &tables = Tables::get();
    stripNumbering(text, tables.prefixes);

    QString result;
    result.reserve(text.size() * 2 + 64);
    result += kIconOpen;
    result += glyphFor(text, tables.verbs);
    result += kIconClose;
    appendHighlighted(result, text, tables);
    text.swap(result);
}
