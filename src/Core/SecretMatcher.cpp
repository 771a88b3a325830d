#include "SecretMatcher.h"

#include "EngineCharsets.h"
#include "HtmlEntities.h"

#include <QHash>
#include <QTextCodec>

#include <algorithm>
#include <map>
#include <queue>
#include <vector>

namespace {

// The most characters an HTML reference to one character may take to be
// read as one ("&#x00000000E9;", "&CounterClockwiseContourIntegral;"):
// leading zeros beyond make no secret's character.
constexpr int ReferenceReach = 32;

// One way of writing a character of a secret.
struct WrittenForm {
    QString text;
    // Encoded forms (ASCII, kept in lower case) spell their letters in
    // either case.
    bool caseSensitive;

    bool operator==(const WrittenForm &other) const
    {
        return caseSensitive == other.caseSensitive && text == other.text;
    }
};

QString hex(uint value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// The two-character escapes of quoted texts (C, JSON, PHP, the toolkit's
// debug stream).
QStringList shortEscapes(QChar character)
{
    switch (character.unicode()) {
    case '"':
        return {QStringLiteral("\\\"")};
    case '\\':
        return {QStringLiteral("\\\\")};
    case '/':
        return {QStringLiteral("\\/")};
    case '\'':
        return {QStringLiteral("\\'")};
    case '\b':
        return {QStringLiteral("\\b")};
    case '\f':
        return {QStringLiteral("\\f")};
    case '\n':
        return {QStringLiteral("\\n")};
    case '\r':
        return {QStringLiteral("\\r")};
    case '\t':
        return {QStringLiteral("\\t")};
    default:
        return {};
    }
}

// A text as the toolkit's debug stream and JSON quote it: backslash and
// quote escaped, control and other unprintable characters spelled out.
QString quoted(const QString &text)
{
    QString result;
    for (const QChar character : text) {
        if (character == QLatin1Char('"') || character == QLatin1Char('\\'))
            result += QLatin1Char('\\') + character;
        else if (!shortEscapes(character).isEmpty() && character < QLatin1Char(' '))
            result += shortEscapes(character).first();
        else if (!character.isPrint() && !character.isSurrogate())
            result += QStringLiteral("\\u") + hex(character.unicode(), 4);
        else
            result += character;
    }
    return result;
}

// Characters that percent-encoding leaves as they are.
bool isUnreserved(QChar character)
{
    const ushort unit = character.unicode();
    return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') || (unit >= '0' && unit <= '9')
           || unit == '-' || unit == '.' || unit == '_' || unit == '~';
}

// The byte of a character in the single-byte encoding of pages written for
// Western Europe, or -1: Latin-1, as browsers read it (Windows-1252, which
// also writes "œ", "€" and typographic quotes in one byte).
int singleByteOf(uint codePoint)
{
    if (codePoint < 0x100)
        return int(codePoint);
    static QTextCodec *const westernCodec = QTextCodec::codecForName("windows-1252");
    if (!westernCodec || QChar::requiresSurrogates(codePoint))
        return -1;
    const QString character{QChar(ushort(codePoint))};
    if (!westernCodec->canEncode(character))
        return -1;
    const QByteArray encoded = westernCodec->fromUnicode(character);
    return encoded.size() == 1 ? uchar(encoded.at(0)) : -1;
}

// Every form of one character but its HTML references, which the scan reads
// as a browser does: as itself (in either case in a secret of hexadecimal
// digits, which a key is), percent-encoded (a blank also as "+"), escaped in
// a quoted text (short escapes, \u of each UTF-16 unit, \U of the code
// point, \x of each UTF-8 byte as byte arrays are printed, where a following
// hexadecimal digit is set apart by ""); beyond ASCII, also as pages and PHP
// write it in a single byte (percent-encoded, as JavaScript's escape() does,
// or \x) and as escape() writes the rest (%u of each UTF-16 unit); and each
// of these quoted once or twice more, as a line quotes a JSON text or a
// printed text quotes a line.
QVector<WrittenForm> writtenForms(const QString &plain, bool anyCase)
{
    QVector<WrittenForm> forms{{plain, !anyCase}};
    if (plain == QLatin1String(" "))
        forms.append({QStringLiteral("+"), true});
    for (const QString &escape : shortEscapes(plain.at(0)))
        forms.append({escape, true});

    const QByteArray bytes = plain.toUtf8();
    QString percent;
    QString byteEscapes;
    for (const char byte : bytes) {
        percent += QLatin1Char('%') + hex(uchar(byte), 2);
        byteEscapes += QStringLiteral("\\x") + hex(uchar(byte), 2);
    }
    QString unitEscapes;
    QString scriptEscapes;
    for (const QChar unit : plain) {
        unitEscapes += QStringLiteral("\\u") + hex(unit.unicode(), 4);
        scriptEscapes += QStringLiteral("%u") + hex(unit.unicode(), 4);
    }
    const uint codePoint = plain.toUcs4().value(0);
    QStringList percentForms{percent};
    const int singleByte = codePoint >= 0x80 ? singleByteOf(codePoint) : -1;
    if (singleByte >= 0)
        percentForms << QLatin1Char('%') + hex(uint(singleByte), 2);
    if (codePoint >= 0x100)
        percentForms << scriptEscapes;
    // In an address quoted in another's value, what was percent-encoded is
    // encoded once more.
    if (!isUnreserved(plain.at(0))) {
        for (const QString &once : QStringList(percentForms))
            percentForms << QString(once).replace(QLatin1Char('%'), QStringLiteral("%25"));
    }
    QStringList encodings{byteEscapes, byteEscapes + QStringLiteral("\"\""), unitEscapes,
                          QStringLiteral("\\U") + hex(codePoint, 8)};
    if (singleByte >= 0)
        encodings << QStringLiteral("\\x") + hex(uint(singleByte), 2);
    encodings += percentForms;
    for (const QString &encoded : qAsConst(encodings))
        forms.append({encoded, false});

    for (int level = 0; level < 2; ++level) {
        for (const WrittenForm &form : QVector<WrittenForm>(forms)) {
            const WrittenForm again{quoted(form.text), form.caseSensitive};
            if (!forms.contains(again))
                forms.append(again);
        }
    }
    for (WrittenForm &form : forms) {
        if (!form.caseSensitive)
            form.text = form.text.toLower();
    }
    return forms;
}

// A character's bytes in each encoding the engine may decode it from, each
// byte read as the character of its number: UTF-8, UTF-16 and UTF-32 of
// either order (a character beyond the first plane as its pair), and every
// byte that a set of one byte a character reads as it.
QVector<WrittenForm> encodedForms(const QString &plain)
{
    const auto asText = [](const QByteArray &bytes) { return QString::fromLatin1(bytes.constData(), bytes.size()); };
    QByteArray utf16LittleEndian;
    QByteArray utf16BigEndian;
    for (const QChar unit : plain) {
        const ushort value = unit.unicode();
        utf16LittleEndian += char(value & 0xff);
        utf16LittleEndian += char(value >> 8);
        utf16BigEndian += char(value >> 8);
        utf16BigEndian += char(value & 0xff);
    }
    const uint codePoint = plain.toUcs4().value(0);
    QByteArray utf32BigEndian;
    for (int shift = 24; shift >= 0; shift -= 8)
        utf32BigEndian += char((codePoint >> shift) & 0xff);
    QByteArray utf32LittleEndian(utf32BigEndian);
    std::reverse(utf32LittleEndian.begin(), utf32LittleEndian.end());
    QVector<WrittenForm> forms;
    for (const QByteArray &bytes : {plain.toUtf8(), utf16LittleEndian, utf16BigEndian, utf32LittleEndian, utf32BigEndian})
        forms.append({asText(bytes), true});
    for (const char byte : EngineCharsets::bytesOf(codePoint))
        forms.append({asText(QByteArray(1, byte)), true});
    return forms;
}

bool isHexadecimal(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar character) {
        const ushort unit = character.unicode();
        return (unit >= '0' && unit <= '9') || (unit >= 'a' && unit <= 'f') || (unit >= 'A' && unit <= 'F');
    });
}

