// C_String.
#include "opl_string.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>

#include "ucs2_format.h"
#include "text.h"

namespace {

// 8-bit texts are widened unsigned: byte 0xE9 is U+00E9, the unit ToAscii
// turns back into 0xE9.
ucs2_char Widen(char c) { return static_cast<ucs2_char>(static_cast<unsigned char>(c)); }

std::u16string Widened(const char* text) {
    std::u16string s;
    for (; text && *text; ++text) s.push_back(static_cast<char16_t>(Widen(*text)));
    return s;
}
const ucs2_char* Units(const std::u16string& s) { return reinterpret_cast<const ucs2_char*>(s.c_str()); }

constexpr int kFormatUnits = 256;

}  // namespace

C_String::C_String(const C_String& other) { *this = other; }
C_String::C_String(const ucs2_char* text, int max_length) { Assign(text, max_length); }
C_String::C_String(const char* text) { Assign(text); }
C_String::C_String(ucs2_char unit, int count) { Assign(unit, count); }
C_String::~C_String() { delete[] m_Buffer; }

// A held id is looked up at the moment of the call, so the same string can give another text after
// a language change. That result lies in the shared text buffer, so copy it before a further
// lookup can overwrite it.
const ucs2_char* C_String::Text() const {
    if (m_Buffer) return m_Buffer;
    if (m_TextId) return text_get(m_TextId, text_current_language);
    return nullptr;
}

// Leaves the string unset, with Text() giving NULL. An empty text differs from this: it owns a
// buffer that holds just the terminator.
void C_String::Clear() {
    delete[] m_Buffer;
    m_Buffer = nullptr;
    m_TextId = nullptr;
    m_Length = 0;
    m_Capacity = 0;
}

// Drops a held id without reading it, so a caller that still needs the text runs Resolve first.
// Capacity counts the terminator: length 5 needs 6 units. Writing the terminator and m_Length is
// left to the caller.
void C_String::Reserve(std::int32_t length, std::int32_t keep) {
    m_TextId = nullptr;
    if (m_Buffer && m_Capacity >= length + 1) return;
    auto* buffer = new ucs2_char[static_cast<std::size_t>(length) + 1];
    if (m_Buffer && keep > 0) std::memcpy(buffer, m_Buffer, static_cast<std::size_t>(keep) * sizeof(ucs2_char));
    delete[] m_Buffer;
    m_Buffer = buffer;
    m_Capacity = length + 1;
}

// Turns a held id into owned characters, after which a language change no longer alters the text.
// The text is read before m_TextId is cleared because Text() goes through the id.
void C_String::Resolve() {
    if (!m_TextId) return;
    const std::u16string text(reinterpret_cast<const char16_t*>(Text()));
    m_TextId = nullptr;
    Assign(Units(text));
}

void C_String::Assign(const ucs2_char* text, int max_length) {
    if (!text) {
        Clear();
        return;
    }
    if (text == m_Buffer) return;
    if (text_is_id(text)) {
        delete[] m_Buffer;
        m_Buffer = nullptr;
        m_Capacity = 0;
        // The id pointer itself is stored, not its text, and max_length plays no part. m_Length is
        // measured on the text of the language current now.
        m_TextId = text;
        m_Length = static_cast<std::int32_t>(ucs2_strlen(text_get(text, text_current_language)));
        return;
    }
    // The whole text is measured before the cut, so it has to be terminated even when max_length
    // is given. "abcdef" with max_length 3 gives length 3; a negative max_length means no limit.
    std::int32_t length = static_cast<std::int32_t>(ucs2_strlen(text));
    if (max_length >= 0 && length > max_length) length = max_length;
    // The source may lie in the buffer's own characters (a part of it).
    const std::u16string copy(reinterpret_cast<const char16_t*>(text), static_cast<std::size_t>(length));
    Reserve(length, 0);
    std::memcpy(m_Buffer, copy.data(), copy.size() * sizeof(ucs2_char));
    m_Buffer[length] = 0;
    m_Length = length;
}

void C_String::Assign(const char* text) {
    // NULL is caught here because Widened would turn it into "", leaving an empty but set string
    // instead of an unset one.
    if (!text) {
        Clear();
        return;
    }
    Assign(Units(Widened(text)));
}

