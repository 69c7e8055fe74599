/*
 * Reads and writes HTTP header fields kept as a list of line buffers, "Name: value" without the
 * line end. Readers find a line by name, take the bytes after its first ":" in place and usually
 * cut them into items with a tokenizer that respects quoted strings; the char* results are copies
 * that the caller frees. Writers grow a line that owns its bytes, or append a new one. Where a
 * function returns a status, 1 is success, 3 is short memory, 5 is a bad argument and 0 means
 * nothing usable was found.
 */
#include "http_header_fields.h"

#include <cstring>
#include <initializer_list>

#include "http_header_parser.h"
#include "http_str.h"

namespace {

constexpr const char* kUserAgent = "VeltoR740/2.0 Profile/MIDP-1.0 Configuration/CLDC-1.0";

// The position in this table is the directive's code: the reader returns the index and the writer
// uses the code as an index. The order must therefore match the HTTP_CACHE_ constants, and a new
// entry also changes the bounds 13 and 12 used below.
constexpr const char* kDirectives[13] = {"no-cache",        "no-store", "max-age", "max-stale",       "min-fresh",
                                         "no-transform",    "only-if-cached",      "cache-extension", "public",
                                         "private",         "must-revalidate",     "proxy-revalidate", "s-maxage"};

// Null counts as length 0, which lets the line builders take optional pieces without a separate
// test.
std::uint32_t Len(const char* s) { return s ? static_cast<std::uint32_t>(std::strlen(s)) : 0; }

// The bytes after the first ":" of a line, as a record on the caller's side
// (not owned); false when the line is empty or has no ":".
bool ValueOf(const HTTP_Buffer* line, HTTP_Buffer* value) {
    if (!line || !line->data || line->length == 0) return false;
    const std::int32_t colon = HTTP_Str_FindChar(line->data, line->length, ':');
    if (colon < 0) return false;
    // For "Age: 10" the colon is at 3, so the value starts at 4 and is " 10", blank included. A
    // line ending in ":" gives a value of length 0 and still counts as having one.
    const auto at = static_cast<std::uint32_t>(colon) + 1;
    *value = HTTP_Buffer{line->data + at, line->length - at, 0};
    return true;
}

// The value of the first line of that name.
bool FieldValue(HTTP_Headers* list, const char* name, HTTP_Buffer* value) {
    return list && name && ValueOf(HTTP_Headers_Find(list, name), value);
}

// Keeps a pointer to the value record as well as to its bytes, because a reset starts again from
// that record. A missing value leaves the cursor null, which the tokenizer treats as the end.
void TokenizerInit(HTTP_ValueTokenizer* t, const HTTP_Buffer* value, std::uint8_t separator) {
    const std::uint8_t* data = value ? value->data : nullptr;
    *t = HTTP_ValueTokenizer{data, data, data ? value->length : 0, separator, value};
}

// Item n of a value as a string; null when missing or empty (or out of memory).
char* NthItem(const HTTP_Buffer* value, std::uint16_t n, std::uint8_t separator) {
    HTTP_ValueTokenizer t;
    TokenizerInit(&t, value, separator);
    const std::uint8_t* item = nullptr;
    std::uint32_t length = 0;
    // Items count from 0 and empty ones are not counted, so item 1 of "a,,b" is "b". The counter
    // is wider than n, so the loop also ends for n = 65535.
    for (std::uint32_t i = 0; i <= n; ++i) {
        if (HTTP_ValueTokenizer_Next(&t, &item, &length) != 1) return nullptr;
    }
    return length ? HTTP_Str_DupN(reinterpret_cast<const char*>(item), length) : nullptr;
}

// Item n of the named field.
char* FieldItem(HTTP_Headers* list, const char* name, std::uint16_t n, std::uint8_t separator) {
    HTTP_Buffer value;
    return FieldValue(list, name, &value) ? NthItem(&value, n, separator) : nullptr;
}

// The first ","-item of the named field, in place; false when there is none.
bool FirstItem(HTTP_Headers* list, const char* name, const char** item, std::uint32_t* length) {
    HTTP_Buffer value;
    if (!FieldValue(list, name, &value)) return false;
    HTTP_ValueTokenizer t;
    TokenizerInit(&t, &value, ',');
    const std::uint8_t* bytes = nullptr;
    if (HTTP_ValueTokenizer_Next(&t, &bytes, length) != 1) return false;
    *item = reinterpret_cast<const char*>(bytes);
    return true;
}

// The first ","-item of the field as a non-negative decimal (white space and
// one "+" before the digits), or `absent`.
std::int32_t FieldNumber(HTTP_Headers* list, const char* name, std::int32_t absent) {
    const char* item;
    std::uint32_t length;
    if (!FirstItem(list, name, &item, &length)) return absent;
    const char* end = nullptr;
    const std::uint32_t n = HTTP_Str_ToULongN(item, length, &end, 10);
    const char* digits = item;
    while (digits < item + length && HTTP_Char_IsSpace(static_cast<unsigned char>(*digits))) ++digits;
    if (digits < item + length && *digits == '+') ++digits;
    // The number must fill the whole item: "42" is accepted, while "42x" and "4 2" count as
    // absent. Comparing with the first digit position rejects an item that has no digits.
    const bool whole = end && end != digits && end == item + length;
    return whole ? static_cast<std::int32_t>(n) : absent;
}

// A new owned line of the pieces (null pieces are skipped), appended to the list.
std::uint32_t AppendLine(HTTP_Headers* list, std::initializer_list<const char*> pieces) {
    std::uint32_t total = 0;
    for (const char* p : pieces) total += Len(p);
    // Asks for at least one byte, so that a null result can only mean that memory is short.
    auto* bytes = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(total ? total : 1));
    if (!bytes) return 3;
    std::uint32_t at = 0;
    for (const char* p : pieces) {
        if (p) HTTP_Mem_Copy(bytes + at, p, Len(p));
        at += Len(p);
    }
    // The line is marked as owning its bytes, which is what later allows ExtendLine to replace
    // them. Until the record exists the bytes must be freed on their own; after that, deleting the
    // record is enough.
    HTTP_Buffer* line = HTTP_Buffer_New(bytes, total, 1);
    if (!line) {
        HTTP_Mem_Free(&bytes);
        return 3;
    }
    if (HTTP_Headers_Add(list, line) != 1) {
        HTTP_Buffer_Delete(line);
        return 3;
    }
    return 1;
}

