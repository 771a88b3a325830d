#ifndef BUILTINANALYZER_H
#define BUILTINANALYZER_H

#include "Detection.h"

#include <map>
#include <string>
#include <vector>

class DDS;
class DDSField;

// Tells, without asking the service, what each detected field asks for:
// the texts around a field are scored against keyword dictionaries, a few
// rules on the number and kind of a list's options add to that, and option
// texts are matched against word lists to link the member's values (as the
// purpose replacements hold them) to the options that stand for them.
//
// The analyser has no state of its own; the dictionaries are shared by the
// whole process, built once by init() and only read afterwards (GUI thread).
class BuiltinAnalyzer
{
public:
    // Keyword to weight (1 to 5), per FieldPurpose id.
    using Keywords = std::map<std::string, int>;
    using Dictionaries = std::map<int, Keywords>;
    // Option key to option text.
    using Options = std::map<std::string, std::string>;
    using Texts = std::vector<std::string>;

    // Builds the dictionaries unless they already are.
    static void init();
    static const Dictionaries &getDictionaries() { return dictionaries; }

    // Detection document in, analysed document out (dictionaries built
    // first if need be). False when the document cannot be read, has no
    // frame, or cannot be written; analysisJSON is then left as it was.
    bool analyse(const std::string &detectionJSON, std::string &analysisJSON) const;
    // Analyses every field outside skippable frames, forms and fields;
    // false only for a structure without frames.
    bool analyseStructure(DDS &dds) const;
    // Scores the field, then links the member's values to its options.
    void analyseField(DDSField &field) const;
    // Keyword scores of the field's texts, then the option-count rules of a
    // SELECT; each adds to the purpose's detection.
    void scoreField(DDSField &field) const;

    // Over every text and keyword: 3 x weight when the text is the keyword,
    // the weight when it merely contains it.
    static int scoreTexts(const Texts &texts, const Keywords &keywords);
    // Without "*" and ".", ASCII letters lowered, trimmed; accents are kept.
    static std::string normalizeOptionText(const std::string &text);
    // Adds the purpose's links from the options (visited in key order, a
    // later match replacing an earlier one). An option stands for itself by
    // its key, or by the field's own value when that is not empty.
    static void linkValues(int purpose, const Options &options, Detection::Links &links,
                           const std::string &fieldValue);

private:
    static std::string foldText(const std::string &text);
    static void scoreOptionCount(DDSField &field);

    static Dictionaries dictionaries;
};

#endif // BUILTINANALYZER_H
