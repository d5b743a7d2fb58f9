#include "subtitles/readablestyle.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <string_view>

namespace {

// What a break costs, by what comes before and after it. A split of a segment into cues and a
// break between a cue's two lines both pick the cheapest place that fits.
constexpr int kSentenceBreak = 0;
constexpr int kClauseBreak = 40;
constexpr int kBeforeFunctionWord = 60;
constexpr int kPlainBreak = 100;
constexpr int kAfterFunctionWord = 120;
constexpr int kNeverBreak = 2000; // taken only when no other place fits

// Each cue costs this much, so that a segment is split only as far as it has to be.
constexpr double kCueCost = 100;
// A break between lines weighs less than one between cues: a cue that ends a sentence counts
// for more than a line that does.
constexpr double kLineBreakWeight = 0.4;
// Lines of a cue: each character of difference between the two lines costs this much.
constexpr double kLineImbalanceCost = 2;
// Cues of a segment: the square of each cue's distance from an even share costs this much.
constexpr double kCueImbalanceCost = 0.01;
constexpr double kShortCueCost = 150;
constexpr double kOverLongCue = 400;
constexpr double kNoFit = std::numeric_limits<double>::infinity();
constexpr double kTooShortForGapCost = 500;

enum WordKind : quint8 { kArticle = 1, kConjunction = 2, kPreposition = 4, kTitle = 8 };

struct ListedWord {
    std::u16string_view word;
    quint8 kinds;
};

// Words that a break should not follow (articles, possessives, titles before a name) and words
// that a break may come before (conjunctions, prepositions), lower case. A word in two languages
// with two roles has both.
constexpr ListedWord kListedWords[] = {
    // English
    {u"a", kArticle},
    {u"an", kArticle},
    {u"the", kArticle},
    {u"my", kArticle},
    {u"your", kArticle},
    {u"his", kArticle},
    {u"its", kArticle},
    {u"our", kArticle},
    {u"their", kArticle},
    {u"mr", kTitle},
    {u"mrs", kTitle},
    {u"ms", kTitle},
    {u"dr", kTitle},
    {u"prof", kTitle},
    {u"st", kTitle},
    {u"and", kConjunction},
    {u"but", kConjunction},
    {u"or", kConjunction},
    {u"nor", kConjunction},
    {u"so", kConjunction},
    {u"yet", kConjunction},
    {u"because", kConjunction},
    {u"although", kConjunction},
    {u"though", kConjunction},
    {u"while", kConjunction},
    {u"if", kConjunction},
    {u"when", kConjunction},
    {u"where", kConjunction},
    {u"which", kConjunction},
    {u"who", kConjunction},
    {u"whereas", kConjunction},
    {u"unless", kConjunction},
    {u"until", kConjunction},
    {u"since", kConjunction},
    {u"as", kConjunction},
    {u"than", kConjunction},
    {u"whether", kConjunction},
    {u"of", kPreposition},
    {u"in", kPreposition},
    {u"on", kPreposition},
    {u"at", kPreposition},
    {u"to", kPreposition},
    {u"for", kPreposition},
    {u"with", kPreposition},
    {u"from", kPreposition},
    {u"by", kPreposition},
    {u"about", kPreposition},
    {u"into", kPreposition},
    {u"onto", kPreposition},
    {u"over", kPreposition},
    {u"under", kPreposition},
    {u"between", kPreposition},
    {u"through", kPreposition},
    {u"during", kPreposition},
    {u"without", kPreposition},
    {u"within", kPreposition},
    {u"against", kPreposition},
    {u"among", kPreposition},
    {u"across", kPreposition},
    {u"behind", kPreposition},
    {u"beyond", kPreposition},
    {u"towards", kPreposition},
    {u"toward", kPreposition},
    {u"upon", kPreposition},
    {u"around", kPreposition},
    {u"along", kPreposition},
    {u"after", kPreposition},
    {u"before", kPreposition},
    // German
    {u"der", kArticle},
    {u"die", kArticle},
    {u"das", kArticle},
    {u"den", kArticle},
    {u"dem", kArticle},
    {u"des", kArticle},
    {u"ein", kArticle},
    {u"eine", kArticle},
    {u"einen", kArticle},
    {u"einem", kArticle},
    {u"einer", kArticle},
    {u"eines", kArticle},
    {u"im", kArticle},
    {u"am", kArticle},
    {u"zum", kArticle},
    {u"zur", kArticle},
    {u"vom", kArticle},
    {u"beim", kArticle},
    {u"herr", kTitle},
    {u"frau", kTitle},
    {u"und", kConjunction},
    {u"oder", kConjunction},
    {u"aber", kConjunction},
    {u"denn", kConjunction},
    {u"sondern", kConjunction},
    {u"weil", kConjunction},
    {u"dass", kConjunction},
    {u"ob", kConjunction},
    {u"wenn", kConjunction},
    {u"als", kConjunction},
    {u"obwohl", kConjunction},
    {u"damit", kConjunction},
    {u"während", kConjunction},
    {u"an", kPreposition},
    {u"auf", kPreposition},
    {u"mit", kPreposition},
    {u"von", kPreposition},
    {u"zu", kPreposition},
    {u"für", kPreposition},
    {u"bei", kPreposition},
    {u"nach", kPreposition},
    {u"aus", kPreposition},
    {u"über", kPreposition},
    {u"unter", kPreposition},
    {u"vor", kPreposition},
    {u"hinter", kPreposition},
    {u"durch", kPreposition},
    {u"gegen", kPreposition},
    {u"ohne", kPreposition},
    {u"um", kPreposition},
    {u"zwischen", kPreposition},
    // French
    {u"le", kArticle},
    {u"la", kArticle},
    {u"les", kArticle},
    {u"un", kArticle},
    {u"une", kArticle},
    {u"du", kArticle},
    {u"au", kArticle},
    {u"aux", kArticle},
    {u"mme", kTitle},
    {u"mlle", kTitle},
    {u"et", kConjunction},
    {u"ou", kConjunction},
    {u"mais", kConjunction},
    {u"donc", kConjunction},
    {u"car", kConjunction},
    {u"ni", kConjunction},
    {u"que", kConjunction},
    {u"qui", kConjunction},
    {u"quand", kConjunction},
    {u"parce", kConjunction},
    {u"lorsque", kConjunction},
    {u"si", kConjunction},
    {u"comme", kConjunction},
    {u"de", kPreposition},
    {u"à", kPreposition},
    {u"dans", kPreposition},
    {u"en", kPreposition},
    {u"sur", kPreposition},
    {u"sous", kPreposition},
    {u"pour", kPreposition},
    {u"par", kPreposition},
    {u"avec", kPreposition},
    {u"sans", kPreposition},
    {u"chez", kPreposition},
    {u"vers", kPreposition},
    {u"entre", kPreposition},
    {u"depuis", kPreposition},
    {u"pendant", kPreposition},
    // Spanish
    {u"el", kArticle},
    {u"los", kArticle},
    {u"las", kArticle},
    {u"una", kArticle},
    {u"unos", kArticle},
    {u"unas", kArticle},
    {u"al", kArticle},
    {u"del", kArticle},
    {u"sr", kTitle},
    {u"sra", kTitle},
    {u"srta", kTitle},
    {u"y", kConjunction},
    {u"e", kConjunction},
    {u"o", kConjunction},
    {u"u", kConjunction},
    {u"pero", kConjunction},
    {u"sino", kConjunction},
    {u"porque", kConjunction},
    {u"cuando", kConjunction},
    {u"aunque", kConjunction},
    {u"mientras", kConjunction},
    {u"como", kConjunction},
    {u"con", kPreposition},
    {u"por", kPreposition},
    {u"para", kPreposition},
    {u"sin", kPreposition},
    {u"sobre", kPreposition},
    {u"hasta", kPreposition},
    {u"desde", kPreposition},
    {u"hacia", kPreposition},
    {u"contra", kPreposition},
    {u"según", kPreposition},
};

constexpr std::size_t kLongestListedWord = 12;

// The listed words by length and first letter, each word once with all its roles: a lookup
// compares a word with one or two others.
class ListedWordIndex {
public:
    ListedWordIndex()
    {
        std::vector<ListedWord> sorted(std::begin(kListedWords), std::end(kListedWords));
        std::sort(sorted.begin(), sorted.end(),
                  [](const ListedWord& a, const ListedWord& b) { return a.word < b.word; });
        for (const ListedWord& word : sorted) {
            Q_ASSERT(!word.word.empty() && word.word.size() <= kLongestListedWord);
            if (!m_words.empty() && m_words.back().word == word.word)
                m_words.back().kinds |= word.kinds;
            else
                m_words.push_back(word);
            m_longest = std::max(m_longest, word.word.size());
        }
        std::stable_sort(m_words.begin(), m_words.end(),
                         [](const ListedWord& a, const ListedWord& b) {
                             return bucket(a.word) < bucket(b.word);
                         });
        for (std::size_t at = 0; at < m_words.size(); ++at) {
            Range& range = m_buckets[bucket(m_words[at].word)];
            if (range.end == 0)
                range.begin = quint16(at);
            range.end = quint16(at + 1);
        }
    }