// Extends an owned line by the pieces; the line is unchanged when memory is short.
std::uint32_t ExtendLine(HTTP_Buffer* line, std::initializer_list<const char*> pieces) {
    std::uint32_t extra = 0;
    for (const char* p : pieces) extra += Len(p);
    auto* bytes = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(line->length + extra));
    if (!bytes) return 3;
    HTTP_Mem_Copy(bytes, line->data, line->length);
    std::uint32_t at = line->length;
    for (const char* p : pieces) {
        if (p) HTTP_Mem_Copy(bytes + at, p, Len(p));
        at += Len(p);
    }
    // The old bytes go only after all copying is done, so a failed allocation leaves the line
    // intact and a piece may even point into the old line.
    HTTP_Mem_Free(&line->data);
    line->data = bytes;
    line->length = at;
    return 1;
}

// The list hands the removed line back instead of destroying it, so it has to be deleted here.
void RemoveField(HTTP_Headers* list, const char* name) {
    HTTP_Buffer* old = HTTP_Headers_Remove(list, name);
    HTTP_Buffer_Delete(old);
}

// A quality outside 0 to 999 means that no q parameter is written. Inside that range MakeQValue
// accepts the number, so a null from it means short memory.
std::uint32_t AddQualified(HTTP_Headers* list, const char* name, const char* value, std::int32_t quality) {
    char* q = nullptr;
    if (quality >= 0 && quality < 1000) {
        q = HTTP_Headers_MakeQValue(quality);
        if (!q) return 3;
    }
    const std::uint32_t status = HTTP_Headers_AddField(list, name, value, q);
    HTTP_Str_Free(&q);
    return status;
}

}  // namespace

// ---- Readers ----

char* HTTP_Headers_GetFieldValue(HTTP_Headers* list, const char* name) { return FieldItem(list, name, 0, ','); }

