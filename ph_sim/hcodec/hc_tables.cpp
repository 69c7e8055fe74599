/*
 * Translates between the names used in header text and their numeric codes. Field names and main
 * content types use their array position as the code, while the token tables carry a code in each
 * row and end with a row whose text is null. Searches by text run from the top, ignore ASCII case,
 * need the whole name to match and return the first hit. A failed search yields nullptr where a
 * name is wanted and -1 where a code or position is wanted.
 */
#include "hc_tables.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The position is the field code: "Accept" is 0 and "Age" is 5. Inserting or reordering names
// changes the code of every field behind that place, and the order must agree with the HC_Field
// constants used below.
const char* const kFields[HC_FIELD_COUNT] = {
    "Accept", "Accept-Charset", "Accept-Encoding", "Accept-Language", "Accept-Ranges", "Age", "Allow",
    "Authorization", "Cache-Control", "Connection", "Content-Base", "Content-Encoding", "Content-Language",
    "Content-Length", "Content-Location", "Content-MD5", "Content-Range", "Content-Type", "Date", "Etag",
    "Expires", "From", "Host", "If-Modified-Since", "If-Match", "If-None-Match", "If-Range",
    "If-Unmodified-Since", "Location", "Last-Modified", "Max-Forwards", "Pragma", "Proxy-Authenticate",
    "Proxy-Authorization", "Public", "Range", "Referer", "Retry-After", "Server", "Transfer-Encoding", "Upgrade",
    "User-Agent", "Vary", "Via", "Warning", "WWW-Authenticate", "Content-Disposition", "X-Wap-Application-Id",
    "X-Wap-Content-URI", "X-Wap-Initiator-URI", "Accept-Application", "Bearer-Indication", "Push-Flag", "Profile",
    "Profile-Diff", "Profile-Warning",
};

// The position is the code here too, so "text/html" is 2 and new types can only go at the end. The
// alias rows below repeat these positions as numbers and would point to the wrong type after a
// reordering.
const char* const kContentTypes[] = {
    "*/*", "text/*", "text/html", "text/plain", "text/x-hdml", "text/x-ttml", "text/x-vCalendar", "text/x-vCard",
    "text/vnd.wap.wml", "text/vnd.wap.wmlscript", "text/vnd.wap.channel", "multipart/*", "multipart/mixed",
    "multipart/form-data", "multipart/byteranges", "multipart/alternative", "application/*",
    "application/java-vm", "application/x-www-form-urlencoded", "application/x-hdmlc",
    "application/vnd.wap.wmlc", "application/vnd.wap.wmlscriptc", "application/vnd.wap.channelc",
    "application/vnd.wap.uaprof", "application/vnd.wap.wtls-ca-certificate",
    "application/vnd.wap.wtls-user-certificate", "application/x-x509-ca-cert", "application/x-x509-user-cert",
    "image/*", "image/gif", "image/jpeg", "image/tiff", "image/png", "image/vnd.wap.wbmp",
    "application/vnd.wap.multipart.*", "application/vnd.wap.multipart.mixed",
    "application/vnd.wap.multipart.form-data", "application/vnd.wap.multipart.byteranges",
    "application/vnd.wap.multipart.alternative", "application/xml", "text/xml", "application/vnd.wap.wbxml",
    "application/x-x968-cross-cert", "application/x-x968-ca-cert", "application/x-x968-user-cert",
    "text/vnd.wap.si", "application/vnd.wap.sic", "text/vnd.wap.sl", "application/vnd.wap.slc",
    "text/vnd.wap.co", "application/vnd.wap.coc", "application/vnd.wap.multipart.related",
    "application/vnd.wap.sia",
};
// Taken from the array itself, so the bounds checks follow when a type is added.
constexpr unsigned kContentTypeCount = sizeof kContentTypes / sizeof kContentTypes[0];