    std::size_t longest() const { return m_longest; }

    quint8 kinds(std::u16string_view lowerCase) const
    {
        const Range range = m_buckets[bucket(lowerCase)];
        for (std::size_t at = range.begin; at < range.end; ++at)
            if (m_words[at].word == lowerCase)
                return m_words[at].kinds;
        return 0;
    }

private:
    struct Range {
        quint16 begin = 0;
        quint16 end = 0;
    };

    static std::size_t bucket(std::u16string_view word)
    {
        return word.size() * 128 + (word.front() & 127);
    }

    std::vector<ListedWord> m_words;
    std::size_t m_longest = 0;
    std::array<Range, (kLongestListedWord + 1) * 128> m_buckets{};
};

quint8 wordKinds(QStringView core)
{
    static const ListedWordIndex index;
    if (core.isEmpty() || std::size_t(core.size()) > index.longest())
        return 0;
    char16_t lower[kLongestListedWord];
    for (qsizetype i = 0; i < core.size(); ++i) {
        const char16_t unit = core[i].unicode();
        if (unit < 0x80)
            lower[i] = unit >= 'A' && unit <= 'Z' ? char16_t(unit + ('a' - 'A')) : unit;
        else if (core[i].isSurrogate())
            return 0;
        else
            lower[i] = core[i].toLower().unicode();
    }
    return index.kinds(std::u16string_view(lower, std::size_t(core.size())));
}

// --- Characters as a viewer sees them -------------------------------------------------------

char32_t readCodePoint(QStringView text, qsizetype& at)
{
    const char16_t unit = text[at].unicode();
    ++at;
    if (QChar::isHighSurrogate(unit) && at < text.size() &&
        QChar::isLowSurrogate(text[at].unicode()))
        return QChar::surrogateToUcs4(unit, text[at++].unicode());
    return unit;
}

// Code points that belong to the character before them: combining marks, variation
// selectors, skin-tone modifiers and the tag characters of flag sequences.
bool extendsCharacter(char32_t code)
{
    if (code < 0x300)
        return false;
    if ((code >= 0x1F3FB && code <= 0x1F3FF) || (code >= 0xE0020 && code <= 0xE007F))
        return true;
    switch (QChar::category(code)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

bool invisible(char32_t code)
{
    if (code < 0x20 || code == 0x7F)
        return true;
    if (code < 0xA0)
        return false;
    const QChar::Category category = QChar::category(code);
    return category == QChar::Other_Format || category == QChar::Other_Control;
}

bool regionalIndicator(char32_t code)
{
    return code >= 0x1F1E6 && code <= 0x1F1FF;
}

constexpr char32_t kZeroWidthJoiner = 0x200D;

// Scripts written without spaces between words, where a line may break between characters.
bool writtenWithoutSpaces(char32_t code)
{
    return (code >= 0x2E80 && code <= 0x2FDF)       // CJK radicals
           || (code >= 0x3000 && code <= 0x30FF)    // CJK punctuation, hiragana, katakana
           || (code >= 0x3100 && code <= 0x312F)    // bopomofo
           || (code >= 0x31F0 && code <= 0x31FF)    // katakana extensions
           || (code >= 0x3400 && code <= 0x4DBF)    // CJK extension A
           || (code >= 0x4E00 && code <= 0x9FFF)    // CJK unified ideographs
           || (code >= 0xF900 && code <= 0xFAFF)    // CJK compatibility ideographs
           || (code >= 0xFF00 && code <= 0xFFEF)    // full-width and half-width forms
           || (code >= 0x20000 && code <= 0x3FFFF); // CJK extensions B and beyond
}

bool oneOf(char32_t code, std::u32string_view set)
{
    return set.find(code) != std::u32string_view::npos;
}

// Closing punctuation, small kana and the length mark stay with the character before them;
// opening brackets and quotes with the character after them.
constexpr std::u32string_view kNoBreakBefore = U"、。，．！？）」』】〕〉》〙〗〛ー・：；ぁぃぅぇぉ"
                                               U"っゃゅょゎゕゖァィゥェォッャュョヮヵヶ々〜〟”’»"
                                               U"｡､｣ｰ.,!?:;)]}%…‥";
constexpr std::u32string_view kNoBreakAfter = U"（「『【〔〈《〘〖〚〝“‘«([{";
constexpr std::u32string_view kSentenceEnds = U".!?…。！？．｡‼⁇؟।۔";
constexpr std::u32string_view kClauseEnds = U",;:–—،؛、，；：､";
constexpr std::u32string_view kClosingMarks = U"\"')]}»”’」』）";

// One character as a viewer sees it, from `at`: a base with what extends it, a tag (which
// shows nothing) or, in WebVTT, a character reference.
struct Character {
    qsizetype end = 0;
    char32_t base = 0;
    int width = 1;
    bool tag = false;
};

// Where the tag that starts at `at` ends (one past its '>'), or -1 when no tag starts there:
// '<' followed by a letter, a digit or '/', up to the next '>' with no '<' before it.
qsizetype tagEnd(QStringView text, qsizetype at)
{
    constexpr qsizetype kLongestTag = 256;
    if (text[at] != QLatin1Char('<') || at + 1 >= text.size())
        return -1;
    const char16_t first = text[at + 1].unicode();
    if (!(first < 0x80 && (QChar(first).isLetterOrNumber() || first == '/')))
        return -1;
    for (qsizetype end = at + 2; end < text.size() && end - at < kLongestTag; ++end) {
        if (text[end] == QLatin1Char('>'))
            return end + 1;
        if (text[end] == QLatin1Char('<'))
            return -1;
    }
    return -1;
}

Character characterAt(QStringView text, qsizetype at, bool references)
{
    Character character;
    qsizetype next = at;
    character.base = readCodePoint(text, next);
    if (character.base == '<') {
        const qsizetype end = tagEnd(text, at);
        if (end >= 0) {
            character.end = end;
            character.width = 0;
            character.tag = true;
            return character;
        }
    } else if (character.base == '&' && references) {
        qsizetype name = next;
        while (name < text.size() && name - next < 32 && text[name].unicode() < 0x80 &&
               (text[name].isLetterOrNumber() || text[name] == QLatin1Char('#')))
            ++name;
        if (name > next && name < text.size() && text[name] == QLatin1Char(';')) {
            character.end = name + 1;
            return character;
        }
    }
    if (invisible(character.base) || extendsCharacter(character.base))
        character.width = 0;
    if (regionalIndicator(character.base) && next < text.size()) {
        qsizetype pair = next;
        if (regionalIndicator(readCodePoint(text, pair)))
            next = pair;
    }
    while (next < text.size() && text[next].unicode() >= 0x300) {
        qsizetype after = next;
        const char32_t code = readCodePoint(text, after);
        if (code == kZeroWidthJoiner) {
            next = after;
            if (next < text.size())
                readCodePoint(text, next);
            continue;
        }
        if (!extendsCharacter(code))
            break;
        next = after;
    }
    character.end = next;
    return character;
}

bool isOtherSeparator(char16_t unit)
{
    // No-break spaces hold their words together.
    return QChar::isSpace(unit) && unit != 0xA0 && unit != 0x2007 && unit != 0x202F;
}

// What the scan of words needs to know of each ASCII character.
enum AsciiClass : quint8 { kSeparatorCharacter = 1, kSpecialCharacter = 2 };

constexpr std::array<quint8, 128> kAsciiClasses = [] {
    std::array<quint8, 128> classes{};
    for (int unit = 0; unit < 0x20; ++unit)
        classes[std::size_t(unit)] = kSpecialCharacter;
    for (const char unit : {' ', '\t', '\n', '\v', '\f', '\r'})
        classes[std::size_t(unit)] = kSeparatorCharacter;
    for (const char unit : {'<', '&', '\x7F'})
        classes[std::size_t(unit)] = kSpecialCharacter;
    return classes;
}();

inline bool isSeparator(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit < 0x80)
        return kAsciiClasses[unit] & kSeparatorCharacter;
    return isOtherSeparator(unit);
}

// The words of a text line by line: runs of whitespace separate them, except inside a tag.
// onWord(from, to, plain) learns whether the word is plain: every character one a viewer
// sees, nothing that combines, no tag or reference.
template <typename OnWord> void forEachWord(QStringView line, OnWord onWord)
{
    const char16_t* const units = line.utf16();
    const qsizetype size = line.size();
    qsizetype at = 0;
    while (at < size) {
        if (isSeparator(QChar(units[at]))) {
            ++at;
            continue;
        }
        const qsizetype from = at;
        bool special = false;
        while (at < size) {
            const char16_t unit = units[at];
            if (unit < 0x80) {
                const quint8 kind = kAsciiClasses[unit];
                if (kind & kSeparatorCharacter)
                    break;
                if (kind & kSpecialCharacter) {
                    special = true;
                    if (unit == '<') {
                        if (const qsizetype end = tagEnd(line, at); end >= 0) {
                            at = end;
                            continue;
                        }
                    }
                }
            } else {
                if (isOtherSeparator(unit))
                    break;
                special = special || unit >= 0x300 || unit < 0xA0 || unit == 0xAD;
            }
            ++at;
        }
        onWord(from, at, !special);
    }
}

// Whitespace that may stand between two words on one line: a space of any width. Line and
// paragraph separators, tabs and the like become a plain space.
bool spaceWithinLine(QChar c)
{
    return c.unicode() == ' ' || (c.unicode() >= 0x80 && c.category() == QChar::Separator_Space);
}

// A cue's text as one line, its words separated by one whitespace character each: the first
// of the run that stood there when it is a space, a plain space otherwise.
QString joinedWords(const QStringList& lines)
{
    if (lines.size() == 1) {
        // The model's one line with single spaces is already in this form: shared, not copied.
        const QString& line = lines.front();
        bool clean = !line.isEmpty() && !isSeparator(line.front()) && !isSeparator(line.back());
        const auto* const units = reinterpret_cast<const char16_t*>(line.utf16());
        for (qsizetype at = 0; clean && at < line.size(); ++at) {
            const char16_t unit = units[at];
            if (unit < 0x80 && !(kAsciiClasses[unit] & kSeparatorCharacter))
                continue;
            if (isSeparator(QChar(unit)) &&
                (!spaceWithinLine(QChar(unit)) || isSeparator(QChar(units[at + 1]))))
                clean = false;
        }
        if (clean)
            return line;
    }
    QString joined;
    QChar separator = QLatin1Char(' ');
    for (const QString& line : lines) {
        qsizetype previousEnd = -1;
        forEachWord(line, [&](qsizetype from, qsizetype to, bool) {
            if (!joined.isEmpty()) {
                if (previousEnd >= 0 && spaceWithinLine(line[previousEnd]))
                    separator = line[previousEnd];
                joined += separator;
            }
            joined += QStringView(line).mid(from, to - from);
            previousEnd = to;
            separator = QLatin1Char(' ');
        });
    }
    return joined;
}

// --- A segment's text as pieces ------------------------------------------------------------

// The smallest parts a cue or line may break between: a word, or one character (with what
// holds on to it) of text written without spaces.
struct Piece {
    qsizetype from = 0; // in the segment's joined text
    qsizetype to = 0;
    int width = 0;      // characters a viewer sees
    int breakAfter = 0; // cost of a break between this piece and the next
    bool spaceBefore = false;
};

struct WordFacts {
    qsizetype lastPiece = 0;
    quint8 kinds = 0;
    bool sentenceEnd = false;
    bool clauseEnd = false;
    bool capitalised = false;
};

inline bool letterLike(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit < 0x80)
        return (unit >= 'a' && unit <= 'z') || (unit >= 'A' && unit <= 'Z') ||
               (unit >= '0' && unit <= '9');
    return c.isLetterOrNumber() || c.isSurrogate() || c.isMark();
}

bool closingMark(char16_t unit)
{
    if (unit < 0x80)
        return unit == '"' || unit == '\'' || unit == ')' || unit == ']' || unit == '}';
    return oneOf(unit, kClosingMarks);
}

bool sentenceEndMark(char32_t code)
{
    if (code < 0x80)
        return code == '.' || code == '!' || code == '?';
    return oneOf(code, kSentenceEnds);
}

bool clauseEndMark(char32_t code)
{
    if (code < 0x80)
        return code == ',' || code == ';' || code == ':';
    return oneOf(code, kClauseEnds);
}

WordFacts wordFacts(QStringView word)
{
    WordFacts facts;
    qsizetype from = 0;
    qsizetype to = word.size();
    while (from < to) {
        if (word[from] == QLatin1Char('<')) {
            if (const qsizetype end = tagEnd(word, from); end >= 0) {
                from = end;
                continue;
            }
        }
        if (letterLike(word[from]))
            break;
        ++from;
    }
    // The punctuation after the word's letters, tags and closing quotes left out.
    char32_t lastMark = 0;
    while (to > from) {
        const QChar c = word[to - 1];
        if (c == QLatin1Char('>')) {
            const qsizetype open = word.lastIndexOf(QLatin1Char('<'), to - 1);
            if (open >= from && tagEnd(word, open) == to) {
                to = open;
                continue;
            }
        }
        if (letterLike(c))
            break;
        if (lastMark == 0 && !closingMark(c.unicode()))
            lastMark = c.unicode();
        --to;
    }
    const QStringView core = word.mid(from, to - from);
    facts.kinds = wordKinds(core);
    if (core.isEmpty()) {
        // A dash standing alone between words.
        facts.clauseEnd =
            word == QStringView(u"-") || word == QStringView(u"–") || word == QStringView(u"—");
        return facts;
    }
    const bool initial = core.size() == 1 && core[0].isUpper();
    if (lastMark != 0) {
        facts.sentenceEnd =
            sentenceEndMark(lastMark) && !(lastMark == '.' && ((facts.kinds & kTitle) || initial));
        facts.clauseEnd = clauseEndMark(lastMark);
    }
    // "I", "I'm" and the like are capitalised in every position.
    const bool pronoun =
        core[0] == QLatin1Char('I') &&
        (core.size() == 1 || core[1] == QLatin1Char('\'') || core[1] == QChar(0x2019));
    if (core.size() >= 2 && !pronoun) {
        qsizetype start = 0;
        const char32_t first = readCodePoint(core, start);
        facts.capitalised = first < 0x80 ? (first >= 'A' && first <= 'Z') : QChar::isUpper(first);
    }
    return facts;
}

int spaceBreakCost(const WordFacts& before, const WordFacts& after, bool beforeStartsSentence)
{
    if (before.sentenceEnd)
        return kSentenceBreak;
    if (before.clauseEnd)
        return kClauseBreak;
    if (before.kinds & (kArticle | kTitle))
        return kNeverBreak;
    // A first and a last name: two capitalised words, the first not starting a sentence.
    if (before.capitalised && after.capitalised && !beforeStartsSentence)
        return kNeverBreak;
    if (after.kinds & (kConjunction | kPreposition))
        return kBeforeFunctionWord;
    if (before.kinds & (kConjunction | kPreposition))
        return kAfterFunctionWord;
    return kPlainBreak;
}

int characterBreakCost(char32_t before)
{
    if (sentenceEndMark(before))
        return kSentenceBreak;
    if (clauseEndMark(before))
        return kClauseBreak;
    return kPlainBreak;
}

// Scratch space reused from segment to segment.
struct Workspace {
    std::vector<Piece> pieces;
    std::vector<WordFacts> words;
    std::vector<qint64> start; // characters before each piece, with the spaces between
    std::vector<qint64> end;   // characters up to each piece's end
    std::vector<qsizetype> firstLineEnd;
    std::vector<qsizetype> secondLineStart;
    std::vector<qsizetype> bounds;     // pieces where a cue may start
    std::vector<double> boundPosition; // characters before each bound
    std::vector<double> best;
    std::vector<qsizetype> from;
    std::vector<int> minTable; // sparse table of range minimums of breakAfter
    std::vector<qsizetype> cueStarts;
};

void splitIntoPieces(const QString& joined, bool references, Workspace& work)
{
    work.pieces.clear();
    work.words.clear();
    forEachWord(joined, [&](qsizetype from, qsizetype to, bool plain) {
        const QStringView word = QStringView(joined).mid(from, to - from);
        const bool spaceBefore = !work.pieces.empty();
        if (plain) {
            work.pieces.push_back(Piece{from, to, int(word.size()), 0, spaceBefore});
        } else {
            // Character by character: a break is possible between two characters where
            // either is of a script written without spaces.
            Piece piece{from, from, 0, 0, spaceBefore};
            Character previous;
            bool hasPrevious = false;
            for (qsizetype at = 0; at < word.size();) {
                const Character character = characterAt(word, at, references);
                if (hasPrevious && !previous.tag && !character.tag && previous.width > 0 &&
                    character.width > 0 &&
                    (writtenWithoutSpaces(previous.base) || writtenWithoutSpaces(character.base)) &&
                    !oneOf(character.base, kNoBreakBefore) &&
                    !oneOf(previous.base, kNoBreakAfter)) {
                    piece.to = from + at;
                    piece.breakAfter = characterBreakCost(previous.base);
                    work.pieces.push_back(piece);
                    piece = Piece{from + at, from + at, 0, 0, false};
                }
                piece.width += character.width;
                previous = character;
                hasPrevious = true;
                at = character.end;
            }
            piece.to = to;
            piece.breakAfter = 0;
            work.pieces.push_back(piece);
        }
        WordFacts facts = wordFacts(word);
        facts.lastPiece = qsizetype(work.pieces.size()) - 1;
        work.words.push_back(facts);
    });
    for (std::size_t word = 0; word + 1 < work.words.size(); ++word) {
        const bool startsSentence = word == 0 || work.words[word - 1].sentenceEnd;
        work.pieces[std::size_t(work.words[word].lastPiece)].breakAfter =
            spaceBreakCost(work.words[word], work.words[word + 1], startsSentence);
    }
}

// --- Splitting a segment into cues, a cue into lines --------------------------------------

struct Limits {
    qint64 line = 42;
    qint64 maxCueMs = 7000;
    qint64 minCueMs = 833;
    qint64 charactersPerSecond = 17;
    qint64 gapMs = 83;
    int minRepeats = 3;
};

class Segment {
public:
    Segment(Workspace& work, const Limits& limits)
        : m_work(work)
        , m_pieces(work.pieces)
        , m_limits(limits)
        , m_count(qsizetype(work.pieces.size()))
    {
        auto& start = m_work.start;
        auto& end = m_work.end;
        start.resize(std::size_t(m_count) + 1);
        end.resize(std::size_t(m_count));
        qint64 position = 0;
        for (qsizetype k = 0; k < m_count; ++k) {
            if (m_pieces[std::size_t(k)].spaceBefore)
                ++position;
            start[std::size_t(k)] = position;
            position += m_pieces[std::size_t(k)].width;
            end[std::size_t(k)] = position;
        }
        start[std::size_t(m_count)] = position;
        m_total = position;
    }