void C_String::Assign(ucs2_char unit, int count) {
    if (count < 0) count = 0;
    Reserve(count, 0);
    for (int i = 0; i < count; ++i) m_Buffer[i] = unit;
    m_Buffer[count] = 0;
    m_Length = count;
}

C_String& C_String::operator=(const C_String& other) {
    if (&other == this) return *this;
    // An id is passed on as an id, so the copy follows later language changes too. Owned text is
    // copied up to its first zero unit.
    if (other.m_TextId) {
        Assign(other.m_TextId);
    } else if (other.m_Buffer) {
        Assign(other.m_Buffer);
    } else {
        Clear();
    }
    return *this;
}

// Resolve runs first because Reserve would drop a held id and its text with it. The units are
// copied before Reserve, which may free the buffer they lie in, as when a string is appended to
// itself. "ab" plus "cd" asks for length 4, copies to offset 2 and puts the terminator at index 4.
void C_String::AppendUnits(const ucs2_char* units, std::int32_t count) {
    Resolve();
    const std::u16string copy(reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(count));
    const std::int32_t length = m_Length + count;
    Reserve(length, m_Length);
    std::memcpy(m_Buffer + m_Length, copy.data(), copy.size() * sizeof(ucs2_char));
    m_Buffer[length] = 0;
    m_Length = length;
}

void C_String::Append(const ucs2_char* text, int max_length) {
    if (!text) return;
    if (text_is_id(text)) text = text_get(text, text_current_language);
    std::int32_t count = static_cast<std::int32_t>(ucs2_strlen(text));
    if (max_length >= 0 && count > max_length) count = max_length;
    AppendUnits(text, count);
}
void C_String::Append(const C_String& other) {
    if (const ucs2_char* t = other.Text()) {
        // The copy matters when both strings hold ids: Resolve in AppendUnits looks up this
        // string's text in the same shared buffer.
        const std::u16string copy(reinterpret_cast<const char16_t*>(t));
        AppendUnits(Units(copy), static_cast<std::int32_t>(copy.size()));
    } else {
        // Even with nothing to add, a held id becomes owned text, as it does when other is set.
        Resolve();
    }
}
void C_String::Append(ucs2_char unit) { AppendUnits(&unit, 1); }
void C_String::Append(const char* text) {
    const std::u16string w = Widened(text);
    AppendUnits(Units(w), static_cast<std::int32_t>(w.size()));
}
void C_String::AppendChar(char c) { Append(Widen(c)); }

void C_String::SetAt(int index, ucs2_char unit) {
    Resolve();
    if (index >= 0 && index < m_Length && m_Buffer) m_Buffer[index] = unit;
}

// An unset string and a NULL argument both compare as the empty text, so the two are equal.
std::int32_t C_String::Compare(const ucs2_char* text) const {
    if (text && text_is_id(text) && m_TextId == text) return 0;
    const ucs2_char* mine = Text();
    // Both texts are read from the shared text buffer: one is copied first.
    const std::u16string a(mine ? reinterpret_cast<const char16_t*>(mine) : u"");
    const ucs2_char* theirs = text ? text_get(text, text_current_language) : nullptr;
    return ucs2_strcmp(Units(a), theirs ? theirs : reinterpret_cast<const ucs2_char*>(u""));
}

bool C_String::operator==(const C_String& other) const {
    if (m_TextId && m_TextId == other.m_TextId) return true;
    const ucs2_char* t = other.Text();
    const std::u16string copy(t ? reinterpret_cast<const char16_t*>(t) : u"");
    return Compare(Units(copy)) == 0;
}

bool C_String::operator==(ucs2_char unit) const {
    const ucs2_char* t = Text();
    return m_Length == 1 && t && t[0] == unit;
}

bool C_String::operator==(const char* text) const {
    const ucs2_char* t = Text();
    const bool mine_empty = !t || !*t;
    const bool theirs_empty = !text || !*text;
    if (mine_empty || theirs_empty) return mine_empty && theirs_empty;
    for (;; ++t, ++text) {
        // The terminators take part in the comparison, so a shorter text fails here: "ab" against
        // "abc" ends with 0 against 'c'.
        if (*t != Widen(*text)) return false;
        if (*t == 0) return true;
    }
}

