#include "HttpHeaderObject.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "rzx_mem_ujx.h"

namespace {

char* Copy(const std::string& text) {
    auto* copy = static_cast<char*>(RZ_Mem_Malloc(text.size() + 1));
    if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

RZ_Status_t Replace(char*& field, const std::string& text) {
    char* copy = Copy(text);
    if (!copy) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Mem_Free(field);
    field = copy;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t Construct(RZ_Object_t* object, va_list* args) {
    auto* header = reinterpret_cast<RZ_HED_HttpHeader_t*>(object);
    header->headerList = reinterpret_cast<void*>(va_arg(*args, RZ_Word));
    (void)va_arg(*args, RZ_Word);
    header->method = static_cast<std::uint32_t>(va_arg(*args, RZ_Word));
    return RZ_STAT_SUCCESS;
}

void Destruct(RZ_Object_t* object) {
    auto* header = reinterpret_cast<RZ_HED_HttpHeader_t*>(object);
    RZ_Mem_Free(header->contentType);
    RZ_Mem_Free(header->referer);
    header->contentType = header->referer = nullptr;
}

RZ_Status_t SetContentType(RZ_HED_HttpHeader_t* header, std::uint32_t code) {
    const char* text = code == 13 ? "multipart/form-data" : code == 18 ? "application/x-www-form-urlencoded" : nullptr;
    if (!text) return RZ_STAT_FAILURE;
    return Replace(header->contentType, text);
}

RZ_Status_t SetReferer(RZ_HED_HttpHeader_t* header, const char* url) { return Replace(header->referer, url); }

RZ_Status_t AddParameter(RZ_HED_HttpHeader_t* header, const char* name, const char* value) {
    if (!header->contentType) return RZ_STAT_FAILURE;
    return Replace(header->contentType, std::string(header->contentType) + "; " + name + "=" + value);
}

// The names the header knows, searched in this order without regard to
// letter case.
struct Charset {
    const char* name;
    RZ_Uint16 mib;
};
const Charset kCharsets[] = {
    {"Big5", 2026},        {"ISO-10646-UCS-2", 1000}, {"ISO-8859-1", 4}, {"ISO-8859-2", 5},  {"ISO-8859-3", 6},
    {"ISO-8859-4", 7},     {"ISO-8859-5", 8},         {"ISO-8859-6", 9}, {"ISO-8859-7", 10}, {"ISO-8859-8", 11},
    {"ISO-8859-9", 12},    {"Shift_JIS", 17},         {"US-ASCII", 3},   {"UTF-8", 106},     {"UTF-16", 1015},
    {"UTF-16BE", 1013},    {"UTF-16LE", 1014}};

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

RZ_Uint16 GetCharset(RZ_HED_HttpHeader_t* header) {
    if (!header->contentType) return RZ_HED_CHARSET_UNKNOWN;
    const std::string type = header->contentType;
    const std::string lower = Lower(type);
    std::size_t at = 0;
    while ((at = lower.find(';', at)) != std::string::npos) {
        std::size_t p = at + 1;
        while (p < lower.size() && lower[p] == ' ') ++p;
        ++at;
        if (lower.compare(p, 8, "charset=") != 0) continue;
        p += 8;
        std::size_t end = p;
        while (end < lower.size() && lower[end] != ';' && lower[end] != ' ') ++end;
        std::string name = lower.substr(p, end - p);
        if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
        for (const Charset& charset : kCharsets)
            if (Lower(charset.name) == name) return charset.mib;
        return RZ_HED_CHARSET_UNKNOWN;
    }
    return RZ_HED_CHARSET_UNKNOWN;
}

}  // namespace

const RZ_HED_HttpHeader_Class_t RZ_HED_HttpHeader_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_HED_HttpHeader_t),
     Construct,
     Destruct},
    SetContentType,
    SetReferer,
    AddParameter,
    GetCharset};

RZ_Uint16 RZ_HED_Header_GetCharset(RZ_HED_HttpHeader_t* header) {
    RZ_ASSERT(header != nullptr);
    return RZ_ClassOf<RZ_HED_HttpHeader_Class_t>(header)->getCharset(header);
}

RZ_Status_t RZ_HED_HttpHeader_SetContentTypeText(RZ_HED_HttpHeader_t* header, const char* text) {
    RZ_ASSERT(header != nullptr && text != nullptr);
    return Replace(header->contentType, text);
}

RZ_HED_HttpHeader_t* RZ_HED_HttpHeader_New(void* headerList, std::uint32_t reserved, std::uint32_t method) {
    return static_cast<RZ_HED_HttpHeader_t*>(RZ_Object_New(&RZ_HED_HttpHeader_Class, headerList, reserved, method));
}

RZ_HED_HttpHeader_t* RZ_HED_HttpHeader_Clone(const RZ_HED_HttpHeader_t* header) {
    if (!header) return nullptr;
    RZ_HED_HttpHeader_t* copy = RZ_HED_HttpHeader_New(header->headerList, 0, header->method);
    if (!copy) return nullptr;
    if ((header->contentType && Replace(copy->contentType, header->contentType) != RZ_STAT_SUCCESS) ||
        (header->referer && Replace(copy->referer, header->referer) != RZ_STAT_SUCCESS)) {
        RZ_Object_Delete(copy);
        return nullptr;
    }
    return copy;
}