// Only ASCII letters: the encoded forms are ASCII, and a case-sensitive
// form is compared again as it is written.
ushort asciiLower(ushort unit)
{
    return unit >= 'A' && unit <= 'Z' ? ushort(unit + ('a' - 'A')) : unit;
}

QString asciiLower(const QString &text)
{
    QString lowered(text);
    for (QChar &character : lowered)
        character = QChar(asciiLower(character.unicode()));
    return lowered;
}

// The characters of a secret, a surrogate pair kept whole.
QStringList charactersOf(const QString &secret)
{
    QStringList characters;
    for (int i = 0; i < secret.size(); ++i) {
        const bool pair = secret.at(i).isHighSurrogate() && i + 1 < secret.size() && secret.at(i + 1).isLowSurrogate();
        characters.append(secret.mid(i, pair ? 2 : 1));
        if (pair)
            ++i;
    }
    return characters;
}

int powerOfTwoAbove(int value)
{
    int power = 1;
    while (power <= value)
        power *= 2;
    return power;
}

// Lists of numbers laid end to end: read at every place of a text, they cost
// one look-up where lists of their own would cost several.
class PackedLists
{
public:
    void append(const QVector<int> &list)
    {
        m_items.insert(m_items.end(), list.cbegin(), list.cend());
        m_starts.push_back(int(m_items.size()));
    }