// Cuts the copy at the first ";", so "text/html; charset=utf-8" gives "text/html". The list itself
// is not changed.
char* HTTP_Headers_GetContentType(HTTP_Headers* list) {
    char* type = HTTP_Headers_GetFieldValue(list, "Content-Type");
    if (type) {
        if (char* semicolon = std::strchr(type, ';')) *semicolon = 0;
    }
    return type;
}

// Works on a copy of the field and returns a second copy of the part between "charset=" and the
// next ";". Quotes around the name are kept.
char* HTTP_Headers_GetCharset(HTTP_Headers* list) {
    char* type = HTTP_Headers_GetFieldValue(list, "Content-Type");
    const char* at = HTTP_Str_Find(type, "charset=");
    char* charset = nullptr;
    if (at) {
        at += std::strlen("charset=");
        charset = HTTP_Str_DupN(at, static_cast<std::uint32_t>(std::strcspn(at, ";")));
    }
    HTTP_Str_Free(&type);
    return charset;
}

std::int32_t HTTP_Headers_GetAge(HTTP_Headers* list) { return FieldNumber(list, "Age", HTTP_HEADER_ABSENT); }

std::int32_t HTTP_Headers_GetContentLength(HTTP_Headers* list) { return FieldNumber(list, "Content-Length", -1); }

// Tells a field that is present but unusable from a missing one, since GetContentLength gives -1
// for both. "12x" gives true; no field, or one with an empty value, gives false. A number that
// turns negative as a signed 32-bit value also counts as unreadable.
bool HTTP_Headers_ContentLengthUnreadable(HTTP_Headers* list) {
    const char* item;
    std::uint32_t length;
    return FirstItem(list, "Content-Length", &item, &length) && HTTP_Headers_GetContentLength(list) < 0;
}

// Splits at ";" and not at ",", because an HTTP date has a comma after the weekday and would
// otherwise be cut to "Mon". Anything after a ";" is ignored.
std::int32_t HTTP_Headers_GetDateField(HTTP_Headers* list, const char* name) {
    char* item = FieldItem(list, name, 0, ';');
    if (!item) return HTTP_HEADER_ABSENT;
    const std::int32_t date = HTTP_Date_Parse(item);
    HTTP_Str_Free(&item);
    return date;
}

std::int32_t HTTP_Headers_GetDate(HTTP_Headers* list) { return HTTP_Headers_GetDateField(list, "Date"); }
std::int32_t HTTP_Headers_GetExpires(HTTP_Headers* list) { return HTTP_Headers_GetDateField(list, "Expires"); }
std::int32_t HTTP_Headers_GetLastModified(HTTP_Headers* list) {
    return HTTP_Headers_GetDateField(list, "Last-Modified");
}

// Takes the whole value after the leading blanks without splitting it into items, so quotes, a
// weak prefix and any commas stay as they were received.
char* HTTP_Headers_GetETag(HTTP_Headers* list) {
    HTTP_Buffer value;
    if (!FieldValue(list, "ETag", &value)) return nullptr;
    std::uint32_t skip = 0;
    while (skip < value.length && (value.data[skip] == ' ' || value.data[skip] == '\t')) ++skip;
    if (skip == value.length) return nullptr;
    return HTTP_Str_DupN(reinterpret_cast<const char*>(value.data + skip), value.length - skip);
}

int HTTP_Headers_IsPragmaNoCache(HTTP_Headers* list) { return HTTP_Headers_FirstItemIs(list, "Pragma", "no-cache"); }

int HTTP_Headers_FirstItemIs(HTTP_Headers* list, const char* name, const char* value) {
    const char* item;
    std::uint32_t length;
    if (!value || !FirstItem(list, name, &item, &length)) return 0;
    // The lengths are compared first, so "no-cache=x" or a mere prefix does not match "no-cache".
    return length == Len(value) && HTTP_Str_NCompareNoCase(item, value, length) == 0 ? 1 : 0;
}

std::uint16_t HTTP_Headers_CountCacheDirectives(HTTP_Headers* list) {
    HTTP_Buffer value;
    return FieldValue(list, "Cache-Control", &value) ? HTTP_Header_CountValues(&value, ',') : 0;
}

