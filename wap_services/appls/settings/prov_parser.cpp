// The provisioning document parser over the tiny DOM. Each characteristic
// has a parser of one shape: the record allocated with its lists, the
// children walked while the status is 1 (parms and nested characteristics
// told apart by the low 8 bits of their first attribute's token), the
// mandatory parameters and limits checked at the end, and the record
// appended to its parent's list whatever the status so that freeing the
// document frees it.
#include "prov_parser.h"

#include <cstdio>
#include <cstring>

#include "SimTrace.h"
#include "os_mem.h"
#include "prov_entries.h"
#include "rz_dom.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"

namespace {

// ---- The token dictionary: every name empty ----

constexpr RZ_Ucs2 kNoName[] = {0};

template <unsigned N>
struct Page {
    RZ_WBXML_TokenEntry_t tokens[N];
    RZ_Uint8 nameIndex[N];
};

template <unsigned R>
constexpr unsigned Count(const RZ_Uint8 (&ranges)[R][2]) {
    unsigned n = 0;
    for (unsigned r = 0; r < R; ++r) n += ranges[r][1] - ranges[r][0] + 1u;
    return n;
}

// Ascending tokens; every name is the same empty one, so any order is the
// name order.
template <unsigned N, unsigned R>
constexpr Page<N> MakePage(const RZ_Uint8 (&ranges)[R][2]) {
    Page<N> page{};
    unsigned n = 0;
    for (unsigned r = 0; r < R; ++r)
        for (unsigned t = ranges[r][0]; t <= ranges[r][1]; ++t) {
            page.tokens[n] = {t, kNoName};
            page.nameIndex[n] = static_cast<RZ_Uint8>(n);
            ++n;
        }
    return page;
}

constexpr RZ_Uint8 kTagRanges[][2] = {{0x05, 0x07}};
constexpr RZ_Uint8 kAttr0Ranges[][2] = {{0x05, 0x3F}, {0x45, 0x48}, {0x50, 0x5A}, {0x85, 0x8C}, {0x90, 0x95},
                                        {0x9A, 0x9E}, {0xA2, 0xB8}, {0xC5, 0xC5}, {0xCA, 0xD3}};
constexpr RZ_Uint8 kAttr1Ranges[][2] = {{0x05, 0x07}, {0x14, 0x14}, {0x1C, 0x1C}, {0x22, 0x24}, {0x2E, 0x3A},
                                        {0x86, 0x88}, {0x8D, 0x8E}, {0x90, 0x93}};
constexpr unsigned kTagCount = Count(kTagRanges);
constexpr unsigned kAttr0Count = Count(kAttr0Ranges);
constexpr unsigned kAttr1Count = Count(kAttr1Ranges);
constexpr Page<kTagCount> kTagPage = MakePage<kTagCount>(kTagRanges);
constexpr Page<kAttr0Count> kAttr0Page = MakePage<kAttr0Count>(kAttr0Ranges);
constexpr Page<kAttr1Count> kAttr1Page = MakePage<kAttr1Count>(kAttr1Ranges);

const RZ_WBXML_CodePage_t kTagPages[] = {{kTagCount, kTagPage.tokens, kTagPage.nameIndex}};
const RZ_WBXML_CodePage_t kAttributePages[] = {{kAttr0Count, kAttr0Page.tokens, kAttr0Page.nameIndex},
                                               {kAttr1Count, kAttr1Page.tokens, kAttr1Page.nameIndex}};

constexpr RZ_Uint32 kProvPublicId = 0x0B;
const RZ_WBXML_Dictionary_t kProvDictionary = {kProvPublicId, kNoName, 1, kTagPages, 2, kAttributePages};
const RZ_WBXML_Dictionary_t* const kDictionaries[] = {&kProvDictionary};

constexpr RZ_Uint16 kProvisioningDocTag = 0x05;

// ---- Memory and lists ----

template <class T>
T* NewRecord() {
    void* p = os_block_alloc(sizeof(T));
    if (p) std::memset(p, 0, sizeof(T));
    return static_cast<T*>(p);
}

void FreeString(RZ_Ucs2*& s) {
    if (s) RZ_Mem_Free(s);
    s = nullptr;
}

// Passwords and shared secrets are wiped before their blocks go back.
void FreeSecret(RZ_Ucs2*& s) {
    if (s) {
        volatile RZ_Ucs2* v = s;
        for (; *v; ++v) *v = 0;
    }
    FreeString(s);
}

// False when the node cannot be had (the payload stays the caller's).
bool Append(ProvList* list, void* payload) {
    RZ_ASSERT(list != nullptr);
    RZ_ASSERT((list->head == nullptr) == (list->numElements == 0));
    auto* node = NewRecord<ProvListNode>();
    if (!node) return false;
    node->payload = payload;
    if (list->tail)
        list->tail->next = node;
    else
        list->head = node;
    list->tail = node;
    ++list->numElements;
    return true;
}

using FreePayload = void (*)(void*);

void EmptyList(ProvList* list, FreePayload freePayload) {
    if (!list) return;
    while (ProvListNode* node = list->head) {
        list->head = node->next;
        if (node->payload) freePayload(node->payload);
        os_block_dealloc(node);
    }
    list->tail = nullptr;
    list->numElements = 0;
}

void FreeStringPayload(void* p) { RZ_Mem_Free(p); }
void FreeCellPayload(void* p) { os_block_dealloc(p); }

void FreePort(void* p) {
    auto* r = static_cast<ProvPort*>(p);
    FreeString(r->portNbr);
    EmptyList(&r->service, FreeCellPayload);
    os_block_dealloc(r);
}

void FreePxAuthInfo(void* p) {
    auto* r = static_cast<ProvPxAuthInfo*>(p);
    FreeString(r->pxAuthId);
    FreeSecret(r->pxAuthPw);
    os_block_dealloc(r);
}

void FreePxPhysical(void* p) {
    auto* r = static_cast<ProvPxPhysical*>(p);
    FreeString(r->physicalProxyId);
    EmptyList(&r->domain, FreeStringPayload);
    FreeString(r->pxAddr);
    FreeString(r->wspVersion);
    EmptyList(&r->toNapId, FreeStringPayload);
    EmptyList(&r->port, FreePort);
    os_block_dealloc(r);
}

void FreePxLogical(void* p) {
    auto* r = static_cast<ProvPxLogical*>(p);
    for (RZ_Ucs2** s : {&r->proxyId, &r->proxyProviderId, &r->name, &r->wspVersion, &r->startPage, &r->basAuthId})
        FreeString(*s);
    FreeSecret(r->proxyPw);
    FreeSecret(r->basAuthPw);
    EmptyList(&r->domain, FreeStringPayload);
    EmptyList(&r->pxAuthInfo, FreePxAuthInfo);
    EmptyList(&r->port, FreePort);
    EmptyList(&r->pxPhysical, FreePxPhysical);
    os_block_dealloc(r);
}

void FreeNapAuthInfo(void* p) {
    auto* r = static_cast<ProvNapAuthInfo*>(p);
    FreeString(r->authName);
    FreeSecret(r->authSecret);
    os_block_dealloc(r);
}

void FreeValidity(void* p) {
    auto* r = static_cast<ProvValidity*>(p);
    for (RZ_Ucs2** s : {&r->country, &r->network, &r->sid, &r->soc, &r->validUntil}) FreeString(*s);
    os_block_dealloc(r);
}

void FreeNapDef(void* p) {
    auto* r = static_cast<ProvNapDef*>(p);
    for (RZ_Ucs2** s : {&r->napId, &r->name, &r->napAddress, &r->localAddr}) FreeString(*s);
    EmptyList(&r->bearer, FreeCellPayload);
    EmptyList(&r->napAuthInfo, FreeNapAuthInfo);
    EmptyList(&r->validity, FreeValidity);
    os_block_dealloc(r);
}

void FreeBootstrap(void* p) {
    auto* r = static_cast<ProvBootstrap*>(p);
    for (RZ_Ucs2** s : {&r->name, &r->country, &r->provUrl, &r->contextAllow}) FreeString(*s);
    EmptyList(&r->network, FreeStringPayload);
    EmptyList(&r->proxyId, FreeStringPayload);
    os_block_dealloc(r);
}

void FreeVendorConfig(void* p) {
    auto* r = static_cast<ProvVendorConfig*>(p);
    FreeString(r->name);
    os_block_dealloc(r);
}

void FreeAppAddr(void* p) {
    auto* r = static_cast<ProvAppAddr*>(p);
    FreeString(r->addr);
    EmptyList(&r->port, FreePort);
    os_block_dealloc(r);
}

void FreeAppAuthPayload(void* p) { WapParser_AppAuthFree(static_cast<ProvAppAuth*>(p)); }

void FreeResourcePayload(void* p) {
    auto* r = static_cast<ProvResource*>(p);
    WapParser_ResourceFree(&r);
}

void FreeApplication(void* p) {
    auto* r = static_cast<ProvApplication*>(p);
    for (RZ_Ucs2** s : {&r->providerId, &r->aAccept, &r->name, &r->aProtocol}) FreeString(*s);
    EmptyList(&r->toProxy, FreeStringPayload);
    EmptyList(&r->toNapId, FreeStringPayload);
    EmptyList(&r->addr, FreeStringPayload);
    EmptyList(&r->appAddr, FreeAppAddr);
    EmptyList(&r->appAuth, FreeAppAuthPayload);
    EmptyList(&r->resource, FreeResourcePayload);
    os_block_dealloc(r);
}

void FreeAccessRule(void* p) {
    auto* r = static_cast<ProvAccessRule*>(p);
    FreeString(r->rule);
    EmptyList(&r->appId, FreeCellPayload);
    EmptyList(&r->portNbr, FreeStringPayload);
    EmptyList(&r->domain, FreeStringPayload);
    EmptyList(&r->toNapId, FreeStringPayload);
    EmptyList(&r->toProxy, FreeStringPayload);
    os_block_dealloc(r);
}

void FreeAccess(void* p) {
    auto* r = static_cast<ProvAccess*>(p);
    EmptyList(&r->rules, FreeAccessRule);
    os_block_dealloc(r);
}

void FreeDocList(ProvList*& list, FreePayload freePayload) {
    if (!list) return;
    EmptyList(list, freePayload);
    os_block_dealloc(list);
    list = nullptr;
}

// Appends the record, or frees it when no node can be had: 1 or 10.
RZ_Status_t AppendRecord(ProvList* list, void* record, FreePayload freeRecord, RZ_Status_t status) {
    if (Append(list, record)) return status;
    freeRecord(record);
    return PROV_PARSE_NO_MEMORY;
}

// ---- Reading parms ----

void Trace(const char* text) { RZ_Logger_Log(1, text); }
void TraceToken(const char* format, RZ_Uint8 token) { RZ_Logger_Log(1, format, static_cast<int>(token)); }

// The low 8 bits of the element's first attribute token, with the handle
// left on its second attribute (a parm's value) or, without one, on the
// first; 0 when the attributes cannot be read.
RZ_Uint8 ReadParmToken(const RZ_DOM_Node_t* element, RZ_DOM_AttributeHandle* handle, RZ_Uint8* page) {
    RZ_DOM_AttributeListHandle list;
    if (RZ_DOM_Node_getNodeType(element) != RZ_DOM_ELEMENT_NODE) return 0;
    if (RZ_DOM_ElementNode_getAttributeListHandle(element, &list) != RZ_STAT_SUCCESS) return 0;
    if (RZ_DOM_AttributeListHandle_getNextAttribute(&list, handle) != RZ_STAT_WBXML_ITERATE_MORE) return 0;
    const RZ_Uint32 token = RZ_DOM_AttributeHandle_getToken(handle);
    if (page) *page = static_cast<RZ_Uint8>(token >> 8);
    RZ_DOM_AttributeHandle next;
    const RZ_Status_t status = RZ_DOM_AttributeListHandle_getNextAttribute(&list, &next);
    if (status == RZ_STAT_WBXML_ITERATE_MORE)
        *handle = next;
    else if (status != RZ_STAT_WBXML_ITERATE_DONE)
        return 0;
    return static_cast<RZ_Uint8>(token & 0xFF);
}

// The handle's whole value as a new UCS-2 string (null for an empty one).
RZ_Status_t ReadValue(RZ_DOM_AttributeHandle* handle, RZ_Uint32 encoding, RZ_Ucs2** out) {
    *out = nullptr;
    RZ_String_t value{};
    RZ_Status_t status = RZ_DOM_AttributeHandle_getValue(handle, &value);
    if (status == RZ_STAT_SUCCESS) status = RZ_String_stringToUCS2Char(&value, encoding, out);
    RZ_String_deleteStorage(&value);
    if (status == RZ_STAT_SUCCESS) return status;
    if (*out) FreeString(*out);
    return status == RZ_STAT_OUT_OF_MEMORY || status == RZ_STAT_DOM_ERROR ? PROV_PARSE_NO_MEMORY : status;
}

// A "first" string: read only while the field is empty.
RZ_Status_t ReadFirst(RZ_DOM_AttributeHandle* handle, RZ_Uint32 encoding, RZ_Ucs2** field) {
    if (*field) return PROV_PARSE_SUCCESS;
    return ReadValue(handle, encoding, field);
}

// A string appended to a list (an empty value appends nothing).
RZ_Status_t ReadIntoList(RZ_DOM_AttributeHandle* handle, RZ_Uint32 encoding, ProvList* list) {
    RZ_Ucs2* s = nullptr;
    const RZ_Status_t status = ReadValue(handle, encoding, &s);
    if (status != PROV_PARSE_SUCCESS || !s) return status;
    if (Append(list, s)) return status;
    RZ_Mem_Free(s);
    return PROV_PARSE_NO_MEMORY;
}

RZ_Status_t AppendCell(ProvList* list, std::uint32_t value) {
    auto* cell = NewRecord<std::uint32_t>();
    if (!cell) return PROV_PARSE_NO_MEMORY;
    *cell = value;
    if (Append(list, cell)) return PROV_PARSE_SUCCESS;
    os_block_dealloc(cell);
    return PROV_PARSE_NO_MEMORY;
}

std::uint32_t Length(const RZ_Ucs2* s) {
    std::uint32_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

bool Within(const RZ_Ucs2* s, int kind) { return !s || ProvSettings_CheckLength(kind, Length(s)); }
bool UrlOk(const RZ_Ucs2* s) { return !s || ProvSettings_CheckUrl(s); }


// ---- Coded values ----

using TokenMap = std::uint32_t (*)(RZ_Uint8 token);

// The first value part's token through the map; 0 (and the map's "other"
// code) when the parm has no value part.
RZ_Status_t DecodeToken(RZ_DOM_AttributeHandle* handle, TokenMap map, std::uint32_t* value) {
    RZ_DOM_AttrVal_t part{};
    if (RZ_DOM_AttributeHandle_getNextVal(handle, &part) != RZ_STAT_WBXML_ITERATE_MORE) {
        *value = map(0);
        return PROV_PARSE_REJECTED;
    }
    *value = map(static_cast<RZ_Uint8>(RZ_DOM_AttrVal_getToken(&part) & 0xFF));
    return PROV_PARSE_SUCCESS;
}

std::uint32_t MapCallType(RZ_Uint8 t) { return t >= 0x90 && t <= 0x95 ? t - 0x90u : 6u; }
std::uint32_t MapBearer(RZ_Uint8 t) { return t >= 0xA2 && t <= 0xB8 ? t - 0xA2u + 1u : 0u; }
std::uint32_t MapNapAddrType(RZ_Uint8 t) { return t >= 0x85 && t <= 0x8C ? t - 0x85u + 1u : 0u; }
std::uint32_t MapLocalAddrType(RZ_Uint8 t) { return t == 0x85 ? 1u : t == 0x86 ? 2u : 0u; }
std::uint32_t MapPxAddrType(RZ_Uint8 t) { return t >= 0x85 && t <= 0x88 ? t - 0x85u + 1u : 0u; }
std::uint32_t MapAddrType(RZ_Uint8 t) { return t >= 0x86 && t <= 0x88 ? t - 0x86u + 2u : 1u; }
std::uint32_t MapAuthType(RZ_Uint8 t) { return t == 0x9A ? 1u : t == 0x9B ? 2u : 3u; }
std::uint32_t MapPxAuthType(RZ_Uint8 t) { return t >= 0x9C && t <= 0x9E ? t - 0x9Cu + 2u : 1u; }
std::uint32_t MapPpgAuthType(RZ_Uint8 t) { return t == 0x9C ? 2u : t == 0x9D ? 3u : 1u; }
std::uint32_t MapAAuthLevel(RZ_Uint8 t) { return t == 0x8D ? 1u : t == 0x8E ? 2u : 3u; }
std::uint32_t MapService(RZ_Uint8 t) {
    switch (t) {
        case 0xCA: return 1;
        case 0xCB: return 2;
        case 0xCC: return 3;
        case 0xCD: return 4;
        case 0xCE: return 6;
        case 0xCF: return 5;
        default: return 0;
    }
}

// The first value part as UCS-2 text.
RZ_Status_t FirstPartText(RZ_Uint32 encoding, const RZ_DOM_AttrVal_t* part, RZ_Ucs2** text) {
    *text = nullptr;
    RZ_String_t s{};
    RZ_Status_t status = RZ_DOM_AttrVal_toString(part, &s, encoding);
    if (status == RZ_STAT_SUCCESS) status = RZ_String_stringToUCS2Char(&s, encoding, text);
    RZ_String_deleteStorage(&s);
    return status;
}

struct TextCode {
    const char* text;
    std::uint32_t code;
};

RZ_Status_t DecodeText(RZ_DOM_AttributeHandle* handle, RZ_Uint32 encoding, const TextCode* table, unsigned count,
                       RZ_Uint8 token, std::uint32_t tokenCode, std::uint32_t* value) {
    *value = 0;
    RZ_DOM_AttrVal_t part{};
    if (RZ_DOM_AttributeHandle_getNextVal(handle, &part) != RZ_STAT_WBXML_ITERATE_MORE) return PROV_PARSE_REJECTED;
    if (token && (RZ_DOM_AttrVal_getToken(&part) & 0xFF) == token) {
        *value = tokenCode;
        return PROV_PARSE_SUCCESS;
    }
    RZ_Ucs2* text = nullptr;
    const RZ_Status_t status = FirstPartText(encoding, &part, &text);
    if (status != RZ_STAT_SUCCESS) return status;
    for (unsigned i = 0; i < count; ++i)
        if (WapParser_TextIs(text, table[i].text)) {
            *value = table[i].code;
            break;
        }
    FreeString(text);
    return PROV_PARSE_SUCCESS;
}

constexpr TextCode kLinkSpeeds[] = {{"9600", 2}, {"14400", 3}, {"19200", 4}, {"28800", 5}, {"38400", 6}, {"43200", 7}};
constexpr TextCode kAppIds[] = {{"w0", 1}, {"w2", 1}, {"w4", 2}, {"w5", 3}};

RZ_Status_t DecodeLinkSpeed(RZ_DOM_AttributeHandle* h, RZ_Uint32 encoding, std::uint32_t* value) {
    return DecodeText(h, encoding, kLinkSpeeds, 6, 0xC5, 1, value);
}
RZ_Status_t DecodeAppId(RZ_DOM_AttributeHandle* h, RZ_Uint32 encoding, std::uint32_t* value) {
    return DecodeText(h, encoding, kAppIds, 4, 0, 0, value);
}

// PUSHENABLED and PULLENABLED: the whole value "1" gives 1.
RZ_Status_t DecodeEnabled(RZ_DOM_AttributeHandle* h, RZ_Uint32 encoding, std::uint8_t* flag) {
    RZ_DOM_AttributeHandle probe = *h;
    RZ_DOM_AttrVal_t part{};
    if (RZ_DOM_AttributeHandle_getNextVal(&probe, &part) != RZ_STAT_WBXML_ITERATE_MORE) return PROV_PARSE_REJECTED;
    RZ_Ucs2* text = nullptr;
    const RZ_Status_t status = ReadValue(h, encoding, &text);
    if (status != PROV_PARSE_SUCCESS) return status;
    *flag = WapParser_TextIs(text, "1") ? 1 : 0;
    FreeString(text);
    return status;
}

// AAUTHTYPE: "HTTP-" "BASIC" "," "DIGEST" ... in page-1 value tokens, at most
// four entries; the records keep the first. Always succeeds.
std::uint32_t DecodeAAuthType(RZ_DOM_AttributeHandle* h) {
    std::uint32_t entries[4] = {};
    enum { kStart, kAfterHttp, kAfterEntry, kAfterComma, kStop };
    int state = kStart;
    unsigned n = 0;
    RZ_DOM_AttrVal_t part{};
    while (state != kStop && n < 4 && RZ_DOM_AttributeHandle_getNextVal(h, &part) == RZ_STAT_WBXML_ITERATE_MORE) {
        const RZ_Uint8 t =
            part.kind == RZ_TINYDOM_VALUE_TOKEN ? static_cast<RZ_Uint8>(RZ_DOM_AttrVal_getToken(&part) & 0xFF) : 0;
        switch (t) {
            case 0x91:
                state = state == kStart || state == kAfterComma ? kAfterHttp : kStop;
                break;
            case 0x92:
            case 0x93:
                if (state == kAfterHttp) {
                    entries[n++] = t == 0x92 ? 1 : 2;
                    state = kAfterEntry;
                } else if (state == kStart || state == kAfterComma) {
                    entries[n++] = t == 0x92 ? 3 : 4;
                    state = kAfterEntry;
                } else {
                    state = kStop;
                }
                break;
            case 0x90:
                state = state == kAfterEntry ? kAfterComma : kStop;
                break;
            default:
                entries[n] = 5;
                state = kStop;
                break;
        }
    }
    return entries[0];
}

// ---- The walk of a characteristic ----

struct Parser {
    RZ_Uint32 encoding;
};

constexpr RZ_Status_t kUnknown = 0xFFFFFFFFu;

// Calls `parm(token, child, handle)` for each child while the status is 1;
// it answers kUnknown for a token the characteristic does not know, which
// is traced with `unknown` (and the token when `withToken`).
template <class F>
RZ_Status_t Walk(const RZ_DOM_Node_t* element, const char* unknown, bool withToken, F&& parm) {
    RZ_Status_t status = PROV_PARSE_SUCCESS;
    for (RZ_DOM_Node_t* child = RZ_DOM_Node_getFirstChild(element); child && status == PROV_PARSE_SUCCESS;
         child = RZ_DOM_Node_getNextSibling(child)) {
        RZ_DOM_AttributeHandle handle;
        const RZ_Uint8 token = ReadParmToken(child, &handle, nullptr);
        if (token == 0) {
            Trace("ERROR: Not able to read the token\n");
            continue;
        }
        const RZ_Status_t s = parm(token, child, &handle);
        if (s == kUnknown) {
            if (withToken)
                TraceToken(unknown, token);
            else
                Trace(unknown);
            continue;
        }
        status = s;
    }
    return status;
}

RZ_Status_t ParsePort(Parser& p, const RZ_DOM_Node_t* element, ProvList* parent) {
    auto* r = NewRecord<ProvPort>();
    if (!r) return PROV_PARSE_NO_MEMORY;
    RZ_Status_t status = Walk(element, "ERROR: Unknown PORT element\n", false,
                              [&](RZ_Uint8 token, const RZ_DOM_Node_t*, RZ_DOM_AttributeHandle* h) -> RZ_Status_t {
                                  switch (token) {
                                      case 0x23: return ReadFirst(h, p.encoding, &r->portNbr);
                                      case 0x24: {
                                          std::uint32_t v = 0;
                                          const RZ_Status_t s = DecodeToken(h, MapService, &v);
                                          const RZ_Status_t a = AppendCell(&r->service, v);
                                          return a != PROV_PARSE_SUCCESS ? a : s;
                                      }
                                      default: return kUnknown;
                                  }
                              });
    if (status == PROV_PARSE_SUCCESS && !r->portNbr) status = PROV_PARSE_REJECTED;
    return AppendRecord(parent, r, FreePort, status);
}

RZ_Status_t ParsePxAuthInfo(Parser& p, const RZ_DOM_Node_t* element, ProvList* parent) {
    auto* r = NewRecord<ProvPxAuthInfo>();
    if (!r) return PROV_PARSE_NO_MEMORY;
    bool haveType = false;
    RZ_Status_t status = Walk(element, "ERROR: Unknown PXAUTHINFO element\n", false,
                              [&](RZ_Uint8 token, const RZ_DOM_Node_t*, RZ_DOM_AttributeHandle* h) -> RZ_Status_t {
                                  switch (token) {
                                      case 0x19:
                                          if (haveType) return PROV_PARSE_SUCCESS;
                                          haveType = true;
                                          return DecodeToken(h, MapPxAuthType, &r->pxAuthType);
                                      case 0x1A: return ReadFirst(h, p.encoding, &r->pxAuthId);
                                      case 0x1B: return ReadFirst(h, p.encoding, &r->pxAuthPw);
                                      default: return kUnknown;
                                  }
                              });
    if (status == PROV_PARSE_SUCCESS && !haveType) status = PROV_PARSE_REJECTED;
    return AppendRecord(parent, r, FreePxAuthInfo, status);
}

constexpr unsigned kDomainMax = 4;

RZ_Status_t ParsePxPhysical(Parser& p, const RZ_DOM_Node_t* element, ProvList* parent) {
    auto* r = NewRecord<ProvPxPhysical>();
    if (!r) return PROV_PARSE_NO_MEMORY;
    r->pxAddrType = 1;
    bool haveAddrType = false;
    RZ_Status_t status =
        Walk(element, "ERROR: Unknown PXPHYSICAL element\n", false,
             [&](RZ_Uint8 token, const RZ_DOM_Node_t* child, RZ_DOM_AttributeHandle* h) -> RZ_Status_t {
                 switch (token) {
                     case 0x2F: return ReadFirst(h, p.encoding, &r->physicalProxyId);
                     case 0x17:
                         if (r->domain.numElements >= kDomainMax) return PROV_PARSE_SUCCESS;
                         return ReadIntoList(h, p.encoding, &r->domain);
                     case 0x20: return ReadFirst(h, p.encoding, &r->pxAddr);
                     case 0x2E: return ReadFirst(h, p.encoding, &r->wspVersion);
                     case 0x22: return ReadIntoList(h, p.encoding, &r->toNapId);
                     case 0x53: return ParsePort(p, child, &r->port);
                     case 0x1F: return DecodeEnabled(h, p.encoding, &r->pushEnabled);
                     case 0x47: return DecodeEnabled(h, p.encoding, &r->pullEnabled);
                     case 0x21:
                         if (haveAddrType) return PROV_PARSE_SUCCESS;
                         haveAddrType = true;
                         return DecodeToken(h, MapPxAddrType, &r->pxAddrType);
                     default: return kUnknown;
                 }
             });
    if (status == PROV_PARSE_SUCCESS &&
        (!r->physicalProxyId || !r->pxAddr || !Within(r->pxAddr, PROV_LENGTH_PROXY_ADDRESS)))
        status = PROV_PARSE_REJECTED;
    return AppendRecord(parent, r, FreePxPhysical, status);
}

RZ_Status_t ParsePxLogical(Parser& p, const RZ_DOM_Node_t* element, ProvList* parent) {
    auto* r = NewRecord<ProvPxLogical>();
    if (!r) return PROV_PARSE_NO_MEMORY;
    bool havePpg = false;
    RZ_Status_t status =
        Walk(element, "ERROR: Unknown PXLOGICAL element\n", false,
             [&](RZ_Uint8 token, const RZ_DOM_Node_t* child, RZ_DOM_AttributeHandle* h) -> RZ_Status_t {
                 switch (token) {
                     case 0x15: return ReadFirst(h, p.encoding, &r->proxyId);
                     case 0x16: return ReadFirst(h, p.encoding, &r->proxyProviderId);
                     case 0x3E: return ReadFirst(h, p.encoding, &r->proxyPw);
                     case 0x07: {
                         if (r->name) return PROV_PARSE_SUCCESS;
                         const RZ_Status_t s = ReadValue(h, p.encoding, &r->name);
                         return s == PROV_PARSE_SUCCESS && !Within(r->name, PROV_LENGTH_NAME) ? PROV_PARSE_REJECTED : s;
                     }
                     case 0x17:
                         if (r->domain.numElements >= kDomainMax) return PROV_PARSE_SUCCESS;
                         return ReadIntoList(h, p.encoding, &r->domain);
                     case 0x2B: r->master = 1; return PROV_PARSE_SUCCESS;
                     case 0x2A: r->trust = 1; return PROV_PARSE_SUCCESS;
                     case 0x1F: return DecodeEnabled(h, p.encoding, &r->pushEnabled);
                     case 0x47: return DecodeEnabled(h, p.encoding, &r->pullEnabled);
                     case 0x2E: return ReadFirst(h, p.encoding, &r->wspVersion);
                     case 0x1C: {
                         if (r->startPage) return PROV_PARSE_SUCCESS;
                         const RZ_Status_t s = ReadValue(h, p.encoding, &r->startPage);
                         return s == PROV_PARSE_SUCCESS && !UrlOk(r->startPage) ? PROV_PARSE_REJECTED : s;
                     }
                     case 0x1D: return ReadFirst(h, p.encoding, &r->basAuthId);
                     case 0x1E: return ReadFirst(h, p.encoding, &r->basAuthPw);
                     case 0x59: return ParsePxAuthInfo(p, child, &r->pxAuthInfo);
                     case 0x53: return ParsePort(p, child, &r->port);
                     case 0x52: return ParsePxPhysical(p, child, &r->pxPhysical);
                     case 0x3F:
                         if (havePpg) return PROV_PARSE_SUCCESS;
                         havePpg = true;
                         return DecodeToken(h, MapPpgAuthType, &r->ppgAuthType);
                     default: return kUnknown;
                 }
             });
    if (status == PROV_PARSE_SUCCESS && (!r->proxyId || !r->name)) status = PROV_PARSE_REJECTED;
    return AppendRecord(parent, r, FreePxLogical, status);
}

RZ_Status_t ParseNapAuthInfo(Parser& p, const RZ_DOM_Node_t* element, ProvList* parent) {
    auto* r = NewRecord<ProvNapAuthInfo>();
    if (!r) return PROV_PARSE_NO_MEMORY;
    bool haveType = false;
    RZ_Status_t status = Walk(element, "ERROR: Unknown NAPDEF->AUTHINFO element\n", false,
                              [&](RZ_Uint8 token, const RZ_DOM_Node_t*, RZ_DOM_AttributeHandle* h) -> RZ_Status_t {
                                  switch (token) {
                                      case 0x0C:
                                          if (haveType) return PROV_PARSE_SUCCESS;
                                          haveType = true;
                                          return DecodeToken(h, MapAuthType, &r->authType);
                                      case 0x0D: {
                                          if (r->authName) return PROV_PARSE_SUCCESS;
                                          const RZ_Status_t s = ReadValue(h, p.encoding, &r->authName);
                                          return s == PROV_PARSE_SUCCESS && !Within(r->authName, PROV_LENGTH_AUTH_NAME)
                                                     ? PROV_PARSE_REJECTED
                                                     : s;
                                      }
                                      case 0x0E: {
                                          if (r->authSecret) return PROV_PARSE_SUCCESS;
                                          const RZ_Status_t s = ReadValue(h, p.encoding, &r->authSecret);
                                          return s == PROV_PARSE_SUCCESS &&
                                                         !Within(r->authSecret, PROV_LENGTH_AUTH_SECRET)
                                                     ? PROV_PARSE_REJECTED
                                                     : s;
                                      }
                                      default: return kUnknown;
                                  }
                              });
    if (status == PROV_PARSE_SUCCESS && !haveType) status = PROV_PARSE_REJECTED;
    return AppendRecord(parent, r, FreeNapAuthInfo, status);
}

RZ_Status_t ParseValidity(Parser& p, const RZ_DOM_Node_t* element, ProvList* parent) {
    auto* r = NewRecord<ProvValidity>();
    if (!r) return PROV_PARSE_NO_MEMORY;
    const RZ_Status_t status =
        Walk(element, "ERROR: Unknown NAPDEF->VALIDITY element\n", false,
             [&](RZ_Uint8 token, const RZ_DOM_Node_t*, RZ_DOM_AttributeHandle* h) -> RZ_Status_t {
                 switch (token) {
                     case 0x12: return ReadFirst(h, p.encoding, &r->country);
                     case 0x13: return ReadFirst(h, p.encoding, &r->network);
                     case 0x2C: return ReadFirst(h, p.encoding, &r->sid);
                     case 0x2D: return ReadFirst(h, p.encoding, &r->soc);
                     case 0x0B: return ReadFirst(h, p.encoding, &r->validUntil);
                     default: return kUnknown;
                 }
             });
    return AppendRecord(parent, r, FreeValidity, status);
}

RZ_Status_t ParseNapDef(Parser& p, const RZ_DOM_Node_t* element, ProvList* parent) {
    auto* r = NewRecord<ProvNapDef>();
    if (!r) return PROV_PARSE_NO_MEMORY;
    r->napAddrType = 3;
    r->localAddrType = 2;
    bool haveAddrType = false, haveCallType = false, haveLocalType = false, haveSpeed = false;
    RZ_Status_t status =
        Walk(element, "ERROR: Unknown NAPDEF element. Token = %d\n", true,
             [&](RZ_Uint8 token, const RZ_DOM_Node_t* child, RZ_DOM_AttributeHandle* h) -> RZ_Status_t {
                 if (token == 0x0F || token == 0x26 || (token >= 0x31 && token <= 0x3C)) return PROV_PARSE_SUCCESS;
                 switch (token) {
                     case 0x11: return ReadFirst(h, p.encoding, &r->napId);
                     case 0x07: return ReadFirst(h, p.encoding, &r->name);
                     case 0x08: return ReadFirst(h, p.encoding, &r->napAddress);
                     case 0x27: return ReadFirst(h, p.encoding, &r->localAddr);
                     case 0x14: r->internet = 1; return PROV_PARSE_SUCCESS;
                     case 0x10: {
                         std::uint32_t v = 0;
                         const RZ_Status_t s = DecodeToken(h, MapBearer, &v);
                         return s == PROV_PARSE_SUCCESS ? AppendCell(&r->bearer, v) : s;
                     }
                     case 0x09:
                         if (haveAddrType) return PROV_PARSE_SUCCESS;
                         haveAddrType = true;
                         return DecodeToken(h, MapNapAddrType, &r->napAddrType);
                     case 0x0A:
                         if (haveCallType) return PROV_PARSE_SUCCESS;
                         haveCallType = true;
                         return DecodeToken(h, MapCallType, &r->callType);
                     case 0x28:
                         if (haveLocalType) return PROV_PARSE_SUCCESS;
                         haveLocalType = true;
                         return DecodeToken(h, MapLocalAddrType, &r->localAddrType);
                     case 0x5A: return ParseNapAuthInfo(p, child, &r->napAuthInfo);
                     case 0x54: return ParseValidity(p, child, &r->validity);
                     case 0x25:
                         if (haveSpeed) return PROV_PARSE_SUCCESS;
                         haveSpeed = true;
                         return DecodeLinkSpeed(h, p.encoding, &r->linkSpeed);
                     default: return kUnknown;
                 }
             });
    if (status == PROV_PARSE_SUCCESS) {
        if (!r->napId || !r->name || !r->napAddress)
            status = PROV_PARSE_REJECTED;
        else if (r->napAddrType == 3 && !Within(r->napAddress, PROV_LENGTH_E164_ADDRESS))
            status = PROV_PARSE_REJECTED;
        else if (r->napAddrType == 5 && !Within(r->napAddress, PROV_LENGTH_APN_ADDRESS))
            status = PROV_PARSE_REJECTED;
        else if (!Within(r->name, PROV_LENGTH_NAME))
            status = PROV_PARSE_REJECTED;
    }
    return AppendRecord(parent, r, FreeNapDef, status);
}

RZ_Status_t ParseBootstrap(Parser& p, const RZ_DOM_Node_t* element, ProvList* parent) {
    auto* r = NewRecord<ProvBootstrap>();
    if (!r) return PROV_PARSE_NO_MEMORY;
    const RZ_Status_t status =
        Walk(element, "ERROR: Unknown BOOTSTRAP element\n", false,
             [&](RZ_Uint8 token, const RZ_DOM_Node_t*, RZ_DOM_AttributeHandle* h) -> RZ_Status_t {
                 switch (token) {
                     case 0x07: return ReadFirst(h, p.encoding, &r->name);
                     case 0x13: return ReadIntoList(h, p.encoding, &r->network);
                     case 0x12: return ReadFirst(h, p.encoding, &r->country);
                     case 0x15: return ReadIntoList(h, p.encoding, &r->proxyId);
                     case 0x18: return ReadFirst(h, p.encoding, &r->provUrl);
                     case 0x29: return ReadFirst(h, p.encoding, &r->contextAllow);
                     default: return kUnknown;
                 }
             });
    return AppendRecord(parent, r, FreeBootstrap, status);
}

RZ_Status_t ParseVendorConfig(Parser& p, const RZ_DOM_Node_t* element, ProvList* parent) {
    auto* r = NewRecord<ProvVendorConfig>();
    if (!r) return PROV_PARSE_NO_MEMORY;
    RZ_Status_t status = Walk(element, "ERROR: Unknown VENDORCONFIG element\n", false,
                              [&](RZ_Uint8 token, const RZ_DOM_Node_t*, RZ_DOM_AttributeHandle* h) -> RZ_Status_t {
                                  return token == 0x07 ? ReadFirst(h, p.encoding, &r->name) : kUnknown;
                              });
    if (status == PROV_PARSE_SUCCESS && !r->name) status = PROV_PARSE_REJECTED;
    return AppendRecord(parent, r, FreeVendorConfig, status);
}

RZ_Status_t ParseAppAddr(Parser& p, const RZ_DOM_Node_t* element, ProvList* parent) {
    auto* r = NewRecord<ProvAppAddr>();
    if (!r) return PROV_PARSE_NO_MEMORY;
    bool haveType = false;
    RZ_Status_t status =
        Walk(element, "ERROR: Unknown APPADDR element\n", false,
             [&](RZ_Uint8 token, const RZ_DOM_Node_t* child, RZ_DOM_AttributeHandle* h) -> RZ_Status_t {
                 switch (token) {
                     case 0x35:
                         if (haveType) return PROV_PARSE_SUCCESS;
                         haveType = true;
                         return DecodeToken(h, MapAddrType, &r->addrType);
                     case 0x34: return ReadFirst(h, p.encoding, &r->addr);
                     case 0x53: return ParsePort(p, child, &r->port);
                     default: return kUnknown;
                 }
             });
    if (status == PROV_PARSE_SUCCESS && (!r->addr || (!haveType && !UrlOk(r->addr)))) status = PROV_PARSE_REJECTED;
    return AppendRecord(parent, r, FreeAppAddr, status);
}

RZ_Status_t ParseAppAuth(Parser& p, const RZ_DOM_Node_t* element, ProvList* parent) {
    ProvAppAuth* r = WapParser_AppAuthNew();
    if (!r) return PROV_PARSE_NO_MEMORY;
    bool haveLevel = false, haveType = false;
    const RZ_Status_t status =
        Walk(element, "ERROR: Unknown APPAAUTH element\n", false,
             [&](RZ_Uint8 token, const RZ_DOM_Node_t*, RZ_DOM_AttributeHandle* h) -> RZ_Status_t {
                 switch (token) {
                     case 0x30:
                         if (haveLevel) return PROV_PARSE_SUCCESS;
                         haveLevel = true;
                         return DecodeToken(h, MapAAuthLevel, &r->level);
                     case 0x33:
                         if (!haveType) r->type = DecodeAAuthType(h);
                         haveType = true;
                         return PROV_PARSE_SUCCESS;
                     case 0x31: return ReadFirst(h, p.encoding, &r->name);
                     case 0x32: return ReadFirst(h, p.encoding, &r->secret);
                     case 0x2F: return ReadFirst(h, p.encoding, &r->data);
                     default: return kUnknown;
                 }
             });
    return AppendRecord(parent, r, FreeAppAuthPayload, status);
}

RZ_Status_t ParseResource(Parser& p, const RZ_DOM_Node_t* element, ProvList* parent) {
    ProvResource* r = WapParser_ResourceNew();
    if (!r) return PROV_PARSE_NO_MEMORY;
    bool haveType = false;
    RZ_Status_t status =
        Walk(element, "ERROR: Unknown RESOURCE element\n", false,
             [&](RZ_Uint8 token, const RZ_DOM_Node_t*, RZ_DOM_AttributeHandle* h) -> RZ_Status_t {
                 switch (token) {
                     case 0x3A: {
                         if (r->uri) return PROV_PARSE_SUCCESS;
                         const RZ_Status_t s = ReadValue(h, p.encoding, &r->uri);
                         return s == PROV_PARSE_SUCCESS && !UrlOk(r->uri) ? PROV_PARSE_REJECTED : s;
                     }
                     case 0x07: return ReadFirst(h, p.encoding, &r->name);
                     case 0x33:
                         if (!haveType) r->authType = DecodeAAuthType(h);
                         haveType = true;
                         return PROV_PARSE_SUCCESS;
                     case 0x2E: {
                         RZ_Ucs2* s = nullptr;
                         const RZ_Status_t read = ReadValue(h, p.encoding, &s);
                         if (read != PROV_PARSE_SUCCESS) return read;
                         FreeString(r->accept);
                         r->accept = s;
                         return read;
                     }
                     case 0x31: return ReadFirst(h, p.encoding, &r->authName);
                     case 0x32: return ReadFirst(h, p.encoding, &r->authSecret);
                     case 0x2F: return ReadFirst(h, p.encoding, &r->authData);
                     case 0x1C: r->startPage = 1; return PROV_PARSE_SUCCESS;
                     default: return kUnknown;
                 }
             });
    if (status == PROV_PARSE_SUCCESS && !r->uri) status = PROV_PARSE_REJECTED;
    return AppendRecord(parent, r, FreeResourcePayload, status);
}

RZ_Status_t ParseApplication(Parser& p, const RZ_DOM_Node_t* element, ProvList* parent) {
    auto* r = NewRecord<ProvApplication>();
    if (!r) return PROV_PARSE_NO_MEMORY;
    RZ_Status_t status =
        Walk(element, "ERROR: Unknown APPLICATION element\n", false,
             [&](RZ_Uint8 token, const RZ_DOM_Node_t* child, RZ_DOM_AttributeHandle* h) -> RZ_Status_t {
                 switch (token) {
                     case 0x36:
                         if (r->appId != 0) return PROV_PARSE_SUCCESS;
                         return DecodeAppId(h, p.encoding, &r->appId);
                     case 0x38: return ReadFirst(h, p.encoding, &r->providerId);
                     case 0x2E: return ReadFirst(h, p.encoding, &r->aAccept);
                     case 0x07: return ReadFirst(h, p.encoding, &r->name);
                     case 0x37: return ReadFirst(h, p.encoding, &r->aProtocol);
                     case 0x39: return ReadIntoList(h, p.encoding, &r->toProxy);
                     case 0x22: return ReadIntoList(h, p.encoding, &r->toNapId);
                     case 0x34: return ReadIntoList(h, p.encoding, &r->addr);
                     case 0x56: return ParseAppAddr(p, child, &r->appAddr);
                     case 0x57: return ParseAppAuth(p, child, &r->appAuth);
                     case 0x59: return ParseResource(p, child, &r->resource);
                     default: return kUnknown;
                 }
             });
    if (status == PROV_PARSE_SUCCESS && r->appId == 0) status = PROV_PARSE_REJECTED;
    return AppendRecord(parent, r, FreeApplication, status);
}

// A sequence of rules, each opened by its RULE parm.
RZ_Status_t ParseAccess(Parser& p, const RZ_DOM_Node_t* element, ProvList* parent) {
    auto* r = NewRecord<ProvAccess>();
    if (!r) return PROV_PARSE_NO_MEMORY;
    ProvAccessRule* open = nullptr;
    RZ_Status_t status =
        Walk(element, "ERROR: Unknown ACCESSelement\n", false,
             [&](RZ_Uint8 token, const RZ_DOM_Node_t*, RZ_DOM_AttributeHandle* h) -> RZ_Status_t {
                 if (token == 0x3B) {
                     if (open && !Append(&r->rules, open)) {
                         FreeAccessRule(open);
                         open = nullptr;
                         return PROV_PARSE_NO_MEMORY;
                     }
                     open = NewRecord<ProvAccessRule>();
                     if (!open) return PROV_PARSE_NO_MEMORY;
                     ReadValue(h, p.encoding, &open->rule);
                     return PROV_PARSE_SUCCESS;
                 }
                 if (token != 0x36 && token != 0x23 && token != 0x17 && token != 0x22 && token != 0x39) return kUnknown;
                 if (!open) return PROV_PARSE_REJECTED;
                 switch (token) {
                     case 0x36: {
                         std::uint32_t v = 0;
                         const RZ_Status_t s = DecodeAppId(h, p.encoding, &v);
                         return s == PROV_PARSE_SUCCESS ? AppendCell(&open->appId, v) : s;
                     }
                     case 0x23: return ReadIntoList(h, p.encoding, &open->portNbr);
                     case 0x17: return ReadIntoList(h, p.encoding, &open->domain);
                     case 0x22: return ReadIntoList(h, p.encoding, &open->toNapId);
                     default: return ReadIntoList(h, p.encoding, &open->toProxy);
                 }
             });
    if (open && !Append(&r->rules, open)) {
        FreeAccessRule(open);
        status = PROV_PARSE_NO_MEMORY;
    }
    return AppendRecord(parent, r, FreeAccess, status);
}

// The document list of a kind, made on first use.
ProvList* DocList(ProvList*& list) {
    if (!list) list = NewRecord<ProvList>();
    return list;
}

using CharacteristicParser = RZ_Status_t (*)(Parser&, const RZ_DOM_Node_t*, ProvList*);

RZ_Status_t ParseInto(Parser& p, const RZ_DOM_Node_t* element, ProvList*& list, CharacteristicParser parse) {
    ProvList* into = DocList(list);
    return into ? parse(p, element, into) : PROV_PARSE_NO_MEMORY;
}

RZ_Status_t ParseCharacteristics(Parser& p, const RZ_DOM_Node_t* root, ProvConnDoc* doc) {
    const RZ_DOM_Node_t* top = RZ_DOM_Node_getFirstChild(root);
    if (!top) {
        Trace("ERROR: The DOM tree does not have any nodes\n");
        return PROV_PARSE_REJECTED;
    }
    if (RZ_DOM_Node_getNodeType(top) != RZ_DOM_ELEMENT_NODE ||
        (RZ_DOM_Node_getNodeToken(top) & 0x3F) != kProvisioningDocTag) {
        Trace("ERROR: Element not WAP_PROVISIONINGDOC\n");
        return PROV_PARSE_REJECTED;
    }
    RZ_Status_t status = PROV_PARSE_SUCCESS;
    for (RZ_DOM_Node_t* c = RZ_DOM_Node_getFirstChild(top); c && status == PROV_PARSE_SUCCESS;
         c = RZ_DOM_Node_getNextSibling(c)) {
        RZ_DOM_AttributeHandle handle;
        RZ_Uint8 page = 0;
        const RZ_Uint8 token = ReadParmToken(c, &handle, &page);
        if (token == 0) {
            Trace("ERROR: Not able to read the node token\n");
            continue;
        }
        if (page == 0) {
            switch (token) {
                case 0x51: status = ParseInto(p, c, doc->pxLogical, ParsePxLogical); break;
                case 0x55: status = ParseInto(p, c, doc->napDef, ParseNapDef); break;
                case 0x56: status = ParseInto(p, c, doc->bootstrap, ParseBootstrap); break;
                case 0x57: status = ParseInto(p, c, doc->vendorConfig, ParseVendorConfig); break;
                case 0x5B: status = ParseInto(p, c, doc->access, ParseAccess); break;
                case 0x58:
                    if (!doc->clientIdentity) status = ReadValue(&handle, p.encoding, &doc->clientIdentity);
                    break;
                default: TraceToken("ERROR: Unknown prov. doc. element. Token = %d\n", token); break;
            }
        } else if (page == 1) {
            if (token == 0x55)
                status = ParseInto(p, c, doc->application, ParseApplication);
            else
                TraceToken("ERROR: Unknown prov. doc. element. Token = %d\n", token);
        }
    }
    return status;
}

}  // namespace

RZ_Status_t WapParser_ParseDoc(const std::uint8_t* buffer, std::uint32_t length, ProvConnDoc** out) {
    RZ_ASSERT(out != nullptr);
    *out = nullptr;
    if (!buffer || length == 0 || length > RZ_TINYDOM_MAX_BYTES) {
        char line[64];
        std::snprintf(line, sizeof line, "Provisioning: a document of %u bytes refused", static_cast<unsigned>(length));
        SimDebugOutput(line);
        return RZ_STAT_WBXML_ERROR_BYTECODE;
    }
    // The tiny DOM rewrites the bytes it parses: it gets a copy.
    auto* bytes = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(length));
    auto* context = static_cast<RZ_TinyDom_Context_t*>(RZ_Mem_Malloc(sizeof(RZ_TinyDom_Context_t)));
    if (!bytes || !context) {
        RZ_Mem_Free(bytes);
        RZ_Mem_Free(context);
        return PROV_PARSE_NO_MEMORY;
    }
    std::memcpy(bytes, buffer, length);
    RZ_Status_t status = RZ_TinyDOM_ParserInitialize(context, kDictionaries, 1, kProvPublicId);
    if (status == RZ_STAT_SUCCESS) {
        RZ_TinyTree_Node_t* root = nullptr;
        status = RZ_TinyDOM_Parse(context, bytes, length, &root);
        if (status == RZ_STAT_SUCCESS && root) {
            Parser p{RZ_DOM_DocumentNode_getCharacterEncoding(root)};
            ProvConnDoc* doc = NewRecord<ProvConnDoc>();
            status = doc ? ParseCharacteristics(p, root, doc) : PROV_PARSE_NO_MEMORY;
            if (status == PROV_PARSE_SUCCESS)
                *out = doc;
            else
                WapParser_FreeDoc(doc);
        } else if (status == RZ_STAT_SUCCESS) {
            status = PROV_PARSE_REJECTED;
        }
    }
    if (status != PROV_PARSE_SUCCESS) {
        char line[64];
        std::snprintf(line, sizeof line, "Provisioning: document rejected (status %u)", static_cast<unsigned>(status));
        SimDebugOutput(line);
    }
    RZ_TinyDOM_ParserDelete(context);
    RZ_Mem_Free(context);
    // The copy holds the document's passwords in the clear.
    volatile RZ_Uint8* wipe = bytes;
    for (std::uint32_t i = 0; i < length; ++i) wipe[i] = 0;
    RZ_Mem_Free(bytes);
    return status;
}