// Older names of some types, found like the names above.
const HC_Token kContentTypeAliases[] = {
    {0x0A, "application/vnd.wap.catc"},
    {0x0A, "application/x-wap.catc"},
    {0x16, "application/vnd.wap.wsic"},
    {0x16, "application/x-wap.wsic"},
    {0x17, "application/x-wap.uaprof"},
    {0x29, "application/x-wap.wbxml"},
    {0x14, "application/x-wap.wmlc"},
    {0x15, "application/x-wap.wmlscriptc"},
    {0x18, "application/x-wap.wtls-ca-certificate"},
    {0x19, "application/x-wap.wtls-user-certificate"},
    {0x21, "image/x-wap.wbmp"},
    {0x08, "text/x-wap.wml"},
    {0x09, "text/x-wap.wmlscript"},
    {0x22, "x-wap.multipart/*"},
    {0x26, "x-wap.multipart/alternative"},
    {0x25, "x-wap.multipart/byteranges"},
    {0x24, "x-wap.multipart/form-data"},
    {0x23, "x-wap.multipart/mixed"},
    {0, nullptr},
};

// The fields whose values contain commas: sent and shown whole.
constexpr HC_Field kWholeFields[] = {
    HC_AUTHORIZATION, HC_DATE, HC_EXPIRES, HC_IF_MODIFIED_SINCE, HC_IF_RANGE, HC_IF_UNMODIFIED_SINCE,
    HC_LAST_MODIFIED, HC_PROXY_AUTHENTICATE, HC_PROXY_AUTHORIZATION, HC_RETRY_AFTER, HC_WWW_AUTHENTICATE,
};

// Handles A to Z only and does not depend on the locale; other bytes must match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// `a` needs no NUL, as its length is given, but `b` must have one. Meeting that NUL early ends the
// comparison before anything behind it is read.
bool hc_equal_nocase(const char* a, unsigned length, const char* b) {
    for (unsigned i = 0; i < length; ++i) {
        if (b[i] == '\0' || Lower(a[i]) != Lower(b[i])) return false;
    }
    // Without this a mere beginning would match, such as "Accept" against "Accept-Charset". An
    // empty text equals only an empty name.
    return b[length] == '\0';
}

const char* hc_field_name(unsigned code) { return code < HC_FIELD_COUNT ? kFields[code] : nullptr; }

int hc_field_find(const char* name, unsigned length) {
    for (unsigned i = 0; i < HC_FIELD_COUNT; ++i) {
        if (hc_equal_nocase(name, length, kFields[i])) return static_cast<int>(i);
    }
    return -1;
}

// False tells the caller to keep the value in one piece, as with a date, whose comma after the
// weekday separates nothing. Codes outside the table also give false.
bool hc_is_list_field(unsigned code) {
    if (code >= HC_FIELD_COUNT) return false;
    return std::find(std::begin(kWholeFields), std::end(kWholeFields), code) == std::end(kWholeFields);
}

const char* hc_content_type_name(std::uint32_t code) {
    return code < kContentTypeCount ? kContentTypes[code] : nullptr;
}

int hc_content_type_find(const char* text, unsigned length) {
    for (unsigned i = 0; i < kContentTypeCount; ++i) {
        if (hc_equal_nocase(text, length, kContentTypes[i])) return static_cast<int>(i);
    }
    // Aliases come second and yield the code of the current name, so a round trip changes the
    // text: "text/x-wap.wml" gives 0x08, which reads back as "text/vnd.wap.wml".
    return hc_token_find(kContentTypeAliases, text, length);
}

const char* hc_charset_name(std::uint32_t mib) {
    const HC_Charset* end = hc_charsets + hc_charset_count;
    // The binary search relies on hc_charsets being sorted by rising `mib`; a row out of order
    // could be missed. It stops at the first row not below the number, so that row must still be
    // compared, and only after the test against the end.
    const HC_Charset* at =
        std::lower_bound(hc_charsets, end, mib, [](const HC_Charset& c, std::uint32_t m) { return c.mib < m; });
    return at != end && at->mib == mib ? at->name : nullptr;
}

long hc_charset_find(const char* text, unsigned length) {
    // A plain walk, since the table is ordered by number and not by name. If a name occurs twice,
    // the earlier row decides.
    for (unsigned i = 0; i < hc_charset_count; ++i) {
        if (hc_equal_nocase(text, length, hc_charsets[i].name)) return hc_charsets[i].mib;
    }
    return -1;
}

const char* hc_language_text(std::uint32_t code) {
    // Looks at every row in turn, so this table needs no order; if rows share a code, the first
    // one supplies the text.
    for (unsigned i = 0; i < hc_language_count; ++i) {
        if (hc_languages[i].code == code) return hc_languages[i].text;
    }
    return nullptr;
}

