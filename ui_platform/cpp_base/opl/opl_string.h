// C_String: the text value of the class layer. A UCS-2 string that either
// owns its characters or holds a language text id, which stays unresolved as
// long as possible so that the text of the language current when it is shown
// is used.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>

#include "ucs2.h"

class C_String {
public:
    C_String() = default;
    C_String(const C_String& other);
    explicit C_String(const ucs2_char* text, int max_length = -1);
    explicit C_String(const char* text);
    C_String(ucs2_char unit, int count);
    ~C_String();

    // The owned text, else the current language's text of the held id, else NULL.
    const ucs2_char* Text() const;
    // The owned buffer, else the held id pointer itself.
    const ucs2_char* Raw() const { return m_Buffer ? m_Buffer : m_TextId; }
    void Resolve();
    bool IsSet() const { return m_Buffer != nullptr || m_TextId != nullptr; }
    bool IsTextId() const { return m_TextId != nullptr; }
    std::int32_t Length() const { return m_Length; }

    // ---- Assignment ----
    // NULL empties the string; a text id is kept as the id; the string's own
    // buffer as source changes nothing; else the text, cut to max_length.
    void Assign(const ucs2_char* text, int max_length = -1);
    void Assign(const char* text);
    void Assign(ucs2_char unit) { Assign(unit, 1); }
    void AssignChar(char c) { Assign(static_cast<ucs2_char>(static_cast<unsigned char>(c)), 1); }
    void Assign(ucs2_char unit, int count);
    C_String& operator=(const C_String& other);
    C_String& operator=(const ucs2_char* text) { Assign(text); return *this; }
    C_String& operator=(const char* text) { Assign(text); return *this; }
    C_String& operator=(ucs2_char unit) { Assign(unit, 1); return *this; }

    // ---- Appending (a held id is resolved first) ----
    void Append(const ucs2_char* text, int max_length = -1);
    void Append(const C_String& other);
    void Append(ucs2_char unit);
    void Append(const char* text);
    void AppendChar(char c);
    C_String& operator+=(const C_String& other) { Append(other); return *this; }
    C_String& operator+=(const ucs2_char* text) { Append(text); return *this; }
    C_String& operator+=(const char* text) { Append(text); return *this; }
    C_String& operator+=(ucs2_char unit) { Append(unit); return *this; }

    // Replaces the unit at index when index < Length (the id is resolved).
    void SetAt(int index, ucs2_char unit);

    // ---- Comparison ----
    // 0 when equal: two equal text ids without resolving, else ucs2_strcmp
    // of the two current texts.
    std::int32_t Compare(const ucs2_char* text) const;
    bool operator==(const C_String& other) const;
    bool operator==(const ucs2_char* text) const { return Compare(text) == 0; }
    bool operator==(ucs2_char unit) const;
    bool operator==(const char* text) const;

    // ---- Parts and search ----
    C_String Left(int n) const;
    C_String Mid(int start, int n = -1) const;
    C_String Right(int n) const;
    int Find(const ucs2_char* text, int start = 0) const;
    int Find(const char* text, int start = 0) const;
    int Find(ucs2_char unit, int start = 0) const;
    int FindChar(char c, int start = 0) const;
    bool Contains(ucs2_char unit) const;

    // ---- Conversions ----
    // At most `maximum` units into buffer (terminated after them): units
    // below 32 or from 256 up become spaces.
    void ToAscii(char* buffer, int maximum) const;
    std::int32_t ToInt() const;
    double ToDouble() const;
    // The text with each ASCII digit among its first `length` units written
    // in the current language's digits.
    void SetScriptDigits(const char* text, int length);
    void SetNumber(std::int32_t value);
    // Fixed-point text with `decimals` decimals, rounded half up; with trim,
    // trailing zeros and then a trailing separator go. Returns the length,
    // -1 for "inf" and "-inf".
    int SetFixed(double value, int decimals, bool trim = false, char separator = '.');
    // printf-style formatting (ucs2_format.h; %s is a UCS-2 text or a text
    // id) into at most 255 units; returns the length of the whole result.
    int Format(const ucs2_char* format, ...);
    int Format(const char* format, ...);

private:
    int FormatList(const std::u16string& format, va_list args);
    void Clear();
    // Room for `length` units and the terminator; keeps the first `keep` units.
    void Reserve(std::int32_t length, std::int32_t keep);
    void AppendUnits(const ucs2_char* units, std::int32_t count);
    int FindUnits(const ucs2_char* units, std::int32_t count, int start) const;

    ucs2_char* m_Buffer = nullptr;
    const ucs2_char* m_TextId = nullptr;
    std::int32_t m_Length = 0;
    std::int32_t m_Capacity = 0;
};

C_String operator+(const C_String& a, const C_String& b);
C_String operator+(const C_String& a, const ucs2_char* b);
C_String operator+(const ucs2_char* a, const C_String& b);
C_String operator+(const C_String& a, const char* b);
C_String operator+(const char* a, const C_String& b);
C_String operator+(const C_String& a, ucs2_char b);
C_String operator+(ucs2_char a, const C_String& b);
C_String operator+(const C_String& a, char b);
C_String operator+(char a, const C_String& b);

// A list entry's text value: a string or a text id with its length.
class C_ListItem : public C_String {
public:
    using C_String::C_String;
    // Whether the item holds a string or a text id.
    bool GetData() const { return IsSet(); }
    // The length word.
    std::int32_t GetIndex() const { return Length(); }
    // The text (an id is looked up in the current language); NULL when empty.
    const ucs2_char* GetString() const { return Text(); }
};