// Looks up directive n, counted from 0. Gives 1 when it is recognised, 0 when it is missing,
// unknown or has a bad number, and 3 when memory is short. The outputs are preset first, so after
// a failure they hold HTTP_CACHE_NONE, -1 and null. Each of them may be null if the caller does
// not need it.
std::uint32_t HTTP_Headers_GetCacheDirective(HTTP_Headers* list, std::uint16_t n, std::uint32_t* code,
                                             std::int32_t* integer, char** text) {
    std::uint32_t ignoredCode;
    std::int32_t ignoredInteger;
    if (!code) code = &ignoredCode;
    if (!integer) integer = &ignoredInteger;
    *integer = -1;
    if (text) *text = nullptr;
    *code = HTTP_CACHE_NONE;
    HTTP_Buffer value;
    if (!FieldValue(list, "Cache-Control", &value)) return 0;
    HTTP_ValueTokenizer t;
    TokenizerInit(&t, &value, ',');
    const std::uint8_t* item = nullptr;
    std::uint32_t length = 0;
    for (std::uint32_t i = 0; i <= n; ++i) {
        if (HTTP_ValueTokenizer_Next(&t, &item, &length) != 1) return 0;
    }
    const char* name = reinterpret_cast<const char*>(item);
    // For "max-age=60" the "=" is at 7, so the name has 7 bytes and the argument is the 2 bytes
    // from position 8: the code is that of "max-age" and the integer 60.
    const std::int32_t eq = HTTP_Str_FindChar(item, length, '=');
    const std::uint32_t nameLength = eq < 0 ? length : static_cast<std::uint32_t>(eq);
    std::uint32_t found = HTTP_CACHE_NONE;
    for (std::uint32_t i = 0; i < 13 && found == HTTP_CACHE_NONE; ++i) {
        // The item's name may not be NUL-terminated: compare its bytes, and
        // then require the table name to end with it.
        if (Len(kDirectives[i]) >= nameLength && HTTP_Str_NCompareNoCase(kDirectives[i], name, nameLength) == 0) {
            found = i;
        }
    }
    if (found == HTTP_CACHE_NONE) return 0;
    // A directive without "=" is accepted whatever its kind, so a caller must expect the integer
    // -1 even for a bare "max-age".
    if (eq < 0) {
        *code = found;
        return 1;
    }
    char* argument = HTTP_Str_DupN(name + nameLength + 1, length - nameLength - 1);
    if (!argument) return 3;
    switch (found) {
    case HTTP_CACHE_NO_CACHE:
    case HTTP_CACHE_EXTENSION:
    case HTTP_CACHE_PRIVATE:
        if (text) {
            *text = argument;
            // The string now belongs to the caller. Clearing the local pointer keeps the shared
            // release below from freeing it.
            argument = nullptr;
        }
        break;
    case HTTP_CACHE_MAX_AGE:
    case HTTP_CACHE_MIN_FRESH:
    case HTTP_CACHE_S_MAXAGE:
    case HTTP_CACHE_MAX_STALE: {
        const char* end = nullptr;
        const std::uint32_t number = HTTP_Str_ToULong(argument, &end, 10);
        // A null end is taken as "not a number". Only max-stale tolerates that and is reported
        // with the integer -1, as if it had no argument; for the others the directive is refused.
        if (end) {
            *integer = static_cast<std::int32_t>(number);
        } else if (found != HTTP_CACHE_MAX_STALE) {
            HTTP_Str_Free(&argument);
            return 0;
        }
        break;
    }
    // The remaining directives take no argument, so one that was sent is dropped and the code is
    // still reported.
    default:
        break;
    }
    HTTP_Str_Free(&argument);
    *code = found;
    return 1;
}

// ---- Writers ----

std::uint32_t HTTP_Headers_AddField(HTTP_Headers* list, const char* name, const char* value, const char* param) {
    if (!list || !name) return 5;
    if (!value) value = "";
    HTTP_Buffer* line = HTTP_Headers_Find(list, name);
    const char* semicolon = param ? ";" : nullptr;
    if (line && line->owned == 1) {
        // The products in a User-Agent are separated by blanks; the other fields are treated as
        // comma lists.
        const char* separator = HTTP_Str_CompareNoCase(name, "User-Agent") == 0 ? " " : ", ";
        return ExtendLine(line, {separator, value, semicolon, param});
    }
    return AppendLine(list, {name, ": ", value, semicolon, param});
}

