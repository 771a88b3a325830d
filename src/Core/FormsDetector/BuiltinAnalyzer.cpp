/*
 * Guesses what each detected form field asks for and links its options to standard values. analyse
 * reads detection JSON into a DDS, walks every frame, form and field not marked skippable, and
 * writes the DDS back as JSON. Each field is scored per purpose against keyword dictionaries over
 * its accent-folded, lower-cased associated texts, and a list field also by its number of options.
 * For a field with several values, each detection's links then map standard keys such as month
 * "03" or country "be" to the option standing for them. The dictionaries are a shared static that
 * init fills, and analyse calls init first.
 */
#include "BuiltinAnalyzer.h"

#include "DDS.h"
#include "FieldPurpose.h"
#include "StringTools.h"

#include <algorithm>

// Purpose to keyword to weight, shared by every instance; empty until init fills it.
BuiltinAnalyzer::Dictionaries BuiltinAnalyzer::dictionaries;

namespace {

// Keywords of one purpose sharing one weight; init flattens all groups into the dictionaries, a
// later group overriding an earlier weight for the same keyword and purpose.
struct KeywordGroup {
    int purpose;
    int weight;
    std::vector<const char *> keywords;
};

// clang-format off
const KeywordGroup kKeywordGroups[] = {
    {FieldPurpose::FirstName, 5, {"prenom", "firstname", "first_name"}},
    {FieldPurpose::FirstName, 3, {"fname"}},
    {FieldPurpose::FirstName, 1, {"nom"}},
    {FieldPurpose::LastName, 5, {"nom de famille", "family name", "lastname", "last_name"}},
    {FieldPurpose::LastName, 3, {"lname", "famille", "family"}},
    {FieldPurpose::LastName, 2, {"nom", "name"}},
    {FieldPurpose::Sexe, 5, {"civilite", "civility"}},
    {FieldPurpose::Sexe, 4, {"sexe", "sexo"}},
    {FieldPurpose::Sexe, 3, {"genre", "gender"}},
    {FieldPurpose::Sexe, 2, {"sex"}},
    {FieldPurpose::Sexe, 1, {"title", "mr", "mlle", "mme", "prefix"}},
    {FieldPurpose::BirthDate, 3, {"date de naissance"}},
    {FieldPurpose::BirthDate, 2, {"anniversaire", "birth", "birthdate"}},
    {FieldPurpose::BirthDate, 1, {"naissance"}},
    {FieldPurpose::BirthDay, 5, {"jour de naissance"}},
    {FieldPurpose::BirthDay, 3, {"jour", "day"}},
    {FieldPurpose::BirthDay, 2, {"naissance", "birth"}},
    {FieldPurpose::BirthDay, 1, {"dia", "jj", "dd"}},
    {FieldPurpose::BirthMonth, 5, {"mois de naissance"}},
    {FieldPurpose::BirthMonth, 3, {"mois", "month"}},
    {FieldPurpose::BirthMonth, 2, {"naissance", "birth"}},
    {FieldPurpose::BirthMonth, 1, {"mes", "mm"}},
    {FieldPurpose::BirthYear, 5, {"annee de naissance"}},
    {FieldPurpose::BirthYear, 3, {"annee", "year", "aaaa", "yyyy"}},
    {FieldPurpose::BirthYear, 2, {"naissance", "birth", "anio"}},
    {FieldPurpose::BirthYear, 1, {"aa", "yy"}},
    {FieldPurpose::AddressNumber, 5, {"numero de la rue", "numero de rue"}},
    {FieldPurpose::AddressNumber, 1, {"numero", "number", "num.", "num", "n\xc2\xb0", "no",
                                      "de la rue", "de rue", "rue", "road"}},
    {FieldPurpose::AddressRoad, 3, {"adresse", "address"}},
    {FieldPurpose::AddressRoad, 2, {"rue", "road"}},
    {FieldPurpose::AddressBoxNumber, 5, {"numero de la boite", "numero de boite", "box number"}},
    {FieldPurpose::AddressBoxNumber, 1, {"numero", "number", "num.", "num", "n\xc2\xb0", "no",
                                         "de la boite", "de boite", "boite", "box"}},
    {FieldPurpose::PostalCode, 5, {"code postal", "postal code", "postal_code", "zip code", "zip_code"}},
    {FieldPurpose::PostalCode, 3, {"postal"}},
    {FieldPurpose::PostalCode, 2, {"zip"}},
    {FieldPurpose::PostalCode, 1, {"code", "cp"}},
    {FieldPurpose::City, 5, {"localite", "ville", "city"}},
    {FieldPurpose::Country, 5, {"pays", "country"}},
    {FieldPurpose::Country, 2, {"isocode", "codeiso"}},
    {FieldPurpose::Country, 1, {"iso"}},
    {FieldPurpose::Email, 5, {"adresse email", "adresse electronique", "email address"}},
    {FieldPurpose::Email, 4, {"adresse mail", "mail address", "e-mail"}},
    {FieldPurpose::Email, 3, {"courriel", "mailbox", "email"}},
    {FieldPurpose::Email, 2, {"mail"}},
    {FieldPurpose::Email, 1, {"adresse", "address"}},
    {FieldPurpose::Phone, 5, {"numero de tel", "telephone num", "tel_num"}},
    {FieldPurpose::Phone, 3, {"telephone", "phone"}},
    {FieldPurpose::Phone, 2, {"landline"}},
    {FieldPurpose::Phone, 1, {"gsm", "numero", "number", "num.", "num", "n\xc2\xb0", "no", "tel"}},
    {FieldPurpose::Random, 5, {"combien", "subsidiary", "subsidiaire", "participation"}},
    {FieldPurpose::Random, 4, {"participant"}},
    {FieldPurpose::Random, 3, {"estimation", "random", "subquest"}},
    {FieldPurpose::Random, 2, {"enregistrerons", "recevrons", "recevra", "estime"}},
    {FieldPurpose::Random, 1, {"reponses"}},
    {FieldPurpose::Age, 5, {"quel age"}},
    {FieldPurpose::Age, 3, {"age"}},
    {FieldPurpose::Useless, 5, {"securite", "mot de passe", "password", "reglement", "accepter",
                                "accepte", "accept", "connaissance"}},
    {FieldPurpose::Useless, 4, {"declarer", "declare"}},
    {FieldPurpose::Useless, 3, {"passe", "commentaire", "comment"}},
    {FieldPurpose::Useless, 2, {"condition", "rules", "pass", "code"}},
};

// Accented letters (UTF-8) and the plain letters they fold to, applied in
// this order. Upper-case accented letters stay as they are.
const std::pair<const char *, const char *> kAccentFolding[] = {
    {"\xc3\xa0", "a"}, {"\xc3\xa2", "a"}, {"\xc3\xa4", "a"},
    {"\xc3\xa9", "e"}, {"\xc3\xa8", "e"}, {"\xc3\xab", "e"}, {"\xc3\xaa", "e"}, {"\xe2\x82\xac", "e"},
    {"\xc3\xae", "i"}, {"\xc3\xaf", "i"},
    {"\xc3\xb4", "o"}, {"\xc3\xb6", "o"},
    {"\xc3\xb9", "u"}, {"\xc3\xbb", "u"}, {"\xc3\xbc", "u"},
    {"\xc3\xa7", "c"},
};

// Words are compared with option texts after normalizeOptionText; linkKey is the standard value a
// matching option is linked under.
struct OptionWords {
    int purpose;
    const char *linkKey;
    std::vector<const char *> words;
};

// Normalised option texts and the member's value each stands for.
const OptionWords kOptionWords[] = {
    {FieldPurpose::Sexe, "0", {"mademoiselle", "femelle", "madame", "femme", "melle", "mlle", "mme", "mm", "f"}},
    {FieldPurpose::Sexe, "1", {"monsieur", "homme", "male", "mr", "m", "h"}},
    {FieldPurpose::BirthMonth, "01", {"janvier", "january", "janv", "jan", "01", "1"}},
    {FieldPurpose::BirthMonth, "02", {"fevrier", "f\xc3\xa9vrier", "february", "fevr", "f\xc3\xa9vr",
                                      "fev", "f\xc3\xa9v", "feb", "02", "2"}},
    {FieldPurpose::BirthMonth, "03", {"mars", "march", "mar", "03", "3"}},
    {FieldPurpose::BirthMonth, "04", {"avril", "april", "avr", "apr", "04", "4"}},
    {FieldPurpose::BirthMonth, "05", {"mai", "may", "05", "5"}},
    {FieldPurpose::BirthMonth, "06", {"juin", "june", "jun", "06", "6"}},
    {FieldPurpose::BirthMonth, "07", {"juillet", "juill", "juil", "july", "jui", "jul", "07", "7"}},
    {FieldPurpose::BirthMonth, "08", {"aout", "ao\xc3\xbbt", "august", "ao\xc3\xbb", "aug", "08", "8"}},
    {FieldPurpose::BirthMonth, "09", {"septembre", "september", "sept", "sep", "09", "9"}},
    {FieldPurpose::BirthMonth, "10", {"octobre", "october", "oct", "10"}},
    {FieldPurpose::BirthMonth, "11", {"novembre", "november", "nov", "11"}},
    {FieldPurpose::BirthMonth, "12", {"d\xc3\xa9" "cembre", "decembre", "december", "d\xc3\xa9" "c", "dec", "12"}},
    {FieldPurpose::Country, "be", {"belgique", "belgium", "belgie", "belgi\xc3\xab", "be"}},
    {FieldPurpose::Country, "fr", {"france", "frankrijk", "fr"}},
    {FieldPurpose::Country, "ca", {"canada", "ca"}},
    {FieldPurpose::Country, "ch", {"suisse", "zwitsers", "swiss", "ch"}},
    {FieldPurpose::Country, "lu", {"luxembourg", "luxemburg", "lux", "lu"}},
};
// clang-format on

using WordLinks = std::map<std::string, std::string>;

// Built once as purpose, then word, to link key; a word listed under two keys of one purpose keeps
// the later key.
const std::map<int, WordLinks> &optionWords()
{
    static const std::map<int, WordLinks> words = [] {
        std::map<int, WordLinks> built;
        for (const OptionWords &list : kOptionWords) {
            for (const char *word : list.words)
                built[list.purpose][word] = list.linkKey;
        }
        return built;
    }();
    return words;
}

// True for an empty string too, as all_of over no characters holds.
bool isDigitsOnly(const std::string &text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isAscii(const std::string &text)
{
    // Compares as unsigned so that bytes of 0x80 and above count as non-ASCII even where char is
    // signed.
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The options a field offers for linking: a list's own options, or, for a
// single element, the texts around it and its own value, numbered in that
// order.
BuiltinAnalyzer::Options linkableOptions(const DDSField &field, std::string &fieldValue)
{
    // A list links by its own options, so the field value is cleared and linkValues targets each
    // option's key instead.
    if (field.getType() == FieldType::SELECT) {
        fieldValue.clear();
        return field.getValues();
    }
    // The element's value under key "0" becomes the target of every link; option keys count up in
    // order of addition, e.g. two probable texts and one associated text take "0" to "2" and the
    // value takes "3".
    fieldValue = field.getValue("0");
    BuiltinAnalyzer::Options options;
    const auto add = [&options](const std::string &text) {
        options.emplace(std::to_string(options.size()), text);
    };
    for (const std::string &text : field.getProbableAssociatedTexts())
        add(text);
    for (const std::string &text : field.getAssociatedTexts())
        add(text);
    add(fieldValue);
    return options;
}

} // namespace

// Fills the shared dictionaries only when they are empty, so analyse can call it on every run.
void BuiltinAnalyzer::init()
{
    if (!dictionaries.empty())
        return;
    for (const KeywordGroup &group : kKeywordGroups) {
        for (const char *keyword : group.keywords)
            dictionaries[group.purpose][keyword] = group.weight;
    }
}

// analysisJSON is written only on success; it stays as it was when the input does not parse, has
// no frames, or gives empty output.
bool BuiltinAnalyzer::analyse(const std::string &detectionJSON, std::string &analysisJSON) const
{
    init();
    DDS dds(0);
    if (!dds.fromJSON(detectionJSON) || !analyseStructure(dds))
        return false;
    std::string written = dds.toJSON(false);
    if (written.empty())
        return false;
    analysisJSON = std::move(written);
    return true;
}

// Skippable frames, forms and fields are left as they were; every other field is analysed in
// place.
bool BuiltinAnalyzer::analyseStructure(DDS &dds) const
{
    // A DDS with no frames counts as a failed analysis, unlike one whose frames are all skipped.
    if (dds.getFrames().empty())
        return false;
    for (DDSFrame &frame : dds.getFrames()) {
        if (frame.isSkippable())
            continue;
        for (DDSForm &form : frame.getForms()) {
            if (form.isSkippable())
                continue;
            for (DDSField &field : form.getFields()) {
                if (!field.isSkippable())
                    analyseField(field);
            }
        }
    }
    return true;
}

// Linking runs only for a field with several values and at least one detection; each detected
// purpose gets its own links, built from the same option set.
void BuiltinAnalyzer::analyseField(DDSField &field) const
{
    scoreField(field);
    if (field.getDetections().empty() || !field.hasMultipleValues())
        return;
    std::string fieldValue;
    const Options options = linkableOptions(field, fieldValue);
    for (auto &entry : field.getDetections()) {
        // Links are edited on a copy and stored back with setLinks, so entries already there stay
        // unless a key is set again.
        Detection::Links links = entry.second.getLinks();
        linkValues(entry.first, options, links, fieldValue);
        entry.second.setLinks(std::move(links));
    }
}

// Texts are folded so that accented or upper-case spellings can match the lower-case keywords.
void BuiltinAnalyzer::scoreField(DDSField &field) const
{
    Texts texts;
    texts.reserve(field.getProbableAssociatedTexts().size() + field.getAssociatedTexts().size());
    for (const std::string &text : field.getProbableAssociatedTexts())
        texts.push_back(foldText(text));
    for (const std::string &text : field.getAssociatedTexts())
        texts.push_back(foldText(text));

    // A purpose scoring 0 gets no detection; the option-count score below is added separately.
    for (const auto &dictionary : dictionaries) {
        const int score = scoreTexts(texts, dictionary.second);
        if (score != 0)
            field.addDetection(dictionary.first, score);
    }
    // Only a list field has an option count to score.
    if (field.getType() == FieldType::SELECT)
        scoreOptionCount(field);
}

// Guesses from the option count alone: 2 to 4 suggests sex, 12 to 14 months, 27 to 33 days, over
// 35 years or countries; counts of 0 to 1, 5 to 11, 15 to 26 and 34 to 35 add nothing.
void BuiltinAnalyzer::scoreOptionCount(DDSField &field)
{
    const size_t count = field.getValues().size();
    if (count >= 2 && count <= 4) {
        field.addDetection(FieldPurpose::Sexe, 10);
    } else if (count >= 12 && count <= 14) {
        field.addDetection(FieldPurpose::BirthMonth, 10);
    } else if (count >= 27 && count <= 33) {
        field.addDetection(FieldPurpose::BirthDay, 10);
    } else if (count > 35) {
        // E.g. 100 options with 80 all-digit values give 320 > 300 and so BirthYear; with 75 the
        // product is 300, not greater, so Country.
        const auto numbers = std::count_if(field.getValues().begin(), field.getValues().end(),
                                           [](const auto &option) { return isDigitsOnly(option.second); });
        // More than three options in four are numbers: a list of years.
        if (static_cast<size_t>(numbers) * 4 > count * 3)
            field.addDetection(FieldPurpose::BirthYear, 10);
        else
            field.addDetection(FieldPurpose::Country, 5);
    }
}

// Every keyword is tried on every text and all matches add up: an exact match scores three times
// the weight, a substring match the weight. E.g. "prenom" for FirstName scores 15 for "prenom"
// plus 1 for the "nom" inside it, 16 in all.
int BuiltinAnalyzer::scoreTexts(const Texts &texts, const Keywords &keywords)
{
    int score = 0;
    for (const std::string &text : texts) {
        for (const auto &keyword : keywords) {
            if (text == keyword.first)
                score += 3 * keyword.second;
            else if (text.find(keyword.first) != std::string::npos)
                score += keyword.second;
        }
    }
    return score;
}

// Drops every "*" and "." before lower-casing and trimming, e.g. "janv." becomes "janv" so that it
// is found among the month words.
std::string BuiltinAnalyzer::normalizeOptionText(const std::string &text)
{
    std::string kept;
    kept.reserve(text.size());
    for (const char c : text) {
        if (c != '*' && c != '.')
            kept += c;
    }
    return StringTools::trim(StringTools::toLower(kept));
}

// The target is the field's own value when it has one, otherwise the option's key; purposes other
// than the five handled below leave links untouched.
void BuiltinAnalyzer::linkValues(int purpose, const Options &options, Detection::Links &links,
                                 const std::string &fieldValue)
{
    // Found for the three purposes that use it, which are exactly those listed in kOptionWords.
    const auto words = optionWords().find(purpose);
    for (const auto &option : options) {
        const std::string &target = fieldValue.empty() ? option.first : fieldValue;
        const std::string &text = option.second;
        switch (purpose) {
        case FieldPurpose::Sexe:
        case FieldPurpose::BirthMonth:
        case FieldPurpose::Country: {
            // An option whose text is not a known word, such as a placeholder, is not linked.
            const auto word = words->second.find(normalizeOptionText(text));
            if (word != words->second.end())
                links[word->second] = target;
            break;
        }
        case FieldPurpose::BirthDay:
            // A one-character day is padded, e.g. "7" is linked as "07", matching the two-digit
            // month keys.
            links[text.size() == 1 ? "0" + text : text] = target;
            break;
        case FieldPurpose::BirthYear:
            // Every option is linked under its raw text, placeholders included.
            links[text] = target;
            break;
        // No links for this purpose; returning here also ends the loop over options.
        default:
            return;
        }
    }
}

// The ASCII check spares plain texts the sixteen replaceAll passes; lower-casing applies either
// way.
std::string BuiltinAnalyzer::foldText(const std::string &text)
{
    std::string folded = text;
    // Every accented letter of the table starts with a byte above 0x7F.
    if (!isAscii(folded)) {
        // Each pass rewrites the whole string, so a text goes through every entry in table order.
        for (const auto &accent : kAccentFolding)
            folded = StringTools::replaceAll(accent.first, accent.second, folded);
    }
    return StringTools::toLower(folded);
}
