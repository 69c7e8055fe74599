#include "HttpHeaderFields.h"

#include <cstring>

char* HTTP_Header_GetName(const HTTP_Buffer* line) {
    if (!line || !line->data) return nullptr;
    const void* colon = std::memchr(line->data, ':', line->length);
    if (!colon) return nullptr;
    return HTTP_Str_DupN(reinterpret_cast<const char*>(line->data),
                         static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(colon) - line->data));
}