std::uint32_t HTTP_Headers_AddAccept(HTTP_Headers* list, const char* value, std::int32_t quality) {
    return AddQualified(list, "Accept", value, quality);
}

std::uint32_t HTTP_Headers_AddAcceptCharset(HTTP_Headers* list, const char* value, std::int32_t quality) {
    return AddQualified(list, "Accept-Charset", value, quality);
}

std::uint32_t HTTP_Headers_AddAcceptLanguage(HTTP_Headers* list, const char* value, std::int32_t quality) {
    return AddQualified(list, "Accept-Language", value, quality);
}

// Writes the digits of n straight after "0.", so 250 gives "q=0.250". The caller frees the result.
char* HTTP_Headers_MakeQValue(std::int32_t n) {
    if (n < 0 || n >= 1000) return nullptr;
    char digits[12];
    HTTP_Str_FromDecimal(static_cast<std::uint32_t>(n), digits);
    return HTTP_Str_Concat("q=0.", digits);
}

std::uint32_t HTTP_Headers_SetContentType(HTTP_Headers* list, const char* type, const char* charset) {
    if (!list || !type) return 5;
    // AppendLine never replaces, so the old line must go first or two would remain. If the append
    // then fails, the list is left without the field. The arguments must not point into the
    // removed line, because they are read after it is deleted.
    RemoveField(list, "Content-Type");
    if (charset) return AppendLine(list, {"Content-Type: ", type, "; charset=", charset});
    return AppendLine(list, {"Content-Type: ", type});
}

std::uint32_t HTTP_Headers_SetContentLength(HTTP_Headers* list, std::uint32_t n) {
    if (!list) return 5;
    // Ten digits of a 32-bit number and the final NUL fit into this buffer, which must live until
    // AppendLine has copied it.
    char digits[12];
    RemoveField(list, "Content-Length");
    return AppendLine(list, {"Content-Length: ", HTTP_Str_FromDecimal(n, digits)});
}

std::uint32_t HTTP_Headers_SetReferer(HTTP_Headers* list, const char* url) {
    if (!list || !url) return 5;
    RemoveField(list, "Referer");
    return AppendLine(list, {"Referer: ", url});
}

std::uint32_t HTTP_Headers_SetUserAgent(HTTP_Headers* list) {
    if (!list) return 5;
    RemoveField(list, "User-Agent");
    return AppendLine(list, {"User-Agent: ", kUserAgent});
}

// A text argument wins over the number, and a null text with a negative number writes the bare
// directive. Code 2 with 60 gives "Cache-Control:max-age=60"; adding code 1 then gives
// "Cache-Control:max-age=60,no-store".
std::uint32_t HTTP_Headers_AddCacheDirective(HTTP_Headers* list, std::uint32_t code, const char* text,
                                             std::int32_t number) {
    if (!list || code > 12) return 5;
    char digits[12];
    const char* argument = text;
    if (!argument && number >= 0) argument = HTTP_Str_FromDecimal(static_cast<std::uint32_t>(number), digits);
    const char* eq = argument ? "=" : nullptr;
    HTTP_Buffer* line = HTTP_Headers_Find(list, "Cache-Control");
    if (line && line->owned == 1) return ExtendLine(line, {",", kDirectives[code], eq, argument});
    return AppendLine(list, {"Cache-Control:", kDirectives[code], eq, argument});
}

// ---- Whole lists and single lines ----

HTTP_Headers* HTTP_Headers_Parse(HTTP_Buffer* block) {
    if (!block) return nullptr;
    HTTP_HeaderParser parser;
    if (HTTP_HeaderParser_Init(&parser) != 1) {
        HTTP_HeaderParser_Free(&parser);
        return nullptr;
    }
    HTTP_BufferReader reader{block, 0};
    HTTP_Headers* list = nullptr;
    if (HTTP_HeaderParser_Parse(&parser, &reader) == 1) {
        list = parser.headers;
        // Takes the list away from the parser, so that freeing the parser below does not destroy
        // what is returned. When parsing fails the list stays with the parser and the result is
        // null.
        parser.headers = nullptr;
    }
    HTTP_HeaderParser_Free(&parser);
    return list;
}

