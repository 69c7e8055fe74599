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

}  // namespace

const RZ_HED_HttpHeader_Class_t RZ_HED_HttpHeader_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_HED_HttpHeader_t),
     Construct,
     Destruct},
    SetContentType,
    SetReferer,
    AddParameter};

RZ_HED_HttpHeader_t* RZ_HED_HttpHeader_New(void* headerList, std::uint32_t reserved, std::uint32_t method) {
    return static_cast<RZ_HED_HttpHeader_t*>(RZ_Object_New(&RZ_HED_HttpHeader_Class, headerList, reserved, method));
}