ProvConnDoc* WapParser_Parse(const std::uint8_t* buffer, std::uint32_t length) {
    ProvConnDoc* doc = nullptr;
    return WapParser_ParseDoc(buffer, length, &doc) == PROV_PARSE_SUCCESS ? doc : nullptr;
}

void WapParser_FreeDoc(ProvConnDoc* doc) {
    if (!doc) return;
    FreeDocList(doc->pxLogical, FreePxLogical);
    FreeDocList(doc->napDef, FreeNapDef);
    FreeDocList(doc->bootstrap, FreeBootstrap);
    FreeString(doc->clientIdentity);
    FreeDocList(doc->vendorConfig, FreeVendorConfig);
    FreeDocList(doc->application, FreeApplication);
    FreeDocList(doc->access, FreeAccess);
    os_block_dealloc(doc);
}

ProvAppAuth* WapParser_AppAuthNew() { return NewRecord<ProvAppAuth>(); }

void WapParser_AppAuthFree(ProvAppAuth* r) {
    if (!r) return;
    FreeString(r->name);
    FreeSecret(r->secret);
    FreeString(r->data);
    os_block_dealloc(r);
}

ProvResource* WapParser_ResourceNew() { return NewRecord<ProvResource>(); }

void WapParser_ResourceFree(ProvResource** record) {
    if (!record || !*record) return;
    ProvResource* r = *record;
    for (RZ_Ucs2** s : {&r->uri, &r->name, &r->accept, &r->authName, &r->authData}) FreeString(*s);
    FreeSecret(r->authSecret);
    os_block_dealloc(r);
    *record = nullptr;
}

bool WapParser_TextIs(const RZ_Ucs2* s, const char* text) {
    if (!s) return false;
    std::uint32_t i = 0;
    for (; text[i]; ++i)
        if (s[i] != static_cast<unsigned char>(text[i])) return false;
    return s[i] == 0;
}