HTTP_Buffer* HTTP_Headers_Serialize(HTTP_Headers* list) {
    if (!list) return nullptr;
    // The 3 bytes are the empty line that ends the block and a NUL. One line "Age: 10" thus needs
    // 7 + 2 + 3 = 12 bytes. The sum is kept in 64 bits so that a total too large for the 32-bit
    // length is noticed.
    std::uint64_t total = 3;
    for (HTTP_ListNode* n = HTTP_List_Head(list); n; n = n->next) {
        total += static_cast<const HTTP_Buffer*>(n->item)->length + 2u;
    }
    if (total > UINT32_MAX) return nullptr;
    auto* bytes = static_cast<std::uint8_t*>(HTTP_Mem_Alloc(static_cast<std::uint32_t>(total)));
    if (!bytes) return nullptr;
    std::uint32_t at = 0;
    for (HTTP_ListNode* n = HTTP_List_Head(list); n; n = n->next) {
        const auto* line = static_cast<const HTTP_Buffer*>(n->item);
        if (line->length) HTTP_Mem_Copy(bytes + at, line->data, line->length);
        at += line->length;
        bytes[at++] = '\r';
        bytes[at++] = '\n';
    }
    bytes[at++] = '\r';
    bytes[at++] = '\n';
    // The NUL is counted in the block's length, so the header text itself is one byte shorter.
    bytes[at++] = 0;
    HTTP_Buffer* block = HTTP_Buffer_New(bytes, at, 1);
    if (!block) HTTP_Mem_Free(&bytes);
    return block;
}

// Builds a new list from a, in which lines of b displace lines of the same name. It is all or
// nothing: a line of b without a ":" or a shortage of memory discards the whole result and gives
// null.
HTTP_Headers* HTTP_Headers_Merge(HTTP_Headers* a, HTTP_Headers* b) {
    HTTP_Headers* merged = a ? HTTP_Headers_Clone(a) : HTTP_List_New();
    if (!merged) return nullptr;
    for (HTTP_ListNode* n = HTTP_List_Head(b); n; n = n->next) {
        const auto* line = static_cast<const HTTP_Buffer*>(n->item);
        char* name = HTTP_Header_GetName(line);
        HTTP_Buffer* copy = name ? HTTP_Buffer_Clone(line) : nullptr;
        // Must come before the copy is added, or the removal could find the new line itself.
        if (copy) RemoveField(merged, name);
        HTTP_Str_Free(&name);
        if (!copy || HTTP_Headers_Add(merged, copy) != 1) {
            HTTP_Buffer_Delete(copy);
            HTTP_Headers_Delete(merged);
            return nullptr;
        }
    }
    return merged;
}

char* HTTP_Header_GetName(const HTTP_Buffer* line) {
    HTTP_Buffer value;
    if (!ValueOf(line, &value)) return nullptr;
    // The name is what is left without the value and the colon: for "Age: 10" that is 7 - 3 - 1 =
    // 3 bytes.
    return HTTP_Str_DupN(reinterpret_cast<const char*>(line->data), line->length - value.length - 1);
}

// Compares in place without allocating and ignores case. The lengths must agree, so a blank before
// the colon makes the name differ.
int HTTP_Header_NameIs(const HTTP_Buffer* line, const char* name) {
    HTTP_Buffer value;
    if (!name || !ValueOf(line, &value)) return 0;
    const std::uint32_t n = line->length - value.length - 1;
    if (n != Len(name)) return 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (HTTP_Char_ToLower(line->data[i]) != HTTP_Char_ToLower(static_cast<unsigned char>(name[i]))) return 0;
    }
    return 1;
}

char* HTTP_Header_GetValue(const HTTP_Buffer* line) {
    HTTP_Buffer value;
    if (!ValueOf(line, &value)) return nullptr;
    std::uint32_t skip = 0;
    while (skip < value.length && HTTP_Char_IsSpace(value.data[skip])) ++skip;
    return HTTP_Str_DupN(reinterpret_cast<const char*>(value.data + skip), value.length - skip);
}

// The record borrows the line's bytes, leading blank included, so it must not be used after the
// line's data is freed or replaced. The caller still deletes the record.
HTTP_Buffer* HTTP_Header_GetValueBuffer(const HTTP_Buffer* line) {
    HTTP_Buffer value;
    if (!ValueOf(line, &value)) return nullptr;
    return HTTP_Buffer_New(value.data, value.length, 0);
}

