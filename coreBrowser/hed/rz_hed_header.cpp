/*
 * Wraps an HTTP header list in a browser object and translates between WSP numeric codes and the
 * texts the list holds. A call to one of the RZ_HED_Header functions goes through the object's
 * class record to the matching Http function, which works on headerList. The list is either handed
 * in or built with the default Accept fields, and the destructor deletes it unless it has been
 * taken out before. The constant tables serve content-type lookups in both directions and one-way
 * lookups of field names and character sets.
 */
#include "rz_hed_header.h"

#include <cstdarg>
#include <cstring>

#include "http_str.h"
#include "rzx_mem_ujx.h"

namespace {

// WSP well-known header field names 0x00 to 0x2D (codes 128 to 173).
const char* const kFieldNames[] = {
    "Accept", "Accept-Charset", "Accept-Encoding", "Accept-Language", "Accept-Ranges", "Age", "Allow",
    "Authorization", "Cache-Control", "Connection", "Content-Base", "Content-Encoding", "Content-Language",
    "Content-Length", "Content-Location", "Content-MD5", "Content-Range", "Content-Type", "Date", "Etag",
    "Expires", "From", "Host", "If-Modified-Since", "If-Match", "If-None-Match", "If-Range",
    "If-Unmodified-Since", "Location", "Last-Modified", "Max-Forwards", "Pragma", "Proxy-Authenticate",
    "Proxy-Authorization", "Public", "Range", "Referer", "Retry-After", "Server", "Transfer-Encoding", "Upgrade",
    "User-Agent", "Vary", "Via", "Warning", "WWW-Authenticate"};
// The position in kFieldNames is the code minus this value, so the names must keep their order:
// 145 - 128 = 17 gives Content-Type.
constexpr RZ_Uint32 kFirstFieldCode = 128;
constexpr RZ_Uint32 kFieldCount = sizeof kFieldNames / sizeof kFieldNames[0];

struct Charset {
    const char* name;
    RZ_Uint16 mib;
};
// No name occurs twice, so the order of the rows does not affect the lookup.
const Charset kCharsets[] = {
    {"Big5", 2026},    {"ISO-10646-UCS-2", 1000}, {"ISO-8859-1", 4}, {"ISO-8859-2", 5},  {"ISO-8859-3", 6},
    {"ISO-8859-4", 7}, {"ISO-8859-5", 8},         {"ISO-8859-6", 9}, {"ISO-8859-7", 10}, {"ISO-8859-8", 11},
    {"ISO-8859-9", 12}, {"Shift_JIS", 17},        {"US-ASCII", 3},   {"UTF-8", 106},     {"UTF-16", 1015},
    {"UTF-16BE", 1013}, {"UTF-16LE", 1014}};

// Row order matters going from code to text: code 30 stands in two rows, and the earlier one,
// image/jpeg, is the text given back. The later image/jpg serves only the lookup from text to
// code.
struct ContentType {
    const char* text;
    RZ_Uint16 code;
};
// The WSP well-known content types 0x00 to 0x45, then the extensions.
const ContentType kContentTypes[] = {
    {"*/*", 0},
    {"text/*", 1},
    {"text/html", 2},
    {"text/plain", 3},
    {"text/x-hdml", 4},
    {"text/x-ttml", 5},
    {"text/x-vCalendar", 6},
    {"text/x-vCard", 7},
    {"text/vnd.wap.wml", 8},
    {"text/vnd.wap.wmlscript", 9},
    {"text/vnd.wap.channel", 10},
    {"multipart/*", 11},
    {"multipart/mixed", 12},
    {"multipart/form-data", 13},
    {"multipart/byteranges", 14},
    {"multipart/alternative", 15},
    {"application/*", 16},
    {"application/java-vm", 17},
    {"application/x-www-form-urlencoded", 18},
    {"application/x-hdmlc", 19},
    {"application/vnd.wap.wmlc", 20},
    {"application/vnd.wap.wmlscriptc", 21},
    {"application/vnd.wap.channelc", 22},
    {"application/vnd.wap.uaprof", 23},
    {"application/vnd.wap.wtls-ca-certificate", 24},
    {"application/vnd.wap.wtls-user-certificate", 25},
    {"application/x-x509-ca-cert", 26},
    {"application/x-x509-user-cert", 27},
    {"image/*", 28},
    {"image/gif", 29},
    {"image/jpeg", 30},
    {"image/tiff", 31},
    {"image/png", 32},
    {"image/vnd.wap.wbmp", 33},
    {"application/vnd.wap.multipart.*", 34},
    {"application/vnd.wap.multipart.mixed", 35},
    {"application/vnd.wap.multipart.form-data", 36},
    {"application/vnd.wap.multipart.byteranges", 37},
    {"application/vnd.wap.multipart.alternative", 38},
    {"application/xml", 39},
    {"text/xml", 40},
    {"application/vnd.wap.wbxml", 41},
    {"application/x-x968-cross-cert", 42},
    {"application/x-x968-ca-cert", 43},
    {"application/x-x968-user-cert", 44},
    {"text/vnd.wap.si", 45},
    {"application/vnd.wap.sic", 46},
    {"text/vnd.wap.sl", 47},
    {"application/vnd.wap.slc", 48},
    {"text/vnd.wap.co", 49},
    {"application/vnd.wap.coc", 50},
    {"application/vnd.wap.multipart.related", 51},
    {"application/vnd.wap.sia", 52},
    {"text/vnd.wap.connectivity-xml", 53},
    {"application/vnd.wap.connectivity-wbxml", 54},
    {"application/pkcs7-mime", 55},
    {"application/vnd.wap.hashed-certificate", 56},
    {"application/vnd.wap.signed-certificate", 57},
    {"application/vnd.wap.cert-response", 58},
    {"application/xhtml+xml", 59},
    {"application/wml+xml", 60},
    {"text/css", 61},
    {"application/vnd.wap.mms-message", 62},
    {"application/vnd.wap.rollover-certificate", 63},
    {"application/vnd.wap.locc+wbxml", 64},
    {"application/vnd.wap.loc+xml", 65},
    {"application/vnd.syncml.dm+wbxml", 66},
    {"application/vnd.syncml.dm+xml", 67},
    {"application/vnd.syncml.notification", 68},
    {"application/vnd.wap.xhtml+xml", 69},
    {"audio/mid", 96},
    {"audio/midi", 97},
    {"audio/x-mid", 98},
    {"audio/x-midi", 99},
    {"audio/sp-midi", 100},
    {"image/jpg", 30},
    {"application/vnd.velto.ringing-tone", 101},
    {"image/vnd-vlt-camera-snap", 102},
    {"image/vnd-vlt-camera-snsp", 103},
    {"image/vnd.vlt-wallpaper", 104},
    {"image/vnd.vlt-oplogo-color", 105},
};
// 70 rows for the codes 0 to 69, ten for 96 to 105 and the second spelling of code 30. Adding or
// dropping a row means changing this number too.
static_assert(sizeof kContentTypes / sizeof kContentTypes[0] == 81);

// The types of the default Accept field, in order.
const char* const kAccept[] = {"text/vnd.wap.wml",
                               "application/vnd.wap.wmlscriptc",
                               "application/vnd.wap.xhtml+xml",
                               "application/xhtml+xml",
                               "application/java",
                               "application/java-archive",
                               "application/x-java-archive",
                               "application/vnd.wap.cert-response",
                               "application/vnd.wap.signed-certificate",
                               "application/vnd.wap.hashed-certificate",
                               "application/vnd.wap.wtls-ca-certificate",
                               "application/vnd.velto.ringing-tone",
                               "application/*",
                               "image/vnd.wap.wbmp",
                               "image/gif",
                               "image/jpg",
                               "image/jpeg",
                               "image/png",
                               "image/vnd-vlt-camera-snap",
                               "image/vnd-vlt-camera-snsp",
                               "image/vnd.vlt-wallpaper",
                               "image/vnd.vlt-oplogo-color",
                               "text/html",
                               "text/x-vCalendar",
                               "text/x-vCard",
                               "text/css",
                               "text/plain",
                               "text/x-co-desc",
                               "text/vnd.sun.j2me.app-descriptor",
                               "multipart/*",
                               "audio/mid",
                               "audio/midi",
                               "audio/x-mid",
                               "audio/x-midi",
                               "audio/sp-midi"};
// These texts go into the list as they stand and need no row in kContentTypes; application/java,
// for one, has none, so a response of that type is answered with 253.
static_assert(sizeof kAccept / sizeof kAccept[0] == 35);

// The header-list utility's result as a browser status.
RZ_Status_t ListStatus(std::uint32_t status) {
    // 0 is passed on unchanged; 2, like any number above 3, ends as an unexpected error.
    switch (status) {
        case 0: return 0;
        case 1: return RZ_STAT_SUCCESS;
        case 3: return RZ_STAT_OUT_OF_MEMORY;
        default: return RZ_STAT_UNEXPECTED_ERROR;
    }
}

// The cast holds because super is the first member of RZ_HED_HttpHeader_t.
RZ_HED_HttpHeader_t* Http(RZ_HED_Header_t* header) {
    RZ_ASSERT(RZ_Object_IsInstanceOf(header, &RZ_HED_HttpHeader_Class));
    return reinterpret_cast<RZ_HED_HttpHeader_t*>(header);
}

// The object's own class record, so a header of a derived class gets the operations of that class.
const RZ_HED_Header_Class_t* Slots(RZ_HED_Header_t* header) {
    RZ_ASSERT(RZ_Object_IsInstanceOf(header, &RZ_HED_Header_Class));
    return RZ_ClassOf<RZ_HED_Header_Class_t>(header);
}

// A copy on the browser heap of the header list's text (which is freed).
char* TakeText(char* text) {
    if (!text) return nullptr;
    const std::size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(RZ_Mem_Malloc(static_cast<RZ_Uint32>(length + 1)));
    if (copy) std::memcpy(copy, text, length + 1);
    // The source text is freed even when the copy failed, so the caller has nothing but the result
    // to look after.
    HTTP_Str_Free(&text);
    return copy;
}

RZ_Status_t HttpConstruct(RZ_Object_t* object, va_list* args) {
    auto* header = reinterpret_cast<RZ_HED_HttpHeader_t*>(object);
    // The arguments arrive in the order in which RZ_HED_HttpHeader_New passes them; the two after
    // the list are read and dropped.
    auto* list = reinterpret_cast<HTTP_Headers*>(va_arg(*args, RZ_Word));
    (void)va_arg(*args, RZ_Word);
    (void)va_arg(*args, RZ_Word);
    // Only a missing list brings in the defaults. An empty but existing list stays empty, which
    // HttpClone relies on. With a list handed in, nothing here can fail.
    if (!list) {
        list = HTTP_List_New();
        if (!list) return RZ_STAT_OUT_OF_MEMORY;
        if (RZ_HED_HttpHeader_AddDefaults(list) != RZ_STAT_SUCCESS) {
            // The header does not hold the list yet, so it has to be deleted here.
            HTTP_Headers_Delete(list);
            return RZ_STAT_OUT_OF_MEMORY;
        }
    }
    header->headerList = list;
    return RZ_STAT_SUCCESS;
}

void HttpDestruct(RZ_Object_t* object) {
    auto* header = reinterpret_cast<RZ_HED_HttpHeader_t*>(object);
    // The field is null after HttpTakeHeaderList, when the list belongs to someone else.
    if (header->headerList) HTTP_Headers_Delete(header->headerList);
    header->headerList = nullptr;
}

// Copies by writing the list out as one block and parsing that block again, so the two headers do
// not share a list. The result is null when the list was taken out or a step fails.
RZ_HED_Header_t* HttpClone(RZ_HED_Header_t* header) {
    HTTP_Headers* source = nullptr;
    RZ_HED_Header_GetHeaderList(header, &source);
    if (!source) return nullptr;
    HTTP_Buffer* block = HTTP_Headers_Serialize(source);
    if (!block) return nullptr;
    HTTP_Headers* list = HTTP_List_IsEmpty(source) ? HTTP_List_New() : HTTP_Headers_Parse(block);
    HTTP_Buffer_Delete(block);
    // This test must come before the constructor call: a null list would yield a header with the
    // default request fields instead of a failed copy.
    if (!list) return nullptr;
    RZ_HED_HttpHeader_t* copy = RZ_HED_HttpHeader_New(list, 0, 0);
    if (!copy) {
        // The constructor cannot fail once it has a list, so null means the object was not made
        // and the list is still owned here.
        HTTP_Headers_Delete(list);
        return nullptr;
    }
    return &copy->super;
}

RZ_Uint16 HttpGetCharset(RZ_HED_Header_t* header) {
    HTTP_Headers* list = Http(header)->headerList;
    char* name = list ? HTTP_Headers_GetCharset(list) : nullptr;
    // The value 253 covers three cases: the list is gone, it names no character set, or the name
    // is not in kCharsets.
    if (!name) return RZ_HED_CHARSET_UNKNOWN;
    // Trailing blanks would keep the name from matching a row, and the lookup has to finish before
    // the text is freed.
    const RZ_Uint16 mib = RZ_HED_HttpHeader_CharsetCode(HTTP_Str_TrimRight(name));
    HTTP_Str_Free(&name);
    return mib;
}

RZ_Uint16 HttpGetContentType(RZ_HED_Header_t* header) {
    HTTP_Headers* list = Http(header)->headerList;
    char* type = list ? HTTP_Headers_GetContentType(list) : nullptr;
    if (!type) return RZ_HED_CONTENT_TYPE_UNKNOWN;
    const RZ_Uint16 code = RZ_HED_HttpHeader_ContentTypeCode(HTTP_Str_TrimRight(type));
    HTTP_Str_Free(&type);
    return code;
}

// The text is handed over untrimmed, unlike the one HttpGetContentType looks up. Null stands for a
// missing list, no content type or no memory.
char* HttpGetContentTypeString(RZ_HED_Header_t* header) {
    HTTP_Headers* list = Http(header)->headerList;
    return list ? TakeText(HTTP_Headers_GetContentType(list)) : nullptr;
}

RZ_Uint16 HttpCountField(RZ_HED_Header_t* header, RZ_Uint32 fieldCode) {
    HTTP_Headers* list = Http(header)->headerList;
    const char* name = RZ_HED_HttpHeader_FieldName(fieldCode);
    // A code without a name counts as 0, the same as a field that does not occur.
    if (!list || !name) return 0;
    RZ_Uint16 count = 0;
    for (HTTP_ListNode* n = HTTP_List_Head(list); n; n = n->next)
        if (HTTP_Header_NameIs(static_cast<const HTTP_Buffer*>(n->item), name)) ++count;
    return count;
}

RZ_Status_t HttpSetContentLength(RZ_HED_Header_t* header, RZ_Uint32 length) {
    return ListStatus(HTTP_Headers_SetContentLength(Http(header)->headerList, length));
}

RZ_Status_t HttpSetContentType(RZ_HED_Header_t* header, RZ_Uint32 contentType) {
    // The first row for the code supplies the text, so 30 writes image/jpeg. A code with no row,
    // such as 70 or the unknown value 253, is refused before the list is touched.
    const char* text = RZ_HED_HttpHeader_ContentTypeText(contentType);
    if (!text) return RZ_STAT_UNEXPECTED_ERROR;
    return ListStatus(HTTP_Headers_SetContentType(Http(header)->headerList, text, nullptr));
}

RZ_Status_t HttpSetReferer(RZ_HED_Header_t* header, const char* url) {
    return ListStatus(HTTP_Headers_SetReferer(Http(header)->headerList, url));
}

RZ_Status_t HttpAddField(RZ_HED_Header_t* header, RZ_Uint32 fieldCode, const char* value) {
    const char* name = RZ_HED_HttpHeader_FieldName(fieldCode);
    // Codes outside 128 to 173 end here, with the list unchanged.
    if (!name) return RZ_STAT_UNEXPECTED_ERROR;
    return ListStatus(HTTP_Headers_AddField(Http(header)->headerList, name, value, nullptr));
}

// Lends the list: the header stays its owner and deletes it later, so the caller must not. Success
// is also reported when the list has been taken out, with null as the list.
RZ_Status_t HttpGetHeaderList(RZ_HED_Header_t* header, HTTP_Headers** list) {
    *list = Http(header)->headerList;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t HttpReserved(RZ_HED_Header_t*, RZ_Word* word) {
    *word = 0;
    return 0;
}

RZ_Status_t HttpTakeHeaderList(RZ_HED_Header_t* header, HTTP_Headers** list) {
    *list = Http(header)->headerList;
    // Clearing the field makes the caller the owner and keeps HttpDestruct from deleting the list
    // as well. From then on both code getters answer 253 and fields count as 0.
    Http(header)->headerList = nullptr;
    return RZ_STAT_SUCCESS;
}

}  // namespace

// The abstract base: its twelve slots are null, so the RZ_HED_Header functions need an object of a
// derived class that fills them.
const RZ_HED_Header_Class_t RZ_HED_Header_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_HED_Header_t),
     nullptr,
     nullptr},
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// The slots are filled by position, so their order must match the members of
// RZ_HED_Header_Class_t. Naming RZ_HED_Header_Class as the superclass is what lets these objects
// pass the assertion in Slots.
const RZ_HED_Header_Class_t RZ_HED_HttpHeader_Class = {
    {{{RZ_Class(&RZ_HED_Header_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_HED_HttpHeader_t),
     HttpConstruct,
     HttpDestruct},
    HttpClone,
    HttpGetCharset,
    HttpGetContentType,
    HttpGetContentTypeString,
    HttpCountField,
    HttpSetContentLength,
    HttpSetContentType,
    HttpSetReferer,
    HttpAddField,
    HttpGetHeaderList,
    HttpReserved,
    HttpTakeHeaderList};

RZ_HED_Header_t* RZ_HED_Header_Clone(RZ_HED_Header_t* h) { return Slots(h)->clone(h); }
RZ_Uint16 RZ_HED_Header_GetCharset(RZ_HED_Header_t* h) { return Slots(h)->getCharset(h); }
RZ_Uint16 RZ_HED_Header_GetContentType(RZ_HED_Header_t* h) { return Slots(h)->getContentType(h); }
char* RZ_HED_Header_GetContentTypeString(RZ_HED_Header_t* h) { return Slots(h)->getContentTypeString(h); }
RZ_Uint16 RZ_HED_Header_CountField(RZ_HED_Header_t* h, RZ_Uint32 code) { return Slots(h)->countField(h, code); }
RZ_Status_t RZ_HED_Header_SetContentLength(RZ_HED_Header_t* h, RZ_Uint32 length) {
    return Slots(h)->setContentLength(h, length);
}
RZ_Status_t RZ_HED_Header_SetContentType(RZ_HED_Header_t* h, RZ_Uint32 type) {
    return Slots(h)->setContentType(h, type);
}
RZ_Status_t RZ_HED_Header_SetReferer(RZ_HED_Header_t* h, const char* url) { return Slots(h)->setReferer(h, url); }
RZ_Status_t RZ_HED_Header_AddField(RZ_HED_Header_t* h, RZ_Uint32 code, const char* value) {
    return Slots(h)->addField(h, code, value);
}
RZ_Status_t RZ_HED_Header_GetHeaderList(RZ_HED_Header_t* h, HTTP_Headers** list) {
    return Slots(h)->getHeaderList(h, list);
}
RZ_Status_t RZ_HED_Header_Reserved(RZ_HED_Header_t* h, RZ_Word* word) { return Slots(h)->reserved(h, word); }
RZ_Status_t RZ_HED_Header_TakeHeaderList(RZ_HED_Header_t* h, HTTP_Headers** list) {
    return Slots(h)->takeHeaderList(h, list);
}

// When this returns null, a list that was passed in still belongs to the caller, which is why
// HttpClone deletes it.
RZ_HED_HttpHeader_t* RZ_HED_HttpHeader_New(HTTP_Headers* headerList, RZ_Uint32 word, RZ_Uint8 byte) {
    return static_cast<RZ_HED_HttpHeader_t*>(RZ_Object_New(&RZ_HED_HttpHeader_Class, headerList, word, byte));
}

RZ_Status_t RZ_HED_HttpHeader_AddDefaults(HTTP_Headers* list) {
    // 1 is the list utility's success. After the first other value the remaining additions are
    // skipped, while the list keeps what it already got; HttpConstruct then deletes it.
    std::uint32_t status = 1;
    for (const char* type : kAccept)
        if (status == 1) status = HTTP_Headers_AddAccept(list, type, 1000);
    if (status == 1) status = HTTP_Headers_AddAcceptCharset(list, "ISO-8859-1", 1000);
    if (status == 1) status = HTTP_Headers_AddAcceptCharset(list, "US-ASCII", 1000);
    if (status == 1) status = HTTP_Headers_AddAcceptCharset(list, "UTF-8", 800);
    if (status == 1) status = HTTP_Headers_AddAcceptCharset(list, "ISO-10646-UCS-2", 600);
    // Language tags, as servers match them (English, then Finnish).
    if (status == 1) status = HTTP_Headers_AddAcceptLanguage(list, "en", 1000);
    if (status == 1) status = HTTP_Headers_AddAcceptLanguage(list, "fi", 1000);
    // Any failure is reported as lack of memory, whatever the utility's own status was.
    return status == 1 ? RZ_STAT_SUCCESS : RZ_STAT_OUT_OF_MEMORY;
}

const char* RZ_HED_HttpHeader_FieldName(RZ_Uint32 fieldCode) {
    // The lower bound protects the unsigned subtraction below, which would wrap for a code under
    // 128. The first code past the end is 128 + 46 = 174.
    if (fieldCode < kFirstFieldCode || fieldCode >= kFirstFieldCode + kFieldCount) return nullptr;
    return kFieldNames[fieldCode - kFirstFieldCode];
}

// Goes through the rows in turn: utf-8 gives 106, while null or empty text gives 253. No row uses
// 253 as its number, so it cannot be mistaken for a listed set.
RZ_Uint16 RZ_HED_HttpHeader_CharsetCode(const char* name) {
    if (!name || !*name) return RZ_HED_CHARSET_UNKNOWN;
    for (const Charset& row : kCharsets)
        if (HTTP_Str_CompareNoCase(row.name, name) == 0) return row.mib;
    return RZ_HED_CHARSET_UNKNOWN;
}

RZ_Uint16 RZ_HED_HttpHeader_ContentTypeCode(const char* type) {
    if (!type || !*type) return RZ_HED_CONTENT_TYPE_UNKNOWN;
    for (const ContentType& row : kContentTypes)
        if (HTTP_Str_CompareNoCase(row.text, type) == 0) return row.code;
    return RZ_HED_CONTENT_TYPE_UNKNOWN;
}

// Codes 70 to 95 and those above 105 have no row and give null.
const char* RZ_HED_HttpHeader_ContentTypeText(RZ_Uint32 code) {
    for (const ContentType& row : kContentTypes)
        if (row.code == code) return row.text;
    return nullptr;
}