    int count() const { return int(m_starts.size()) - 1; }
    int count(int list) const { return m_starts[size_t(list) + 1] - m_starts[size_t(list)]; }
    const int *begin(int list) const { return m_items.data() + m_starts[size_t(list)]; }
    const int *end(int list) const { return m_items.data() + m_starts[size_t(list) + 1]; }

private:
    std::vector<int> m_starts{0};
    std::vector<int> m_items;
};

} // namespace

// The secrets' characters, each with every form it may be written in; a
// trie of the forms with the links of Aho and Corasick, so that one reading
// of the text finds every form ending at each place.
struct SecretMatcher::Automaton {
    struct Edge {
        ushort unit;
        int to;
    };
    struct Node {
        int firstEdge;
        int edgeCount;
        int fail;
        // The first node from this one along the failure links (itself
        // included) where forms end, or -1.
        int outputs;
        // The length of its path: the forms that end at a node one deep
        // are a single unit, and end there alone.
        int depth;
    };
    struct Form {
        int length;
        bool caseSensitive;
        // Whether one of its characters starts a secret: else the form only
        // matters where a reading waits.
        bool opens;
    };

    // The units that may open a form of a character: a reading goes on only
    // where the text has one.
    struct Openers {
        quint64 ascii[2] = {};
        QString others;

        void add(ushort unit)
        {
            if (unit < 128)
                ascii[unit / 64] |= quint64(1) << (unit % 64);
            else if (!others.contains(QChar(unit)))
                others.append(QChar(unit));
        }
        void add(const Openers &more)
        {
            ascii[0] |= more.ascii[0];
            ascii[1] |= more.ascii[1];
            for (const QChar unit : more.others)
                add(unit.unicode());
        }
        bool has(ushort unit) const
        {
            return unit < 128 ? (ascii[unit / 64] >> (unit % 64)) & 1 : others.contains(QChar(unit));
        }
    };

    Automaton(const QStringList &secrets, Reading reading);

    int next(int state, ushort unit) const;
    int child(int state, ushort unit) const;

    std::vector<Node> nodes;
    std::vector<Edge> edges;
    int rootNext[128] = {};
    // For each node, the forms that end there.
    PackedLists nodeForms;
    std::vector<Form> forms;
    // As written, to compare the case-sensitive ones.
    QStringList formTexts;
    // For each form, the characters it writes (several secrets may share one).
    PackedLists formCharacters;
    // For each character, the secrets that start with it.
    PackedLists opens;
    std::vector<Openers> openers;
    // For each ASCII unit that writes the first character of a secret as
    // itself, the units that may open a form of that secret's second: in
    // plain text, where most units are some secret's first, a reading that
    // cannot go on is not begun.
    std::vector<Openers> followers = std::vector<Openers>(128);
    // The ASCII units that write a secret of one character whole.
    Openers wholeSecrets;
    // Each secret as the ids of its characters.
    PackedLists secretCharacters;
    // For each code point, the characters a reference to it writes.
    QHash<uint, QVector<int>> referenced;
    // Beyond the longest form: how far back a scan keeps what it read.
    int window = 1;
    int longestReading = 0;
    bool ascii = true;

private:
    using Trie = std::vector<std::map<ushort, int>>;
    using FormIds = QHash<QPair<QString, bool>, int>;