C_String C_String::Left(int n) const {
    const ucs2_char* t = Text();
    if (!t) return C_String();
    if (n < 0 || n > m_Length) n = m_Length;
    return C_String(t, n);
}

// Both limits are clamped: "hello" with start 3 and n 10 leaves a rest of 2 and gives "lo". A
// start past the end gives an empty but set string.
C_String C_String::Mid(int start, int n) const {
    const ucs2_char* t = Text();
    if (!t) return C_String();
    if (start < 0) start = 0;
    if (start > m_Length) start = m_Length;
    const int rest = m_Length - start;
    if (n < 0 || n > rest) n = rest;
    return C_String(t + start, n);
}

// A negative n gives an empty text here, while Left takes it as the whole text. For "hello" and n
// 2 the part starts at index 3, giving "lo".
C_String C_String::Right(int n) const {
    const ucs2_char* t = Text();
    if (!t || n < 0) return C_String(reinterpret_cast<const ucs2_char*>(u""));
    if (n > m_Length) n = m_Length;
    return C_String(t + (m_Length - n), n);
}

// The result counts from start, not from the beginning of the text: 'c' in "abcabc" searched from
// 3 is hit at index 5 and returned as 2. An empty pattern gives -1.
int C_String::FindUnits(const ucs2_char* units, std::int32_t count, int start) const {
    const ucs2_char* t = Text();
    if (!t || start < 0 || start >= m_Length || count <= 0) return -1;
    for (int i = start; i + count <= m_Length; ++i) {
        if (std::memcmp(t + i, units, static_cast<std::size_t>(count) * sizeof(ucs2_char)) == 0) return i - start;
    }
    return -1;
}
int C_String::Find(const ucs2_char* text, int start) const {
    if (!text) return -1;
    return FindUnits(text, static_cast<std::int32_t>(ucs2_strlen(text)), start);
}
int C_String::Find(const char* text, int start) const {
    const std::u16string w = Widened(text);
    return FindUnits(Units(w), static_cast<std::int32_t>(w.size()), start);
}
int C_String::Find(ucs2_char unit, int start) const { return FindUnits(&unit, 1, start); }
int C_String::FindChar(char c, int start) const { return Find(Widen(c), start); }

bool C_String::Contains(ucs2_char unit) const {
    const ucs2_char* t = Text();
    return t && unit != 0 && ucs2_strchr(t, unit) != nullptr;
}

// The terminator follows up to maximum characters, so buffer needs room for maximum + 1. An unset
// string gives "".
void C_String::ToAscii(char* buffer, int maximum) const {
    if (!buffer || maximum < 0) return;
    const ucs2_char* t = Text();
    int i = 0;
    for (; t && i < maximum && t[i]; ++i) {
        const ucs2_char u = t[i];
        buffer[i] = static_cast<char>(u < 32 || u >= 256 ? ' ' : u);
    }
    buffer[i] = 0;
}

std::int32_t C_String::ToInt() const { return IsSet() ? ucs2_atoi(Text()) : 0; }
double C_String::ToDouble() const { return IsSet() ? ucs2_atof(Text()) : 0.0; }

// Assigning an 8-bit text gives the string a buffer of its own, so the digits can be replaced in
// place, one unit for one. With a NULL text there is no buffer and the loop ends at once.
void C_String::SetScriptDigits(const char* text, int length) {
    Assign(text);
    for (int i = 0; m_Buffer && i < length && i < m_Length; ++i) {
        if (m_Buffer[i] >= '0' && m_Buffer[i] <= '9')
            m_Buffer[i] = text_digit_char(static_cast<std::uint8_t>(m_Buffer[i] - '0'), text_current_language);
    }
}

void C_String::SetNumber(std::int32_t value) {
    const std::string s = std::to_string(value);
    SetScriptDigits(s.c_str(), static_cast<int>(s.size()));
}

