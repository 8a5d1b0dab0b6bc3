/*
 * Implements the DANISH collation as a two-level comparison. Each code point maps to a Weight: the
 * primary part is its alphabet place and the secondary part is its accent variant. Texts are
 * compared primary by primary, and the first secondary difference decides only when all primaries
 * and the lengths agree. compareUtf8, which SQLite reaches through collateCallback, runs an ASCII
 * fast path and switches to the general walk at the first non-ASCII byte, while compare walks
 * UTF-16. registerWith installs the collation and replaces SQLite's upper() and lower() on the
 * connection.
 */
#include "platform/db/DanishCollation.h"

#include <QByteArray>

#include <algorithm>
#include <sqlite3.h>

namespace vak {

namespace {

// A letter's place: primary = alphabet position (letters after everything else in ASCII order),
// secondary = accent variant (0 for the plain letter).
struct Weight {
    quint32 primary;
    quint32 secondary;
};

// Letters weigh from 0x1000 upwards, above every ASCII non-letter, so digits and punctuation sort
// first. Other characters weigh 0x10000 plus their folded code and sort after every letter.
constexpr quint32 LetterBase = 0x1000;
constexpr quint32 OtherBase = 0x10000;

constexpr quint32 letter(char lowerAscii) {
    return LetterBase + quint32(lowerAscii - 'a');
}
// The three Danish letters follow z, since a to z take 0x1000 to 0x1019, in the order æ, ø, å.
constexpr quint32 AE = LetterBase + 26;
constexpr quint32 OE = LetterBase + 27;
constexpr quint32 AA = LetterBase + 28;

Weight weightOf(char32_t cp) {
    if (cp < 0x80) {
        if (cp >= 'A' && cp <= 'Z')
            return {letter(char(cp - 'A' + 'a')), 0};
        if (cp >= 'a' && cp <= 'z')
            return {letter(char(cp)), 0};
        // ASCII non-letters weigh their own code, so they keep ASCII order among themselves.
        return {quint32(cp), 0};
    }
    // Latin-1 letters: fold case, then map to the Danish alphabet.
    char32_t lower = cp;
    // Latin-1 capitals in this range are folded by adding 0x20, so both cases reach the same label
    // below: Æ (U+00C6) becomes æ (U+00E6).
    if ((cp >= 0xC0 && cp <= 0xDE) && cp != 0xD7)
        lower = cp + 0x20;
    // ä and ö share the primary weight of æ and ø and differ only in the secondary weight, so they
    // sort as those letters and only break ties.
    switch (lower) {
    case 0xE6:
        return {AE, 0}; // æ
    case 0xE4:
        return {AE, 1}; // ä
    case 0xF8:
        return {OE, 0}; // ø
    case 0xF6:
        return {OE, 1}; // ö
    default:
        break;
    }
    // Accented letters keep their base letter's primary weight with a distinct secondary weight. å
    // is the exception and gets a primary of its own after ø.
    switch (lower) {
    case 0xE5:
        return {AA, 0}; // å
    case 0xE0:
        return {letter('a'), 1};
    case 0xE1:
        return {letter('a'), 2};
    case 0xE2:
        return {letter('a'), 3};
    case 0xE3:
        return {letter('a'), 4};
    case 0xE7:
        return {letter('c'), 1};
    case 0xE8:
        return {letter('e'), 1};
    case 0xE9:
        return {letter('e'), 2};
    case 0xEA:
        return {letter('e'), 3};
    case 0xEB:
        return {letter('e'), 4};
    case 0xEC:
        return {letter('i'), 1};
    case 0xED:
        return {letter('i'), 2};
    case 0xEE:
        return {letter('i'), 3};
    case 0xEF:
        return {letter('i'), 4};
    case 0xF0:
        return {letter('d'), 1};
    case 0xF1:
        return {letter('n'), 1};
    case 0xF2:
        return {letter('o'), 1};
    case 0xF3:
        return {letter('o'), 2};
    case 0xF4:
        return {letter('o'), 3};
    case 0xF5:
        return {letter('o'), 4};
    case 0xF9:
        return {letter('u'), 1};
    case 0xFA:
        return {letter('u'), 2};
    case 0xFB:
        return {letter('u'), 3};
    case 0xFC:
        return {letter('y'), 1}; // ü sorts as y
    case 0xFD:
        return {letter('y'), 2};
    case 0xFF:
        return {letter('y'), 3};
    case 0xDF:
        return {letter('s'), 1}; // ß
    case 0xFE:
        return {letter('t'), 1}; // þ
    default:
        break;
    }
    // Other characters in the basic plane are case-folded by Qt, so their upper and lower forms
    // compare equal; code points above U+FFFF are compared unfolded.
    if (cp <= 0xFFFF) {
        const char32_t folded = QChar(char16_t(cp)).toCaseFolded().unicode();
        return {OtherBase + quint32(folded), 0};
    }
    return {OtherBase + quint32(cp), 0};
}

// Reads one code point from UTF-8 at `i`, advancing it.
char32_t nextCodePoint(const unsigned char* s, int n, int& i) {
    const unsigned char c = s[i++];
    if (c < 0x80)
        return c;
    int extra = 0;
    char32_t cp = 0;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        // A byte that cannot start a sequence, such as a stray continuation byte, counts as
        // U+FFFD, and only that byte is consumed.
        return 0xFFFD;
    }
    // A sequence cut short by the end or by a byte that does not continue it yields the bits read
    // so far, and that byte is left for the next call.
    while (extra-- > 0 && i < n && (s[i] & 0xC0) == 0x80)
        cp = (cp << 6) | (s[i++] & 0x3F);
    return cp;
}

int collateCallback(void*, int aLength, const void* a, int bLength, const void* b) {
    // SQLite passes byte lengths and text that need not be terminated; compareUtf8 reads exactly
    // those ranges.
    return DanishCollation::compareUtf8(static_cast<const char*>(a), aLength, static_cast<const char*>(b), bLength);
}

bool isAscii(const unsigned char* s, int n) {
    for (int i = 0; i < n; ++i)
        if (s[i] >= 0x80)
            return false;
    return true;
}

void caseFunction(sqlite3_context* context, int argc, sqlite3_value** argv, bool upper) {
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = sqlite3_value_text(argv[0]);
    const int n = sqlite3_value_bytes(argv[0]);
    // Pure ASCII text is cased byte by byte, which gives the same result without converting to
    // QString.
    if (isAscii(text, n)) {
        // Made in SQLite's own memory and handed over: one allocation, no copy of a copy.
        auto* out = static_cast<char*>(sqlite3_malloc64(sqlite3_uint64(n) + 1));
        // A failed allocation is reported to SQLite as out-of-memory.
        if (!out) {
            sqlite3_result_error_nomem(context);
            return;
        }
        for (int i = 0; i < n; ++i) {
            char c = char(text[i]);
            if (upper && c >= 'a' && c <= 'z')
                c = char(c - 32);
            else if (!upper && c >= 'A' && c <= 'Z')
                c = char(c + 32);
            out[i] = c;
        }
        // The terminator lies outside the reported length n. SQLite takes ownership of the buffer
        // and frees it with sqlite3_free.
        out[n] = '\0';
        sqlite3_result_text(context, out, n, sqlite3_free);
        return;
    }
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(text), n);
    const QByteArray out = (upper ? DanishCollation::toUpper(s) : DanishCollation::toLower(s)).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since the QByteArray is destroyed when this
    // function returns.
    sqlite3_result_text(context, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

void upperFunction(sqlite3_context* c, int argc, sqlite3_value** argv) {
    caseFunction(c, argc, argv, true);
}
void lowerFunction(sqlite3_context* c, int argc, sqlite3_value** argv) {
    caseFunction(c, argc, argv, false);
}

} // namespace

namespace {

// Code points of UTF-8 text.
class Utf8Reader {
public:
    Utf8Reader(const char* s, int n) : m_s(reinterpret_cast<const unsigned char*>(s)), m_n(n) {}
    bool atEnd() const { return m_i >= m_n; }
    char32_t next() { return nextCodePoint(m_s, m_n, m_i); }

private:
    const unsigned char* m_s;
    int m_n;
    int m_i = 0;
};

// Code points of UTF-16 text; a lone surrogate stands for itself.
class Utf16Reader {
public:
    explicit Utf16Reader(QStringView s) : m_s(s.utf16()), m_n(s.size()) {}
    bool atEnd() const { return m_i >= m_n; }
    char32_t next() {
        const char16_t c = m_s[m_i++];
        // A high surrogate followed by a low one forms one code point. An unpaired surrogate is
        // returned as its own value and sorts among the other basic-plane characters.
        if (QChar::isHighSurrogate(c) && m_i < m_n && QChar::isLowSurrogate(m_s[m_i]))
            return QChar::surrogateToUcs4(c, m_s[m_i++]);
        return c;
    }

private:
    const char16_t* m_s;
    qsizetype m_n;
    qsizetype m_i = 0;
};

template <typename Reader> int collate(Reader a, Reader b) {
    int secondary = 0; // first accent difference, used when the letters are equal
    while (!a.atEnd() && !b.atEnd()) {
        const Weight wa = weightOf(a.next());
        const Weight wb = weightOf(b.next());
        if (wa.primary != wb.primary)
            return wa.primary < wb.primary ? -1 : 1;
        if (secondary == 0 && wa.secondary != wb.secondary)
            secondary = wa.secondary < wb.secondary ? -1 : 1;
    }
    // When one text's primaries are a prefix of the other's, the longer text sorts after, whatever
    // the accents. So "e" < "éa" (the secondary weights would say the same), but also "é" > "e"
    // (here only the secondary weights decide).
    if (!a.atEnd())
        return 1;
    if (!b.atEnd())
        return -1;
    return secondary;
}

} // namespace

// An ASCII character's weight: letters fold to one case; nothing in ASCII has an accent.
inline quint32 asciiWeight(unsigned char c) {
    // Gives ASCII the same primary weights as weightOf, so the fast path and the general path
    // agree.
    if (c >= 'A' && c <= 'Z')
        return LetterBase + quint32(c - 'A');
    if (c >= 'a' && c <= 'z')
        return LetterBase + quint32(c - 'a');
    return c;
}

int DanishCollation::compareUtf8(const char* a, int aLength, const char* b, int bLength) {
    // Sorting and grouping compare mostly ASCII keys: they are compared byte by byte here, and the
    // general path takes over at the first non-ASCII byte (a code point boundary in both texts).
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    const int common = std::min(aLength, bLength);
    int i = 0;
    for (; i < common; ++i) {
        const unsigned char c = x[i], d = y[i];
        // Every earlier byte was ASCII, so a high byte at this index leaves both texts at a code
        // point boundary. The ASCII prefix had no secondary weights, so handing the rest to
        // collate loses nothing.
        if ((c | d) & 0x80)
            return collate(Utf8Reader(a + i, aLength - i), Utf8Reader(b + i, bLength - i));
        // Equal bytes skip the weight lookup; different bytes such as 'a' and 'A' can still weigh
        // the same.
        if (c != d) {
            const quint32 wc = asciiWeight(c), wd = asciiWeight(d);
            if (wc != wd)
                return wc < wd ? -1 : 1;
        }
    }
    // Reached only when the shorter text is all ASCII and equal by weight to the start of the
    // longer one. As in collate, the text that ends first sorts first.
    return aLength == bLength ? 0 : aLength < bLength ? -1 : 1;
}

int DanishCollation::compare(QStringView a, QStringView b) {
    return collate(Utf16Reader(a), Utf16Reader(b));
}

QString DanishCollation::toUpper(const QString& text) {
    return text.toUpper();
}

QString DanishCollation::toLower(const QString& text) {
    return text.toLower();
}

void DanishCollation::registerWith(sqlite3* db) {
    // The collation is registered for UTF-8, so SQLite hands collateCallback UTF-8 text. The
    // deterministic and innocuous flags let the replaced upper() and lower() appear in indexes and
    // schema expressions.
    sqlite3_create_collation_v2(db, CollationName, SQLITE_UTF8, nullptr, collateCallback, nullptr);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "upper", 1, flags, nullptr, upperFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "lower", 1, flags, nullptr, lowerFunction, nullptr, nullptr, nullptr);
}

} // namespace vak