    // Returns the length of the longest form, an HTML reference's included.
    int addCharacterForms(int character, const QString &plain, bool anyCase, Reading reading, FormIds &ids,
                          QVector<QVector<int>> &charactersOfForms, QVector<Openers> &singleUnits);
    void buildTrie();
    void linkFailures(const Trie &trie);
};

SecretMatcher::Automaton::Automaton(const QStringList &secrets, Reading reading)
{
    QHash<QPair<QString, bool>, int> characterIds;
    FormIds formIds;
    QVector<QVector<int>> charactersOfForms;
    QVector<QVector<int>> secretsOpened;
    // For each character, the units of its forms that are one unit long.
    QVector<Openers> singleUnits;
    QVector<int> longestForm;
    for (const QString &secret : secrets) {
        // A key is written in hexadecimal digits, and its capitals are the key.
        const bool anyCase = isHexadecimal(secret);
        QVector<int> ids;
        for (const QString &plain : charactersOf(secret)) {
            const QPair<QString, bool> key{anyCase ? plain.toLower() : plain, anyCase};
            auto found = characterIds.constFind(key);
            if (found == characterIds.constEnd()) {
                found = characterIds.insert(key, characterIds.size());
                secretsOpened.append(QVector<int>());
                longestForm.append(
                    addCharacterForms(found.value(), key.first, anyCase, reading, formIds, charactersOfForms,
                                      singleUnits));
            }
            ids.append(found.value());
            ascii = ascii && plain.at(0).unicode() < 0x80;
        }
        if (!ids.isEmpty())
            secretsOpened[ids.first()].append(secretCharacters.count());
        for (int unit = 0; !ids.isEmpty() && unit < 128; ++unit) {
            if (!singleUnits.at(ids.first()).has(ushort(unit)))
                continue;
            if (ids.size() == 1)
                wholeSecrets.add(ushort(unit));
            else
                followers[size_t(unit)].add(openers[size_t(ids.at(1))]);
        }
        int reading = 0;
        for (const int id : qAsConst(ids))
            reading += longestForm.at(id);
        longestReading = std::max(longestReading, reading);
        secretCharacters.append(ids);
    }
    for (const QVector<int> &opened : qAsConst(secretsOpened))
        opens.append(opened);
    for (int form = 0; form < charactersOfForms.size(); ++form) {
        const QVector<int> &characters = charactersOfForms.at(form);
        formCharacters.append(characters);
        forms[size_t(form)].opens = std::any_of(characters.cbegin(), characters.cend(), [&secretsOpened](int character) {
            return !secretsOpened.at(character).isEmpty();
        });
    }
    buildTrie();
}

int SecretMatcher::Automaton::addCharacterForms(int character, const QString &plain, bool anyCase, Reading reading,
                                                FormIds &ids, QVector<QVector<int>> &charactersOfForms,
                                                QVector<Openers> &singleUnits)
{
    int longest = ReferenceReach;
    Openers &opening = *openers.emplace(openers.end());
    opening.add('&');
    Openers &single = *singleUnits.insert(singleUnits.end(), Openers());
    // A key's letters are the key in either case, encoded as well.
    QStringList cases{plain};
    if (anyCase && plain.toUpper() != plain)
        cases << plain.toUpper();
    QVector<WrittenForm> written;
    for (const QString &inCase : cases) {
        written += writtenForms(inCase, anyCase);
        if (reading == Reading::Bytes)
            written += encodedForms(inCase);
    }
    for (const WrittenForm &form : qAsConst(written)) {
        longest = std::max(longest, int(form.text.size()));
        for (const QChar first : {form.text.at(0), form.caseSensitive ? form.text.at(0) : form.text.at(0).toUpper()}) {
            opening.add(first.unicode());
            if (form.text.size() == 1)
                single.add(first.unicode());
        }
        const QPair<QString, bool> key{form.text, form.caseSensitive};
        auto found = ids.constFind(key);
        if (found == ids.constEnd()) {
            found = ids.insert(key, int(forms.size()));
            forms.push_back({int(form.text.size()), form.caseSensitive, false});
            formTexts.append(form.text);
            charactersOfForms.append(QVector<int>());
        }
        QVector<int> &characters = charactersOfForms[found.value()];
        if (!characters.contains(character))
            characters.append(character);
    }
    const uint codePoint = plain.toUcs4().value(0);
    referenced[codePoint].append(character);
    if (anyCase && QChar::isLetter(codePoint))
        referenced[QChar::toUpper(codePoint)].append(character);
    return longest;
}