    qsizetype count() const { return m_count; }
    qint64 total() const { return m_total; }
    // Characters a viewer sees in pieces [first, last).
    qint64 length(qsizetype first, qsizetype last) const
    {
        return m_work.end[std::size_t(last - 1)] - m_work.start[std::size_t(first)];
    }
    // Where piece k starts, in characters; count() gives the end of the text.
    qint64 position(qsizetype k) const { return m_work.start[std::size_t(k)]; }

    // The cheapest split into cues for a segment of durationMs, as the first piece of each.
    void planCues(qint64 durationMs)
    {
        prepareLineWindows();
        const qint64 line = m_limits.line;
        const double total = double(std::max<qint64>(m_total, 1));
        const double duration = double(std::max<qint64>(durationMs, 0));
        const double cues =
            std::max({1.0, std::ceil(double(m_total) / double(2 * line - 8)),
                      std::ceil(duration / double(std::max<qint64>(m_limits.maxCueMs - 500, 1)))});
        const double even = double(m_total) / cues;
        const double msPerCharacter = duration / total;
        const double longestMs = double(2 * m_limits.maxCueMs);
        const double overLongFromMs = double(m_limits.maxCueMs + m_limits.gapMs);
        const double minCueMs = double(m_limits.minCueMs);
        const double shortCostPerMs = kShortCueCost / std::max(minCueMs, 1.0);
        const double tooShortMs = double(2 * m_limits.gapMs);
        auto& cueStarts = m_work.cueStarts;
        cueStarts.clear();
        // One cue that needs no costlier line break than a cue costs: no split can cost less,
        // as any split costs another cue and makes no cue longer.
        if (m_total <= 2 * line && duration <= overLongFromMs) {
            double cost = kCueImbalanceCost * (double(m_total) - even) * (double(m_total) - even);
            if (m_total > line && m_count > 1) {
                const qsizetype low =
                    std::max<qsizetype>(1, m_work.secondLineStart[std::size_t(m_count)]);
                const qsizetype high = std::min(m_count - 1, m_work.firstLineEnd[0]);
                cost =
                    low > high ? kNoFit : cost + kLineBreakWeight * minimumBreak(low - 1, high - 1);
            }
            if (cost <= kCueCost) {
                cueStarts.push_back(0);
                return;
            }
        }
        const qint64* starts = m_work.start.data();
        const qint64* ends = m_work.end.data();
        const auto fits = [&](qsizetype first, qsizetype last) {
            const qint64 length = ends[last - 1] - starts[first];
            if (length > 2 * line ||
                msPerCharacter * double(starts[last] - starts[first]) > longestMs)
                return false;
            return length <= line ||
                   std::max(first + 1, m_work.secondLineStart[std::size_t(last)]) <=
                       std::min(last - 1, m_work.firstLineEnd[std::size_t(first)]);
        };
        auto& bounds = m_work.bounds;
        auto& best = m_work.best;
        auto& from = m_work.from;
        // Cues end only where a break may be, unless the words leave no other way.
        for (const bool anywhere : {false, true}) {
            bounds.clear();
            bounds.push_back(0);
            for (qsizetype piece = 1; piece < m_count; ++piece)
                if (anywhere || m_pieces[std::size_t(piece - 1)].breakAfter < kNeverBreak)
                    bounds.push_back(piece);
            bounds.push_back(m_count);
            const qsizetype count = qsizetype(bounds.size());
            best.assign(std::size_t(count), std::numeric_limits<double>::infinity());
            from.assign(std::size_t(count), 0);
            best[0] = 0;
            auto& position = m_work.boundPosition;
            position.resize(std::size_t(count));
            for (qsizetype bound = 0; bound < count; ++bound)
                position[std::size_t(bound)] = double(starts[bounds[std::size_t(bound)]]);
            // The earliest bound a cue ending at `last` can start from: a cue that fits from
            // there fits from any later one, and stops fitting as `last` moves on.
            qsizetype earliest = 0;
            for (qsizetype end = 1; end < count; ++end) {
                const qsizetype last = bounds[std::size_t(end)];
                while (earliest < end - 1 && !fits(bounds[std::size_t(earliest)], last))
                    ++earliest;
                const qint64 lastEnd = ends[last - 1];
                const qint64 lastPosition = starts[last];
                const double fromEven = double(lastEnd) - even;
                const qsizetype secondLineStart = m_work.secondLineStart[std::size_t(last)];
                double bestCost = std::numeric_limits<double>::infinity();
                qsizetype bestStart = end - 1;
                for (qsizetype start = earliest; start < end; ++start) {
                    // The part every candidate has (its length against an even share) first:
                    // the rest only adds to it.
                    const double offEven = fromEven - position[std::size_t(start)];
                    double cost = best[std::size_t(start)] + kCueImbalanceCost * offEven * offEven;
                    if (cost >= bestCost)
                        continue;
                    const qsizetype first = bounds[std::size_t(start)];
                    const bool single = first == last - 1;
                    if (start == end - 1 && !single && !fits(first, last))
                        continue; // the words between two bounds do not fit one cue
                    if (lastEnd - starts[first] > line && !single) {
                        const qsizetype low = std::max(first + 1, secondLineStart);
                        const qsizetype high =
                            std::min(last - 1, m_work.firstLineEnd[std::size_t(first)]);
                        cost += kLineBreakWeight * minimumBreak(low - 1, high - 1);
                    }
                    const double shownMs = msPerCharacter * double(lastPosition - starts[first]);
                    // Longer than a cue may show: it ends before its speech does. Better
                    // than a break that must never be, worse than any other.
                    if (shownMs > overLongFromMs && !single)
                        cost += kOverLongCue + (shownMs - overLongFromMs);
                    if (shownMs < minCueMs) {
                        cost += shortCostPerMs * (minCueMs - shownMs);
                        if (shownMs < tooShortMs)
                            cost += kTooShortForGapCost;
                    }
                    if (cost < bestCost) {
                        bestCost = cost;
                        bestStart = start;
                    }
                }
                best[std::size_t(end)] =
                    bestCost + kCueCost +
                    (last < m_count ? double(m_pieces[std::size_t(last - 1)].breakAfter) : 0.0);
                from[std::size_t(end)] = bestStart;
            }
            if (best[std::size_t(count - 1)] < kNoFit)
                break;
        }
        for (qsizetype at = qsizetype(bounds.size()) - 1; at > 0; at = from[std::size_t(at)])
            cueStarts.push_back(bounds[std::size_t(from[std::size_t(at)])]);
        std::reverse(cueStarts.begin(), cueStarts.end());
    }