std::uint16_t HTTP_Header_CountValues(const HTTP_Buffer* value, std::uint8_t separator) {
    HTTP_ValueTokenizer t;
    TokenizerInit(&t, value, separator);
    const std::uint8_t* item;
    std::uint32_t length;
    std::uint32_t count = 0;
    while (HTTP_ValueTokenizer_Next(&t, &item, &length) == 1) ++count;
    return static_cast<std::uint16_t>(count);
}

char* HTTP_Header_GetNthValue(const HTTP_Buffer* value, std::uint16_t n, std::uint8_t separator) {
    return NthItem(value, n, separator);
}

// The value record and its bytes must outlive the tokenizer: items point into the bytes, and a
// reset reads the record again.
HTTP_ValueTokenizer* HTTP_ValueTokenizer_New(const HTTP_Buffer* value, std::uint8_t separator) {
    auto* t = static_cast<HTTP_ValueTokenizer*>(HTTP_Mem_Alloc(sizeof(HTTP_ValueTokenizer)));
    if (t) TokenizerInit(t, value, separator);
    return t;
}

void HTTP_ValueTokenizer_Delete(HTTP_ValueTokenizer* tokenizer) { HTTP_Mem_Free(&tokenizer); }

// Starts again from the first item, even after the end was reached, because the stored value
// restores the cleared cursor.
void HTTP_ValueTokenizer_Reset(HTTP_ValueTokenizer* tokenizer) {
    if (tokenizer) TokenizerInit(tokenizer, tokenizer->buffer, tokenizer->separator);
}

// Gives the next item in place, with 1, or 0 at the end. A separator inside quotes does not split:
// a,"b,c",d has three items, the second being "b,c" with its quotes. Leading blanks are skipped,
// trailing ones stay in the item. An unclosed quote makes the rest of the value one item.
std::uint32_t HTTP_ValueTokenizer_Next(HTTP_ValueTokenizer* tokenizer, const std::uint8_t** item,
                                       std::uint32_t* length) {
    *item = nullptr;
    *length = 0;
    if (!tokenizer || !tokenizer->cursor) return 0;
    HTTP_ValueTokenizer& t = *tokenizer;
    const std::uint8_t* p = t.cursor;
    std::uint32_t rest = t.remaining;
    while (rest && (*p == ' ' || *p == '\t')) ++p, --rest;
    const std::uint8_t* start = p;
    enum { kNormal, kQuoted, kEscaped } state = kNormal;
    bool begun = false;
    for (; rest; ++p, --rest) {
        const std::uint8_t c = *p;
        if (state == kNormal) {
            if (c == t.separator) {
                if (begun) {
                    *item = start;
                    *length = static_cast<std::uint32_t>(p - start);
                    // The next call resumes after the separator, which belongs to no item.
                    t.cursor = p + 1;
                    t.remaining = rest - 1;
                    return 1;
                }
                start = p + 1;  // an empty item
                continue;
            }
            begun = true;
            if (c == '"') state = kQuoted;
        } else if (state == kQuoted) {
            if (c == '"') state = kNormal;
            else if (c == '\\') state = kEscaped;
        } else {
            // Whatever follows a backslash inside quotes is taken as it is, so an escaped quote
            // does not end the quoted string.
            state = kQuoted;
        }
    }
    // The input is used up, so the end is recorded before the last item is returned and the
    // following call gives 0. After a trailing separator, as in "a,", nothing is left and no empty
    // item is reported.
    t.cursor = nullptr;
    t.remaining = 0;
    if (p == start) return 0;
    *item = start;
    *length = static_cast<std::uint32_t>(p - start);
    return 1;
}

// Each string is a copy for the caller to free. Null marks the end but also a failed copy, so the
// two cannot be told apart here.
char* HTTP_ValueTokenizer_NextString(HTTP_ValueTokenizer* tokenizer) {
    const std::uint8_t* item;
    std::uint32_t length;
    if (HTTP_ValueTokenizer_Next(tokenizer, &item, &length) != 1) return nullptr;
    return HTTP_Str_DupN(reinterpret_cast<const char*>(item), length);
}