void SecretMatcher::Automaton::buildTrie()
{
    Trie trie(1);
    QVector<QVector<int>> ends(1);
    std::vector<int> depths(1);
    int longest = ReferenceReach;
    for (int form = 0; form < formTexts.size(); ++form) {
        int node = 0;
        for (const QChar character : asciiLower(formTexts.at(form))) {
            auto found = trie[size_t(node)].find(character.unicode());
            if (found == trie[size_t(node)].end()) {
                found = trie[size_t(node)].emplace(character.unicode(), int(trie.size())).first;
                trie.emplace_back();
                ends.append(QVector<int>());
                depths.push_back(depths[size_t(node)] + 1);
            }
            node = found->second;
        }
        ends[node].append(form);
        longest = std::max(longest, int(formTexts.at(form).size()));
    }
    window = powerOfTwoAbove(longest);

    for (size_t node = 0; node < trie.size(); ++node) {
        nodes.push_back({int(edges.size()), int(trie[node].size()), 0, -1, depths[node]});
        for (const auto &edge : trie[node])
            edges.push_back({edge.first, edge.second});
        nodeForms.append(ends.at(int(node)));
    }
    for (const auto &edge : trie.front()) {
        if (edge.first < 128)
            rootNext[edge.first] = edge.second;
    }
    linkFailures(trie);
}

// Breadth first: a node's failure is the longest proper suffix of its path
// that is also a path from the root.
void SecretMatcher::Automaton::linkFailures(const Trie &trie)
{
    std::queue<int> waiting;
    for (const auto &edge : trie.front())
        waiting.push(edge.second);
    while (!waiting.empty()) {
        const int node = waiting.front();
        waiting.pop();
        Node &current = nodes[size_t(node)];
        current.outputs = nodeForms.count(node) == 0 ? nodes[size_t(current.fail)].outputs : node;
        for (const auto &edge : trie[size_t(node)]) {
            int fallback = current.fail;
            int target = child(fallback, edge.first);
            while (target < 0 && fallback != 0) {
                fallback = nodes[size_t(fallback)].fail;
                target = child(fallback, edge.first);
            }
            nodes[size_t(edge.second)].fail = target < 0 ? 0 : target;
            waiting.push(edge.second);
        }
    }
}

int SecretMatcher::Automaton::child(int state, ushort unit) const
{
    const Node &node = nodes[size_t(state)];
    const Edge *first = edges.data() + node.firstEdge;
    const Edge *last = first + node.edgeCount;
    const Edge *found = std::lower_bound(first, last, unit, [](const Edge &edge, ushort wanted) { return edge.unit < wanted; });
    return found != last && found->unit == unit ? found->to : -1;
}

int SecretMatcher::Automaton::next(int state, ushort unit) const
{
    for (;;) {
        if (state == 0)
            return unit < 128 ? rootNext[unit] : std::max(child(0, unit), 0);
        const int target = child(state, unit);
        if (target >= 0)
            return target;
        state = nodes[size_t(state)].fail;
    }
}

// One reading of a text. Each secret being read is a thread: which secret,
// how many of its characters were read, and where it started; the threads
// wait at the place where their next character must start. Forms are
// found where they end, and a form from `start` to `end` moves on the
// threads waiting at `start` whose next character it writes.
class SecretMatcher::Scan
{
public:
    Scan(const Automaton &automaton, const QString &text, const Spans &cuts, bool firstOnly)
        : m_automaton(automaton),
          m_text(text),
          m_cuts(cuts),
          m_firstOnly(firstOnly),
          m_mask(automaton.window - 1),
          m_waiting(size_t(automaton.window)),
          m_references(size_t(automaton.window))
    {
    }

    Spans run();

private:
    struct Thread {
        int secret;
        int read;
        int start;
    };
    using Threads = std::vector<Thread>;
    // A character reference that ends at a place yet to come.
    struct Reference {
        int start;
        const int *firstCharacter;
        const int *lastCharacter;
    };

    bool mayMatter(int at) const;
    void readForms(int state);
    void readReference(int at);
    void advance(int start, const int *firstCharacter, const int *lastCharacter);
    void place(int position, const Thread &thread);
    void followCut(int position, const Thread &thread);
    void takeLater(int position);