    // The first piece of the second line of cue [first, last); last when it is one line.
    qsizetype secondLine(qsizetype first, qsizetype last) const
    {
        const qint64 line = m_limits.line;
        const qint64 length = this->length(first, last);
        if (length <= line || first == last - 1)
            return last;
        qsizetype best = last;
        double bestCost = std::numeric_limits<double>::infinity();
        for (qsizetype at = first + 1; at < last; ++at) {
            const qint64 top = this->length(first, at);
            const qint64 bottom = this->length(at, last);
            if (top > line)
                break;
            if (bottom > line)
                continue;
            const double cost = kLineBreakWeight * m_pieces[std::size_t(at - 1)].breakAfter +
                                kLineImbalanceCost * double(std::abs(top - bottom));
            if (cost < bestCost) {
                bestCost = cost;
                best = at;
            }
        }
        return best;
    }

private:
    // firstLineEnd[i]: the last piece that can start the second line of a cue from i with a
    // first line that fits (i when piece i alone does not fit); secondLineStart[j]: the first
    // piece from which a second line up to j fits (j when piece j-1 alone does not fit).
    void prepareLineWindows()
    {
        const qint64 line = m_limits.line;
        auto& firstLineEnd = m_work.firstLineEnd;
        auto& secondLineStart = m_work.secondLineStart;
        firstLineEnd.assign(std::size_t(m_count) + 1, 0);
        secondLineStart.assign(std::size_t(m_count) + 1, 0);
        qsizetype reach = 0;
        for (qsizetype first = 0; first < m_count; ++first) {
            reach = std::max(reach, first);
            while (reach < m_count && length(first, reach + 1) <= line)
                ++reach;
            firstLineEnd[std::size_t(first)] = reach;
        }
        qsizetype back = 0;
        for (qsizetype last = 1; last <= m_count; ++last) {
            while (back < last && length(back, last) > line)
                ++back;
            secondLineStart[std::size_t(last)] = back;
        }
        // Range minimums of breakAfter in O(1): level l holds the minimum of 2^l pieces.
        auto& table = m_work.minTable;
        m_levels = 1;
        while ((qsizetype(1) << m_levels) <= m_count)
            ++m_levels;
        table.resize(std::size_t(m_levels * std::max<qsizetype>(m_count, 1)));
        for (qsizetype k = 0; k < m_count; ++k)
            table[std::size_t(k)] = m_pieces[std::size_t(k)].breakAfter;
        for (int level = 1; level < m_levels; ++level) {
            const qsizetype half = qsizetype(1) << (level - 1);
            int* row = table.data() + level * m_count;
            const int* below = row - m_count;
            for (qsizetype k = 0; k + 2 * half <= m_count; ++k)
                row[k] = std::min(below[k], below[k + half]);
        }
    }

