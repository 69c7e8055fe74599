/*
 * Feeds arbitrary bytes to the page text resolver, the header block reader and the mailto parser.
 * Each entry point first copies the bytes into the terminated or writable form its parser takes,
 * then calls it and releases what it hands back. No result is compared with an expected value, so
 * a run only exercises the code paths. The resolver runs three times over one shared variable
 * context, once per encoding.
 */
#include "hed_fuzz.h"

#include <cstring>
#include <string>
#include <vector>

#include "http_list.h"
#include "rz_hed_domhelper.h"
#include "rz_hed_header.h"
#include "rz_hed_mailto.h"
#include "rz_xhtml_entityset.h"
#include "rzx_mem_ujx.h"

namespace {

void SetUcs2(RZ_HED_Context_t* context, const char16_t* name, const char16_t* value) {
    RZ_String_t n{}, v{};
    RZ_String_initFromUCS2(&n, reinterpret_cast<const RZ_Ucs2*>(name));
    RZ_String_initFromUCS2(&v, reinterpret_cast<const RZ_Ucs2*>(value));
    RZ_HED_Context_SetVariable(context, &n, &v);
}

// Text that cannot be set up in this encoding is skipped; the caller's other passes still run.
void Resolve(const void* storage, RZ_Uint32 encoding, RZ_HED_Context_t* context) {
    RZ_String_t text{};
    if (RZ_String_initialize(&text, storage, encoding) != RZ_STAT_SUCCESS) return;
    RZ_String_t out{};
    RZ_HED_DomHelper_ResolveText(&text, encoding, &RZ_XHTML_EntitySet, context, &out);
    RZ_String_deleteStorage(&out);
}

}  // namespace

void hed_resolve_fuzz_one(const std::uint8_t* data, std::size_t size) {
    RZ_HED_Context_t* context = RZ_HED_Context_New();
    if (!context) return;
    // The three values cover different work: x has a space, separators, an escape and a non-ASCII
    // letter, y_1 itself contains references to x, and u puts a malformed escape beside a valid
    // one.
    SetUcs2(context, u"x", u"a b&c=%41\u00e9");
    SetUcs2(context, u"y_1", u"$x$(x:e)");
    SetUcs2(context, u"u", u"%zz%C3%A9");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Without a zero byte, find gives npos and substr keeps the whole input.
    const std::string terminated = bytes.substr(0, bytes.find('\0'));
    Resolve(terminated.c_str(), RZ_CHARSET_UTF_8, context);
    Resolve(terminated.c_str(), RZ_CHARSET_ISO_8859_1, context);
    // One unit more than the data needs, for the terminator: 5 bytes give 3 units, of which 4
    // bytes fill two and the odd last byte is dropped.
    std::vector<RZ_Ucs2> wide(size / 2 + 1, 0);
    std::memcpy(wide.data(), data, size / 2 * 2);
    wide.back() = 0;
    Resolve(wide.data(), RZ_CHARSET_UCS_2, context);
    RZ_Object_Delete(context);
}

void hed_header_fuzz_one(const std::uint8_t* data, std::size_t size) {
    std::string block(reinterpret_cast<const char*>(data), size);
    block += "\r\n\r\n";
    HTTP_Buffer buffer{reinterpret_cast<std::uint8_t*>(block.data()), static_cast<std::uint32_t>(block.size()), 0};
    HTTP_Headers* list = HTTP_Headers_Parse(&buffer);
    if (!list) return;
    // Once the header exists, the list is left to it; only a failed construction leaves the list
    // to be deleted here.
    RZ_HED_HttpHeader_t* header = RZ_HED_HttpHeader_New(list, 0, 0);
    if (!header) {
        HTTP_Headers_Delete(list);
        return;
    }
    RZ_HED_Header_GetContentType(&header->super);
    RZ_HED_Header_GetCharset(&header->super);
    RZ_Mem_Free(RZ_HED_Header_GetContentTypeString(&header->super));
    RZ_HED_Header_CountField(&header->super, 145);
    RZ_Object_Delete(RZ_HED_Header_Clone(&header->super));
    RZ_Object_Delete(header);
}

namespace {

void ParseMailto(const RZ_Ucs2* url) {
    RZ_HED_MailtoRecord_t* record = nullptr;
    if (RZ_HED_Mailto_Parse(url, &record) == RZ_STAT_SUCCESS) RZ_HED_Mailto_DeleteRecord(record);
}

}  // namespace

void hed_mailto_fuzz_one(const std::uint8_t* data, std::size_t size) {
    std::vector<RZ_Ucs2> url;
    for (const char c : std::string("mailto:")) url.push_back(static_cast<RZ_Ucs2>(c));
    // Each byte becomes one unit without decoding, so the bytes C3 A9 arrive as 00C3 00A9. A zero
    // byte ends the URL early.
    for (std::size_t i = 0; i < size && data[i]; ++i) url.push_back(data[i]);
    url.push_back(0);
    ParseMailto(url.data());
    // The second pass adds no scheme, so the input also decides what stands before the colon.
    std::vector<RZ_Ucs2> wide(size / 2 + 1, 0);
    std::memcpy(wide.data(), data, size / 2 * 2);
    wide.back() = 0;
    ParseMailto(wide.data());
}