    const Automaton &m_automaton;
    const QString &m_text;
    const Spans &m_cuts;
    const bool m_firstOnly;
    const int m_mask;
    // By place, modulo the window: no form is longer.
    std::vector<Threads> m_waiting;
    // References by the place where they end.
    std::vector<std::vector<Reference>> m_references;
    // Threads that go on after a cut, beyond the window.
    QVector<QPair<int, Thread>> m_later;
    // The place just read: where the forms found end.
    int m_position = 0;
    Spans m_found;
};

SecretMatcher::Spans SecretMatcher::Scan::run()
{
    const bool referencesRead = !m_automaton.referenced.isEmpty();
    int state = 0;
    for (int at = 0; at < m_text.size(); ++at) {
        if (m_firstOnly && !m_found.isEmpty())
            break;
        m_position = at + 1;
        m_waiting[size_t(m_position & m_mask)].clear();
        if (!m_later.isEmpty())
            takeLater(m_position);
        const ushort unit = m_text.at(at).unicode();
        if (unit == '&' && referencesRead)
            readReference(at);
        state = m_automaton.next(state, asciiLower(unit));
        const Automaton::Node &node = m_automaton.nodes[size_t(state)];
        if (node.outputs >= 0 && (node.depth > 1 || mayMatter(at)))
            readForms(state);
        std::vector<Reference> &ending = m_references[size_t(m_position & m_mask)];
        for (const Reference &reference : ending)
            advance(reference.start, reference.firstCharacter, reference.lastCharacter);
        ending.clear();
    }
    return m_found;
}

// Whether the unit at `at`, read as a form of its own, may begin or go on
// with a reading.
bool SecretMatcher::Scan::mayMatter(int at) const
{
    const ushort unit = m_text.at(at).unicode();
    if (!m_cuts.isEmpty() || unit >= 128 || !m_waiting[size_t(at & m_mask)].empty()
        || m_automaton.wholeSecrets.has(unit))
        return true;
    return at + 1 < m_text.size() && m_automaton.followers[unit].has(m_text.at(at + 1).unicode());
}

// Every form that ends where the automaton stands, a case-sensitive one
// only as it is written.
void SecretMatcher::Scan::readForms(int state)
{
    const Automaton &automaton = m_automaton;
    for (int node = automaton.nodes[size_t(state)].outputs; node >= 0;
         node = automaton.nodes[size_t(automaton.nodes[size_t(node)].fail)].outputs) {
        for (const int *form = automaton.nodeForms.begin(node); form != automaton.nodeForms.end(node); ++form) {
            const Automaton::Form &shape = automaton.forms[size_t(*form)];
            const int start = m_position - shape.length;
            if (!shape.opens && m_waiting[size_t(start & m_mask)].empty())
                continue;
            if (shape.caseSensitive) {
                const QString &written = automaton.formTexts.at(*form);
                if (!std::equal(written.cbegin(), written.cend(), m_text.constData() + start))
                    continue;
            }
            advance(start, automaton.formCharacters.begin(*form), automaton.formCharacters.end(*form));
        }
    }
}

void SecretMatcher::Scan::readReference(int at)
{
    const HtmlEntities::Reference reference = HtmlEntities::read(m_text, at, HtmlEntities::InText);
    if (reference.end < 0 || reference.end - at > ReferenceReach)
        return;
    const QString &characters = reference.characters;
    const bool one = characters.size() == 1 || (characters.size() == 2 && characters.at(0).isHighSurrogate());
    if (!one)
        return;
    const uint codePoint = characters.size() == 1 ? characters.at(0).unicode()
                                                   : QChar::surrogateToUcs4(characters.at(0), characters.at(1));
    const auto found = m_automaton.referenced.constFind(codePoint);
    if (found != m_automaton.referenced.constEnd())
        m_references[size_t(reference.end & m_mask)].push_back({at, found->constBegin(), found->constEnd()});
}