    int minimumBreak(qsizetype low, qsizetype high) const
    {
        const int level = int(std::bit_width(quint64(high - low + 1))) - 1;
        const int* row = m_work.minTable.data() + level * m_count;
        return std::min(row[low], row[high - (qsizetype(1) << level) + 1]);
    }

    Workspace& m_work;
    const std::vector<Piece>& m_pieces;
    const Limits& m_limits;
    qsizetype m_count = 0;
    qint64 m_total = 0;
    int m_levels = 1;
};

// --- Times --------------------------------------------------------------------------------

constexpr qint64 kNoLimit = std::numeric_limits<qint64>::max() / 4;

qint64 ceilDivide(qint64 value, qint64 by)
{
    return value <= 0 ? 0 : (value + by - 1) / by;
}

qint64 readingMs(qint64 characters, const Limits& limits)
{
    return ceilDivide(characters * 1000, limits.charactersPerSecond);
}

struct CueTime {
    qint64 startMs = 0;
    qint64 endMs = 0;
};

// The times of a segment's cues: the segment's time (from start, lengthened into the pause
// up to limitMs where its cues need it) divided in proportion to their characters.
void timeCues(const Segment& segment, const std::vector<qsizetype>& starts, qint64 startMs,
              qint64 endMs, qint64 limitMs, const Limits& limits, std::vector<CueTime>& times)
{
    const qsizetype cues = qsizetype(starts.size());
    const bool weightless = segment.total() <= 0;
    const auto position = [&](qsizetype cue) -> qint64 {
        if (weightless)
            return cue;
        return cue >= cues ? segment.total() : segment.position(starts[std::size_t(cue)]);
    };
    const qint64 total = weightless ? cues : segment.total();
    const auto length = [&](qsizetype cue) {
        const qsizetype last = cue + 1 < cues ? starts[std::size_t(cue + 1)] : segment.count();
        return segment.length(starts[std::size_t(cue)], last);
    };
    // The segment's own time, to the next segment's start where the model let them overlap.
    const qint64 spoken = std::max<qint64>(std::min(endMs, limitMs + limits.gapMs) - startMs, 0);
    // The shortest time for the whole segment in which every cue gets its reading time and
    // the shortest cue time, and the longest in which none goes past the longest cue time.
    double wanted = 0;
    double longest = double(kNoLimit);
    for (qsizetype cue = 0; cue < cues; ++cue) {
        const qint64 weight = position(cue + 1) - position(cue);
        if (weight <= 0)
            continue;
        const qint64 gap = cue + 1 < cues ? limits.gapMs : 0;
        const qint64 needs = std::max(readingMs(length(cue), limits), limits.minCueMs) + gap;
        wanted = std::max(wanted, double(needs) * double(total) / double(weight));
        longest = std::min(longest, double(limits.maxCueMs + gap) * double(total) / double(weight));
    }
    // Lengthened into the pause where the cues need it, up to the limit; never shortened: the
    // limit cuts only the last cue's end.
    const qint64 widened =
        std::min(startMs + qint64(std::ceil(std::min(wanted, longest))), limitMs) - startMs;
    const qint64 span = std::max(spoken, widened);
    const auto at = [&](qsizetype cue) {
        return startMs + (span * position(cue) * 2 + total) / (2 * total);
    };
    times.clear();
    for (qsizetype cue = 0; cue < cues; ++cue) {
        CueTime time{at(cue), at(cue + 1)};
        if (cue + 1 < cues)
            time.endMs -= limits.gapMs;
        else if (time.endMs >= limitMs)
            time.endMs = limitMs;
        else {
            // The last cue may take more of the pause after it than the proportional share.
            const qint64 needs = std::max(readingMs(length(cue), limits), limits.minCueMs);
            time.endMs =
                std::max(time.endMs,
                         std::min({time.startMs + needs, limitMs, time.startMs + limits.maxCueMs}));
        }
        time.endMs = std::min(time.endMs, time.startMs + limits.maxCueMs);
        times.push_back(time);
    }
}

QString clockText(qint64 milliseconds)
{
    const qint64 seconds = std::max<qint64>(milliseconds, 0) / 1000;
    if (seconds >= 3600)
        return QString::asprintf("%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                                 seconds % 60);
    return QString::asprintf("%lld:%02lld", seconds / 60, seconds % 60);
}

} // namespace

SubtitleDocument ApplyReadableStyle(const SubtitleDocument& model,
                                    const ReadableStyleOptions& options,
                                    ReadableStyleReport* report)
{
    Limits limits;
    limits.line = std::max(options.maxLineCharacters, 1);
    limits.maxCueMs = std::max<qint64>(options.maxCueMs, 1);
    limits.minCueMs = std::clamp<qint64>(options.minCueMs, 0, limits.maxCueMs);
    limits.charactersPerSecond = std::max(options.maxCharactersPerSecond, 1);
    limits.gapMs = std::max<qint64>(options.minGapMs, 0);
    limits.minRepeats = std::max(options.minRepeats, 2);
    const bool references = model.format == SubtitleFormat::WebVtt;

    const qsizetype sourceCount = qsizetype(model.cues.size());
    std::vector<QString> texts;
    texts.reserve(std::size_t(sourceCount));
    for (const SubtitleCue& cue : model.cues)
        texts.push_back(joinedWords(cue.lines));

    // Repetition loops among the cues that have text.
    struct Run {
        qsizetype first = 0;
        qsizetype last = 0; // the last repeat
        int repeats = 0;
    };
    std::vector<Run> runs;
    std::vector<bool> kept(std::size_t(sourceCount), false);
    {
        qsizetype runFirst = -1;
        qsizetype runLast = -1;
        int repeats = 0;
        const auto closeRun = [&] {
            if (repeats >= limits.minRepeats)
                runs.push_back(Run{runFirst, runLast, repeats});
        };
        for (qsizetype at = 0; at < sourceCount; ++at) {
            const QString& text = texts[std::size_t(at)];
            if (text.isEmpty())
                continue;
            kept[std::size_t(at)] = true;
            if (runFirst >= 0 && text == texts[std::size_t(runFirst)]) {
                ++repeats;
                runLast = at;
                continue;
            }
            closeRun();
            runFirst = runLast = at;
            repeats = 1;
        }
        closeRun();
    }
    if (options.dropRepeats) {
        for (const Run& run : runs)
            for (qsizetype at = run.first + 1; at <= run.last; ++at)
                kept[std::size_t(at)] = false;
    }

    SubtitleDocument styled;
    styled.format = model.format;
    styled.header = model.header;
    styled.headerLines = model.headerLines;
    styled.cues.reserve(std::size_t(sourceCount) * 2);
    std::vector<int> characters;
    characters.reserve(std::size_t(sourceCount) * 2);
    std::vector<qsizetype> firstStyled(std::size_t(sourceCount) + 1, 0);

    Workspace work;
    std::vector<CueTime> times;
    qint64 previousEnd = std::numeric_limits<qint64>::min() / 4;
    qsizetype next = 0;
    while (next < sourceCount && !kept[std::size_t(next)])
        ++next;
    for (qsizetype at = 0; at < sourceCount; ++at) {
        firstStyled[std::size_t(at)] = qsizetype(styled.cues.size());
        if (!kept[std::size_t(at)])
            continue;
        next = at + 1;
        while (next < sourceCount && !kept[std::size_t(next)])
            ++next;
        const SubtitleCue& source = model.cues[std::size_t(at)];
        const qint64 startMs = std::max(source.startMs, previousEnd + limits.gapMs);
        // The pause after the segment runs to the next segment's start; when the model's
        // times run backwards, this segment keeps its own end.
        qint64 limitMs = kNoLimit;
        if (next < sourceCount && model.cues[std::size_t(next)].startMs >= source.startMs)
            limitMs = model.cues[std::size_t(next)].startMs - limits.gapMs;
        const QString& joined = texts[std::size_t(at)];
        splitIntoPieces(joined, references, work);
        Segment segment(work, limits);
        segment.planCues(std::min(source.endMs, limitMs + limits.gapMs) - startMs);
        const std::vector<qsizetype>& starts = work.cueStarts;
        timeCues(segment, starts, startMs, source.endMs, limitMs, limits, times);
        for (qsizetype cue = 0; cue < qsizetype(starts.size()); ++cue) {
            const qsizetype first = starts[std::size_t(cue)];
            const qsizetype last =
                cue + 1 < qsizetype(starts.size()) ? starts[std::size_t(cue + 1)] : segment.count();
            const qsizetype second = segment.secondLine(first, last);
            const auto text = [&](qsizetype from, qsizetype to) {
                const Piece& a = work.pieces[std::size_t(from)];
                const Piece& b = work.pieces[std::size_t(to - 1)];
                return joined.mid(a.from, b.to - a.from);
            };
            SubtitleCue styledCue;
            if (cue == 0)
                styledCue.identifier = source.identifier;
            styledCue.settings = source.settings;
            // Each cue after the gap from the last, and never shorter than a millisecond, even
            // where the model's times overlap or stand still.
            styledCue.startMs =
                std::max(times[std::size_t(cue)].startMs, previousEnd + limits.gapMs);
            styledCue.endMs = std::max(times[std::size_t(cue)].endMs, styledCue.startMs + 1);
            previousEnd = styledCue.endMs;
            styledCue.lines.reserve(second < last ? 2 : 1);
            if (first == 0 && last == segment.count() && second == last)
                styledCue.lines.append(joined);
            else
                styledCue.lines.append(text(first, second));
            if (second < last)
                styledCue.lines.append(text(second, last));
            characters.push_back(int(segment.length(first, last)));
            styled.cues.push_back(std::move(styledCue));
        }
    }
    firstStyled[std::size_t(sourceCount)] = qsizetype(styled.cues.size());
    for (const SubtitleBlock& block : model.blocks) {
        SubtitleBlock moved = block;
        moved.beforeCue =
            firstStyled[std::size_t(std::clamp<qsizetype>(block.beforeCue, 0, sourceCount))];
        styled.blocks.push_back(std::move(moved));
    }

    if (report) {
        *report = ReadableStyleReport{};
        report->cueCount = qsizetype(styled.cues.size());
        report->maxCharactersPerSecond = int(limits.charactersPerSecond);
        for (qsizetype index = 0; index < qsizetype(styled.cues.size()); ++index) {
            const SubtitleCue& cue = styled.cues[std::size_t(index)];
            const qint64 shown = cue.endMs - cue.startMs;
            if (qint64(characters[std::size_t(index)]) * 1000 > limits.charactersPerSecond * shown)
                report->fastCues.push_back(
                    FastCue{index, cue.startMs, cue.endMs, characters[std::size_t(index)]});
        }
        for (const Run& run : runs) {
            RepetitionLoop loop;
            loop.index = firstStyled[std::size_t(run.first)];
            loop.startMs = styled.cues[std::size_t(loop.index)].startMs;
            loop.endMs = model.cues[std::size_t(run.last)].endMs;
            loop.repeats = run.repeats;
            loop.text = texts[std::size_t(run.first)];
            report->loops.push_back(std::move(loop));
        }
    }
    return styled;
}

QString ReadableStyleSummary(const ReadableStyleReport& report)
{
    QString summary = QString::number(report.cueCount) +
                      (report.cueCount == 1 ? QStringLiteral(" cue") : QStringLiteral(" cues"));
    if (report.fastCues.empty() && report.loops.empty())
        return summary + QStringLiteral(", all readable");
    QStringList parts;
    if (!report.fastCues.empty())
        parts << QStringLiteral("%1 faster than %2 characters a second")
                     .arg(report.fastCues.size())
                     .arg(report.maxCharactersPerSecond);
    if (!report.loops.empty()) {
        // The first few times; a text of hundreds would not be one line.
        constexpr std::size_t kTimesShown = 5;
        QStringList at;
        for (std::size_t loop = 0; loop < std::min(report.loops.size(), kTimesShown); ++loop)
            at << clockText(report.loops[loop].startMs);
        QString loops =
            QStringLiteral("%1 repetition %2 at %3")
                .arg(report.loops.size())
                .arg(report.loops.size() == 1 ? QStringLiteral("loop") : QStringLiteral("loops"),
                     at.join(QStringLiteral(", ")));
        if (report.loops.size() > kTimesShown)
            loops += QStringLiteral(" and %1 more").arg(report.loops.size() - kTimesShown);
        parts << loops;
    }
    return summary + QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

std::optional<qsizetype> NextReportedCue(const ReadableStyleReport& report, qsizetype after)
{
    std::optional<qsizetype> next;
    const auto consider = [&](qsizetype index) {
        if (index > after && (!next || index < *next))
            next = index;
    };
    const auto fast =
        std::upper_bound(report.fastCues.begin(), report.fastCues.end(), after,
                         [](qsizetype value, const FastCue& cue) { return value < cue.index; });
    if (fast != report.fastCues.end())
        consider(fast->index);
    const auto loop = std::upper_bound(
        report.loops.begin(), report.loops.end(), after,
        [](qsizetype value, const RepetitionLoop& loop) { return value < loop.index; });
    if (loop != report.loops.end())
        consider(loop->index);
    return next;
}

QString StyleSubtitleText(const QString& text, SubtitleFormat format,
                          const ReadableStyleOptions& options, ReadableStyleReport* report)
{
    if (report)
        *report = ReadableStyleReport{};
    SubtitleReading reading = ReadSubtitles(text, format, /*stripModelSpace*/ true);
    if (!reading.document)
        return text;
    return WriteSubtitles(ApplyReadableStyle(*reading.document, options, report), format);
}