int hc_language_find(const char* text, unsigned length) {
    // The length picks the table: one or two characters are looked up among the short texts of
    // hc_languages, anything longer only in hc_language_names. Neither search falls back to the
    // other.
    if (length <= 2) {
        for (unsigned i = 0; i < hc_language_count; ++i) {
            const char* t = hc_languages[i].text;
            if (std::strlen(t) <= 2 && hc_equal_nocase(text, length, t)) return hc_languages[i].code;
        }
        return -1;
    }
    for (unsigned i = 0; i < hc_language_name_count; ++i) {
        if (hc_equal_nocase(text, length, hc_language_names[i].text)) return hc_language_names[i].code;
    }
    return -1;
}

// Code 0 is a real entry, "Q", so the end is marked by the null text and not by the code. For the
// same reason callers of hc_token_find must test for a negative result, not for zero. The codes
// skip 0x04, so row and code differ from "Name" on.
const HC_Token hc_parameters[] = {
    {0x00, "Q"},    {0x01, "Charset"},  {0x02, "Level"},       {0x03, "Type"},   {0x05, "Name"},
    {0x06, "Filename"}, {0x07, "Differences"}, {0x08, "Padding"}, {0, nullptr},
};
const HC_Token hc_methods[] = {
    {0x40, "get"}, {0x41, "options"}, {0x42, "head"}, {0x43, "delete"},
    {0x44, "trace"}, {0x60, "post"},  {0x61, "put"},  {0, nullptr},
};
// These codes include the high bit of a short integer's byte. hc_read_integer strips that bit, so
// a number it returns has to get it back before it can match here.
const HC_Token hc_cache_directives[] = {
    {0x80, "no-cache"},     {0x81, "no-store"},         {0x82, "max-age"},         {0x83, "max-stale"},
    {0x84, "min-fresh"},    {0x85, "only-if-cached"},   {0x86, "public"},          {0x87, "private"},
    {0x88, "no-transform"}, {0x89, "must-revalidate"},  {0x8A, "proxy-revalidate"}, {0, nullptr},
};
const HC_Token hc_encodings[] = {{0x80, "gzip"}, {0x81, "compress"}, {0x82, "deflate"}, {0, nullptr}};
const HC_Token hc_range_units[] = {{0x80, "none"}, {0x81, "bytes"}, {0, nullptr}};
const HC_Token hc_dispositions[] = {{0x80, "form-data"}, {0x81, "attachment"}, {0, nullptr}};
const HC_Token hc_profile_warnings[] = {
    {0x90, "100"}, {0x91, "101"}, {0x92, "102"}, {0xA0, "200"},
    {0xA1, "201"}, {0xA2, "202"}, {0xA3, "203"}, {0, nullptr},
};
// Runs parallel to hc_profile_warnings, row by row: 0xA0 is row 3 there, and entry 3 here is "Not
// applied". It has no end mark, so an index must come from a successful search, and both tables
// must change together.
const char* const hc_profile_warning_reasons[] = {
    "OK", "Used stale profile", "Not used profile", "Not applied", "Content selection applied",
    "Content generation applied", "Transformation applied",
};
// Indexed from 0 by both the date parser and the date writer.
const char* const hc_months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Starts with Sunday, which the weekday sum in hc_date_text depends on.
const char* const hc_weekdays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

const char* hc_token_text(const HC_Token* table, std::uint32_t code) {
    const int i = hc_token_index(table, code);
    return i < 0 ? nullptr : table[i].text;
}

// Gives the row, not the code, so that the result can also index a parallel table.
int hc_token_index(const HC_Token* table, std::uint32_t code) {
    for (int i = 0; table[i].text; ++i) {
        if (table[i].code == code) return i;
    }
    return -1;
}

int hc_token_find(const HC_Token* table, const char* text, unsigned length) {
    for (int i = 0; table[i].text; ++i) {
        // Returns the code of the row, unlike hc_token_index, so the result must not be used as an
        // index into the table.
        if (hc_equal_nocase(text, length, table[i].text)) return table[i].code;
    }
    return -1;
}