// Integer and decimal digits are built in one string without a separator, rounded there, and split
// at integer_length at the end. A carry can thus run from the decimals into the integer part with
// no special step.
int C_String::SetFixed(double value, int decimals, bool trim, char separator) {
    if (!std::isfinite(value)) {
        SetScriptDigits(std::signbit(value) ? "-inf" : "inf", 4);
        return -1;
    }
    if (decimals < 0) decimals = 0;
    const bool negative = value < 0;
    long double m = std::fabs(static_cast<long double>(value));
    // Scale large values into 64 bits; the dropped digits come back as zeros.
    int dropped = 0;
    while (m >= 1e18L) {
        m /= 10;
        ++dropped;
    }
    const long double whole = std::floor(m);
    std::string digits = std::to_string(static_cast<unsigned long long>(whole));
    digits.append(static_cast<std::size_t>(dropped), '0');
    const std::size_t integer_digits = digits.size();
    long double fraction = m - whole;
    int next = 0;
    // One digit more than asked for is drawn; it lands in next and decides the rounding. 3.125
    // with 2 decimals gives "312" and next 5, so the text becomes 3.13.
    for (int i = 0; i <= decimals; ++i) {
        fraction *= 10;
        const int d = static_cast<int>(std::floor(fraction));
        fraction -= d;
        if (i < decimals) digits.push_back(static_cast<char>('0' + d));
        else next = d;
    }
    // Half up, the carry running to the left.
    std::size_t integer_length = integer_digits;
    if (next >= 5) {
        int i = static_cast<int>(digits.size()) - 1;
        for (; i >= 0; --i) {
            if (digits[static_cast<std::size_t>(i)] == '9') {
                digits[static_cast<std::size_t>(i)] = '0';
            } else {
                ++digits[static_cast<std::size_t>(i)];
                break;
            }
        }
        // Reached when all digits were nines. 9.96875 with 1 decimal has digits "99" and next 6;
        // they become "00", then "100", and integer_length grows to 2, giving "10.0".
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            ++integer_length;
        }
    }
    std::string out = negative ? "-" : "";
    out += digits.substr(0, integer_length);
    if (decimals > 0) {
        out.push_back(separator);
        out += digits.substr(integer_length);
        // The separator stops the loop, so zeros of the integer part stay: "10.0" becomes "10."
        // and then "10".
        if (trim) {
            while (out.back() == '0') out.pop_back();
            if (out.back() == separator) out.pop_back();
        }
    }
    SetScriptDigits(out.c_str(), static_cast<int>(out.size()));
    return m_Length;
}

// The result is built in a stack buffer before Assign replaces the text, so an argument may point
// into this string's own buffer.
int C_String::FormatList(const std::u16string& format, va_list args) {
    ucs2_char buffer[kFormatUnits];
    const int n = ucs2_vformat(buffer, kFormatUnits, Units(format), args);
    Assign(buffer);
    return n;
}

int C_String::Format(const ucs2_char* format, ...) {
    // A text id is resolved; the format is copied out of the shared buffer.
    const ucs2_char* f = format ? text_get(format, text_current_language) : nullptr;
    va_list args;
    va_start(args, format);
    const int n = FormatList(std::u16string(f ? reinterpret_cast<const char16_t*>(f) : u""), args);
    va_end(args);
    return n;
}

int C_String::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = FormatList(Widened(format), args);
    va_end(args);
    return n;
}

// ---- Concatenation ----

namespace {
// Works on a copy, so neither operand changes. If a holds an id, r takes it over and Append
// resolves it, so the sum is owned text in the language current now.
C_String Joined(const C_String& a, const C_String& b) {
    C_String r(a);
    r.Append(b);
    return r;
}
}  // namespace

C_String operator+(const C_String& a, const C_String& b) { return Joined(a, b); }
C_String operator+(const C_String& a, const ucs2_char* b) { return Joined(a, C_String(b)); }
C_String operator+(const ucs2_char* a, const C_String& b) { return Joined(C_String(a), b); }
C_String operator+(const C_String& a, const char* b) { return Joined(a, C_String(b)); }
C_String operator+(const char* a, const C_String& b) { return Joined(C_String(a), b); }
C_String operator+(const C_String& a, ucs2_char b) { return Joined(a, C_String(b, 1)); }
C_String operator+(ucs2_char a, const C_String& b) { return Joined(C_String(a, 1), b); }
C_String operator+(const C_String& a, char b) { return Joined(a, C_String(Widen(b), 1)); }
C_String operator+(char a, const C_String& b) { return Joined(C_String(Widen(a), 1), b); }