// A form of the given characters read from `start` to the place just read.
void SecretMatcher::Scan::advance(int start, const int *firstCharacter, const int *lastCharacter)
{
    const Automaton &automaton = m_automaton;
    for (const int *character = firstCharacter; character != lastCharacter; ++character) {
        for (const int *secret = automaton.opens.begin(*character); secret != automaton.opens.end(*character); ++secret)
            place(m_position, {*secret, 1, start});
    }
    const Threads &waiting = m_waiting[size_t(start & m_mask)];
    for (const Thread &thread : waiting) {
        const int wanted = automaton.secretCharacters.begin(thread.secret)[thread.read];
        if (std::find(firstCharacter, lastCharacter, wanted) != lastCharacter)
            place(m_position, {thread.secret, thread.read + 1, thread.start});
    }
}

// A thread that reached the place, or a secret read whole. Of two readings
// of the same part of a secret, the one that started first goes on.
void SecretMatcher::Scan::place(int position, const Thread &thread)
{
    if (thread.read == m_automaton.secretCharacters.count(thread.secret)) {
        m_found.append({thread.start, position});
        return;
    }
    if (position > m_position) {
        m_later.append({position, thread});
        return;
    }
    // Most readings end at the next character: kept only when it may go on.
    const int wanted = m_automaton.secretCharacters.begin(thread.secret)[thread.read];
    if (m_cuts.isEmpty()
        && (position >= m_text.size() || !m_automaton.openers[size_t(wanted)].has(m_text.at(position).unicode())))
        return;
    Threads &waiting = m_waiting[size_t(position & m_mask)];
    for (Thread &kept : waiting) {
        if (kept.secret != thread.secret || kept.read != thread.read)
            continue;
        if (thread.start < kept.start) {
            kept.start = thread.start;
            followCut(position, thread);
        }
        return;
    }
    waiting.push_back(thread);
    followCut(position, thread);
}

// Between two of a secret's characters, a reading that stops where a cut of
// the text opens goes on after it too.
void SecretMatcher::Scan::followCut(int position, const Thread &thread)
{
    if (m_cuts.isEmpty())
        return;
    const auto cut = std::lower_bound(m_cuts.cbegin(), m_cuts.cend(), position,
                                      [](const QPair<int, int> &one, int at) { return one.first < at; });
    if (cut != m_cuts.cend() && cut->first == position && cut->second > position)
        place(cut->second, thread);
}

void SecretMatcher::Scan::takeLater(int position)
{
    for (int i = 0; i < m_later.size();) {
        if (m_later.at(i).first != position) {
            ++i;
            continue;
        }
        const Thread thread = m_later.at(i).second;
        m_later.removeAt(i);
        place(position, thread);
    }
}

namespace {

using Spans = SecretMatcher::Spans;

Spans merged(Spans spans)
{
    std::sort(spans.begin(), spans.end());
    Spans result;
    for (const auto &span : qAsConst(spans)) {
        if (!result.isEmpty() && span.first <= result.last().second)
            result.last().second = std::max(result.last().second, span.second);
        else
            result.append(span);
    }
    return result;
}

// The spans without the cuts they run across: the cuts are not the writer's,
// and stay as they are.
Spans withoutCuts(const Spans &spans, const Spans &cuts)
{
    if (cuts.isEmpty())
        return spans;
    Spans pieces;
    for (auto span : spans) {
        for (const auto &cut : cuts) {
            if (cut.first >= span.second || cut.second <= span.first)
                continue;
            if (cut.first > span.first)
                pieces.append({span.first, cut.first});
            span.first = std::max(span.first, cut.second);
        }
        if (span.first < span.second)
            pieces.append(span);
    }
    return pieces;
}

} // namespace

SecretMatcher::SecretMatcher(const QStringList &secrets, Reading reading)
    : m_secrets(secrets),
      m_automaton(new Automaton(secrets, reading))
{
}

SecretMatcher::~SecretMatcher() = default;

const QStringList &SecretMatcher::getSecrets() const
{
    return m_secrets;
}

SecretMatcher::Spans SecretMatcher::find(const QString &text, const Spans &cuts) const
{
    if (m_secrets.isEmpty())
        return {};
    return withoutCuts(merged(Scan(*m_automaton, text, cuts, false).run()), cuts);
}

bool SecretMatcher::isFoundIn(const QString &text) const
{
    if (m_secrets.isEmpty())
        return false;
    return !Scan(*m_automaton, text, {}, true).run().isEmpty();
}

int SecretMatcher::getLongestReading() const
{
    return m_automaton->longestReading;
}

bool SecretMatcher::isAscii() const
{
    return m_automaton->ascii;
}
