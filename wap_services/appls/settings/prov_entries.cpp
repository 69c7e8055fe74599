// Provisioned settings entries: the conversion of a parsed provisioning
// document into full setting sets, the security record and MAC check, and
// the helpers over the entries and the stored sets.
#include "prov_entries.h"

#include <cstdlib>
#include <cstring>

#include "cryptolib.h"
#include "os_mem.h"
#include "prov_parser.h"
#include "rzx_logger_ujx.h"
#include "sett_dialogs.h"
#include "text.h"
#include "wapsett_store.h"

namespace {

// Indexed by the entry type, which ProvSettings_DefaultName limits to 0 and 1 before the lookup.
constexpr std::uint16_t kDefaultNameText[2] = {0x561, 0x562};

// Bearer values of the parser and the set's bearer selectors.
constexpr std::uint32_t kBearerCsd = 9;
constexpr std::uint32_t kBearerGprs = 10;
constexpr std::uint32_t kAddrTypeIpv4 = 1;
constexpr std::uint32_t kAddrTypeE164 = 3;
constexpr std::uint32_t kAddrTypeApn = 5;

void* Zeroed(std::uint32_t size) {
    void* p = os_block_alloc(size);
    if (p) std::memset(p, 0, size);
    return p;
}

std::uint32_t Units(const RZ_Ucs2* s) {
    std::uint32_t n = 0;
    while (s && s[n]) ++n;
    return n;
}

// Writing through a volatile pointer keeps the stores from being optimised away, although the
// memory is usually freed or goes out of scope right after.
void Wipe(void* p, std::uint32_t n) {
    volatile auto* v = static_cast<volatile std::uint8_t*>(p);
    for (std::uint32_t i = 0; i < n; ++i) v[i] = 0;
}

// ---- 8-bit strings of the full set (each its own block, owned) ----

// The 8-bit copy of a UCS-2 value, ending before the first character above
// 127; null for null.
char* Ascii(const RZ_Ucs2* s) {
    if (!s) return nullptr;
    // Counted first so that the block fits exactly. A value whose first character is above 127
    // gives an empty string, not null, and Empty treats both alike.
    std::uint32_t n = 0;
    while (s[n] && s[n] <= 127) ++n;
    auto* out = static_cast<char*>(os_block_alloc(n + 1));
    if (!out) return nullptr;
    for (std::uint32_t i = 0; i < n; ++i) out[i] = static_cast<char>(s[i]);
    out[n] = 0;
    return out;
}

char* CopyText(const char* s) {
    if (!s) return nullptr;
    const std::size_t n = std::strlen(s);
    auto* out = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(n + 1)));
    if (out) std::memcpy(out, s, n + 1);
    return out;
}

// Clears the field after the release, so that freeing it again or filling it later is harmless.
// The wipe covers the text up to its zero byte, so it has to come before the block is given back.
void FreeText(const char*& field, bool secret = false) {
    if (field) {
        if (secret) Wipe(const_cast<char*>(field), static_cast<std::uint32_t>(std::strlen(field)));
        os_block_dealloc(const_cast<char*>(field));
    }
    field = nullptr;
}

// The old text goes even when the new value is null, so a null value clears the field. Nothing is
// wiped here: passwords are released with FreeText and its secret flag instead.
void SetText(const char*& field, const RZ_Ucs2* value) {
    FreeText(field);
    field = Ascii(value);
}

bool Empty(const char* s) { return !s || !s[0]; }

// Every text field of a full set, with whether it is a secret.
template <class F>
void ForEachText(WapFullSet* set, F&& f) {
    // The callback gets a reference to the pointer itself, so it can free the text or replace it.
    // ProvSettings_NewEntry drops the constant texts through this list and FreeFullSet releases
    // the owned ones, so a text field added to the set must be listed here too, or a constant
    // would stay in it and an owned text would leak.
    f(set->homePage, false);
    f(set->name, false);
    f(set->secondUrl, false);
    f(set->termUser, false);
    f(set->termPassword, true);
    f(set->proxyUser, false);
    f(set->proxyPassword, true);
    for (WapFullProxy& p : set->proxies) f(p.address, false);
    for (const char*& s : set->bearer0) f(s, false);
    f(set->dcGateway, false);
    f(set->dcNumber, false);
    f(set->dcUser, false);
    f(set->dcPassword, true);
    for (const char*& s : set->bearer3Strings) f(s, false);
    f(set->gprsAccessPoint, false);
    f(set->gprsGateway, false);
    f(set->gprsUser, false);
    f(set->gprsPassword, true);
}

void FreeFullSet(WapFullSet* set) {
    if (!set) return;
    // The texts are reached through the set, so they go before the set itself.
    ForEachText(set, [](const char*& s, bool secret) { FreeText(s, secret); });
    WapSett_Free(set);
}

// ---- UCS-2 copies for the application settings ----

RZ_Ucs2* Ucs2Copy(const RZ_Ucs2* s) {
    if (!s) return nullptr;
    const std::uint32_t n = Units(s);
    auto* out = static_cast<RZ_Ucs2*>(os_block_alloc((n + 1) * sizeof(RZ_Ucs2)));
    if (out) std::memcpy(out, s, (n + 1) * sizeof(RZ_Ucs2));
    return out;
}

bool Equal(const RZ_Ucs2* a, const RZ_Ucs2* b) {
    // Null equals nothing, not even another null, so an access point or proxy without an id is not
    // matched by a reference without one.
    if (!a || !b) return false;
    std::uint32_t i = 0;
    for (; a[i] && a[i] == b[i]; ++i) {
    }
    return a[i] == b[i];
}


// The 8-bit text equal to the UCS-2 one as the copy would make it.
bool SameAscii(const char* a, const RZ_Ucs2* b) {
    if (Empty(a) || !b) return false;
    std::uint32_t i = 0;
    for (; a[i]; ++i)
        if (b[i] == 0 || b[i] > 127 || b[i] != static_cast<unsigned char>(a[i])) return false;
    // The UCS-2 text may go on, provided it does so at the character where Ascii would have cut
    // it: a stored "abc" matches "abc" followed by character 233.
    return b[i] == 0 || b[i] > 127;
}

// A decimal port; false when the text is none.
bool Port(const RZ_Ucs2* s, std::uint16_t* port) {
    if (!s || !s[0]) return false;
    std::uint32_t v = 0;
    for (std::uint32_t i = 0; s[i]; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
        // Tested after every digit, so the value stays small enough not to overflow however long
        // the text is: "70000" reaches 7000, then 70000, and is refused.
        if (v > 0xFFFF) return false;
    }
    *port = static_cast<std::uint16_t>(v);
    return true;
}

const RZ_Ucs2* FirstPortNbr(const ProvList& ports) {
    const auto* port = static_cast<const ProvPort*>(ProvList_At(&ports, 0));
    return port ? port->portNbr : nullptr;
}

// ---- The conversion ----

struct Conversion {
    const ProvConnDoc* doc;
    // Both ids stay null until their bearer gets an access point, and then tie further proxies on
    // that bearer to the same one. They point into the document, so a Conversion must not outlive
    // it.
    const RZ_Ucs2* dataCallId;  // the NAPID of the data call
    const RZ_Ucs2* gprsId;      // the NAPID of GPRS
};

struct Proxy {
    const ProvPxPhysical* physical;  // null: none
    const RZ_Ucs2* port;             // the decimal port, or null
};

void FillProxy(WapFullProxy& entry, const Proxy& proxy) {
    FreeText(entry.address);
    entry.address = Ascii(proxy.physical->pxAddr);
    std::uint16_t port = 0;
    // A missing or unreadable port leaves the entry's port as it was. The physical proxy must not
    // be null here.
    if (Port(proxy.port, &port)) entry.port = port;
}

void NameFromAccessPoint(WapFullSet* set, const ProvNapDef* nap) {
    // A provisional name: the first access point to give one wins, and NameTheSet may replace it
    // afterwards.
    if (Empty(set->name)) SetText(set->name, nap->name);
}

// User name and password from the first NAPAUTHINFO; authentication 0 for
// PAP or 1 for CHAP by the last one of those types.
void FillAuthentication(const ProvNapDef* nap, std::uint8_t* authentication, const char*& user,
                        const char*& password) {
    for (const ProvListNode* n = nap->napAuthInfo.head; n; n = n->next) {
        const auto* a = static_cast<const ProvNapAuthInfo*>(n->payload);
        if (a->authType == 1) *authentication = 0;
        if (a->authType == 2) *authentication = 1;
    }
    if (const auto* first = static_cast<const ProvNapAuthInfo*>(ProvList_At(&nap->napAuthInfo, 0))) {
        SetText(user, first->authName);
        // Released as a secret, which SetText would not do. Without any NAPAUTHINFO the user name
        // and the password both stay untouched.
        FreeText(password, true);
        password = Ascii(first->authSecret);
    }
}

void FillDataCall(WapFullSet* set, const ProvNapDef* nap, const Proxy& proxy) {
    SetText(set->dcGateway, proxy.physical->pxAddr);
    SetText(set->dcNumber, nap->napAddress);
    FillAuthentication(nap, &set->dataCall[0], set->dcUser, set->dcPassword);
    set->dataCall[4] = 1;
    if (nap->callType == 0) set->dataCall[1] = 0;
    if (nap->callType == 2) set->dataCall[1] = 1;
    // -1 means that the document gives no usable speed and the set keeps its own. The call type is
    // stored before this point because link speed 1 counts only when dataCall[1] is 0. Link speed
    // 3, for example, puts 2 into both dataCall[2] and dataCall[3].
    std::int32_t speed = -1;
    if (nap->linkSpeed == 1 && set->dataCall[1] == 0) speed = 0;
    if (nap->linkSpeed == 2) speed = 1;
    if (nap->linkSpeed == 3) speed = 2;
    if (speed >= 0) set->dataCall[2] = set->dataCall[3] = static_cast<std::uint8_t>(speed);
}

void FillGprs(WapFullSet* set, const ProvNapDef* nap) {
    SetText(set->gprsGateway, nap->napAddress);
    FillAuthentication(nap, &set->gprs[0], set->gprsUser, set->gprsPassword);
    set->gprs[1] = 1;
}

// The address marks an entry as taken, so one whose address converted to an empty text still
// counts as free.
bool ProxyFilled(const WapFullSet* set, unsigned i) { return !Empty(set->proxies[i].address); }

// The access points of the TO-NAPID ids, with or without a physical proxy:
// true when a proxy entry was filled or the resolution finished.
bool ResolveAccessPoints(Conversion& c, WapFullSet* set, const ProvList& toNapIds, const Proxy& proxy) {
    // `finished` ends all three loops at once, while `filled` merely records success and lets the
    // search go on for a second bearer. Each path that writes to the set raises one of them, so a
    // false result means that the set was left as it was.
    bool finished = false, filled = false;
    const ProvList* naps = c.doc->napDef;
    for (const ProvListNode* idNode = toNapIds.head; idNode && !finished; idNode = idNode->next) {
        const auto* id = static_cast<const RZ_Ucs2*>(idNode->payload);
        // This id stands for any access point marked as internet, besides one that carries it as
        // its own NAPID.
        const bool internet = WapParser_TextIs(id, "INTERNET");
        for (const ProvListNode* napNode = naps ? naps->head : nullptr; napNode && !finished;
             napNode = napNode->next) {
            const auto* nap = static_cast<const ProvNapDef*>(napNode->payload);
            if (!Equal(nap->napId, id) && !(internet && nap->internet)) continue;
            for (const ProvListNode* b = nap->bearer.head; b && !finished; b = b->next) {
                const std::uint32_t bearer = *static_cast<const std::uint32_t*>(b->payload);
                // A data call needs a physical proxy with an IPv4 address and an access point with
                // a phone number. GPRS needs an access point name but can do without a proxy.
                const bool csd = bearer == kBearerCsd && proxy.physical &&
                                 proxy.physical->pxAddrType == kAddrTypeIpv4 && nap->napAddrType == kAddrTypeE164;
                const bool gprs = bearer == kBearerGprs && nap->napAddrType == kAddrTypeApn && nap->napAddress;
                if (!csd && !gprs) continue;
                // A reference, so that assigning `known` below updates the conversion's own id for
                // this bearer.
                const RZ_Ucs2*& known = csd ? c.dataCallId : c.gprsId;
                const std::uint8_t selector = csd ? WAPSETT_BEARER_DATA_CALL : WAPSETT_BEARER_GPRS;
                if (!ProxyFilled(set, 0)) {
                    set->selector = selector;
                    if (proxy.physical) {
                        FillProxy(set->proxies[0], proxy);
                        set->noProxy = 0;
                        filled = true;
                    } else {
                        // GPRS straight to the access point.
                        set->noProxy = 1;
                        // Proxy entry 0 stays empty on this path, so without the stop the next
                        // access point would come through here again and overwrite the connection.
                        finished = true;
                    }
                    NameFromAccessPoint(set, nap);
                    known = nap->napId;
                    if (csd) {
                        FillDataCall(set, nap, proxy);
                    } else {
                        SetText(set->gprsAccessPoint, nap->napAddress);
                        FillGprs(set, nap);
                    }
                } else if (known) {
                    // Proxy entry 1 is a second proxy behind the same access point. Another access
                    // point on this bearer is passed over, as the set has a single group of fields
                    // for each bearer.
                    if (!proxy.physical || !Equal(nap->napId, known)) continue;
                    if (!ProxyFilled(set, 1)) {
                        set->selector = selector;
                        FillProxy(set->proxies[1], proxy);
                        NameFromAccessPoint(set, nap);
                        filled = true;
                    } else if (SameAscii(set->proxies[1].address, proxy.physical->pxAddr)) {
                        // This proxy is already in entry 1, so there is nothing left to add, and
                        // that counts as success.
                        finished = true;
                    }
                } else if (proxy.physical && SameAscii(set->proxies[0].address, proxy.physical->pxAddr)) {
                    // The selector is left alone here: the bearer that filled proxy entry 0 stays
                    // the chosen one, and this bearer's fields are only added beside it.
                    known = nap->napId;
                    if (csd) {
                        FillDataCall(set, nap, proxy);
                    } else {
                        SetText(set->gprsAccessPoint, nap->napAddress);
                        FillGprs(set, nap);
                    }
                    finished = true;
                }
            }
        }
    }
    const bool ok = filled || finished;
    // Set on success alone; ProvSettings_DefinedSets reads the same flag from the stored records.
    if (ok) set->flags |= WAPSETT_FLAG_DEFINED;
    return ok;
}

// Each physical proxy with TO-NAPID ids until proxy entry 1 is filled.
bool ResolveLogicalProxy(Conversion& c, WapFullSet* set, const ProvPxLogical* logical) {
    bool ok = false;
    for (const ProvListNode* n = logical->pxPhysical.head; n && !ProxyFilled(set, 1); n = n->next) {
        const auto* physical = static_cast<const ProvPxPhysical*>(n->payload);
        if (physical->toNapId.numElements == 0) continue;
        // A port of the logical proxy takes precedence over the physical one's. With neither,
        // FillProxy keeps the port already in the set.
        const RZ_Ucs2* port = FirstPortNbr(logical->port);
        if (!port) port = FirstPortNbr(physical->port);
        if (ResolveAccessPoints(c, set, physical->toNapId, Proxy{physical, port})) ok = true;
    }
    return ok;
}

const ProvPxLogical* FindLogicalProxy(const ProvConnDoc* doc, const RZ_Ucs2* id) {
    for (const ProvListNode* n = doc->pxLogical ? doc->pxLogical->head : nullptr; n; n = n->next) {
        const auto* logical = static_cast<const ProvPxLogical*>(n->payload);
        if (Equal(logical->proxyId, id)) return logical;
    }
    return nullptr;
}

// The name from the first BOOTSTRAP (NAME, else PROVURL), or without one
// from the logical proxy the connection went through.
void NameTheSet(const ProvConnDoc* doc, WapFullSet* set, const ProvPxLogical* through) {
    // This replaces a name taken from an access point. A BOOTSTRAP with neither NAME nor PROVURL
    // still rules out the logical proxy's name, and the earlier name then remains.
    if (const auto* boot = static_cast<const ProvBootstrap*>(ProvList_At(doc->bootstrap, 0))) {
        if (boot->name)
            SetText(set->name, boot->name);
        else if (boot->provUrl)
            SetText(set->name, boot->provUrl);
    } else if (through && through->name) {
        SetText(set->name, through->name);
    }
}

void AppendEntry(ProvSettingsEntry*& list, ProvSettingsEntry* entry) {
    // Walking the links rather than the entries makes the empty list an ordinary case. Appending
    // keeps the entries in document order.
    ProvSettingsEntry** at = &list;
    while (*at) at = &(*at)->next;
    *at = entry;
}

void CopyAppAuth(ProvAppAuth* to, const ProvAppAuth* from) {
    // The text pointers are overwritten without being freed, so the target must not own texts yet.
    // CopyResource expects the same.
    to->level = from->level;
    to->type = from->type;
    to->name = Ucs2Copy(from->name);
    to->secret = Ucs2Copy(from->secret);
    to->data = Ucs2Copy(from->data);
}

void CopyResource(ProvResource* to, const ProvResource* from) {
    to->uri = Ucs2Copy(from->uri);
    to->name = Ucs2Copy(from->name);
    to->authType = from->authType;
    to->accept = Ucs2Copy(from->accept);
    to->authName = Ucs2Copy(from->authName);
    to->authSecret = Ucs2Copy(from->authSecret);
    to->authData = Ucs2Copy(from->authData);
    to->startPage = from->startPage;
}

// The application's addresses, authentication and resource into its
// settings; its home page into the set.
void CompleteApplication(const ProvApplication* app, ProvSettingsEntry* entry) {
    ProvAppSettings* s = entry->applicationSettings;
    WapFullSet* set = entry->set;
    // The settings are null when their allocation failed. The set's home page is still filled
    // below in that case.
    if (s) {
        for (const ProvListNode* n = app->appAddr.head; n; n = n->next) {
            const auto* a = static_cast<const ProvAppAddr*>(n->payload);
            if (a->addrType != 0 && a->addrType != 2 && a->addrType != 3) continue;
            s->appAddress = Ucs2Copy(a->addr);
            // Address types 0, 2 and 3 become 0, 1 and 2; type 1 was skipped above. The search
            // ends at the first address of an accepted type.
            s->appAddressType = a->addrType == 0 ? 0 : a->addrType == 2 ? 1 : 2;
            break;
        }
        s->address = Ucs2Copy(static_cast<const RZ_Ucs2*>(ProvList_At(&app->addr, 0)));
        for (const ProvListNode* n = app->appAuth.head; n; n = n->next) {
            const auto* a = static_cast<const ProvAppAuth*>(n->payload);
            // Levels above 2 and types other than 1 and 2 are passed over, and the first record
            // left is the one copied.
            if (a->level > 2 || (a->type != 1 && a->type != 2)) continue;
            if (s->auth) CopyAppAuth(s->auth, a);
            break;
        }
    }
    const ProvResource* resource = nullptr;
    for (const ProvListNode* n = app->resource.head; n && !resource; n = n->next) {
        const auto* r = static_cast<const ProvResource*>(n->payload);
        if (r->uri) resource = r;
    }
    if (s && resource) {
        if (s->resource) CopyResource(s->resource, resource);
    }
    if (entry->type == WAPSETT_TYPE_BROWSER && resource && resource->startPage) SetText(set->homePage, resource->uri);
    // For MMS the home page field carries the application's first ADDR. Without one the field is
    // cleared.
    if (entry->type == WAPSETT_TYPE_MMS) SetText(set->homePage, static_cast<const RZ_Ucs2*>(ProvList_At(&app->addr, 0)));
}

ProvAppSettings* NewAppSettings(const ProvApplication* app) {
    ProvAppSettings* s = AppSett_New();
    if (!s) return nullptr;
    s->providerId = Ucs2Copy(app->providerId);
    s->accept = Ucs2Copy(app->aAccept);
    s->name = Ucs2Copy(app->name);
    s->protocol = Ucs2Copy(app->aProtocol);
    return s;
}

ProvSettingsEntry* FromApplications(Conversion& c) {
    ProvSettingsEntry* list = nullptr;
    bool taken[2] = {false, false};
    for (const ProvListNode* n = c.doc->application->head; n; n = n->next) {
        const auto* app = static_cast<const ProvApplication*>(n->payload);
        std::uint32_t type;
        if (app->appId == 1)
            type = WAPSETT_TYPE_BROWSER;
        else if (app->appId == 2)
            type = WAPSETT_TYPE_MMS;
        else
            continue;
        if (taken[type]) continue;
        // Marked before the entry is built, so the first application of a type decides: when it
        // fails, a later one of the same type is not tried.
        taken[type] = true;
        ProvSettingsEntry* entry = ProvSettings_NewEntry(type, nullptr);
        if (!entry) continue;
        entry->applicationSettings = NewAppSettings(app);
        // In the list before its connection is resolved, so the failure path below frees it
        // together with the others.
        AppendEntry(list, entry);
        WapFullSet* set = entry->set;
        const ProvPxLogical* through = nullptr;
        for (const ProvListNode* p = app->toProxy.head; p && !ProxyFilled(set, 1); p = p->next) {
            const ProvPxLogical* logical = FindLogicalProxy(c.doc, static_cast<const RZ_Ucs2*>(p->payload));
            // `through` keeps the first logical proxy that resolved, for naming the set, even if a
            // later one fills proxy entry 1.
            if (logical && ResolveLogicalProxy(c, set, logical) && !through) through = logical;
        }
        bool resolved = ProxyFilled(set, 0) || ProxyFilled(set, 1);
        if (!resolved && app->toNapId.numElements > 0)
            resolved = ResolveAccessPoints(c, set, app->toNapId, Proxy{nullptr, nullptr});
        if (!resolved) {
            // The connection cannot be made: this entry and those before it
            // go.
            ProvSettings_FreeList(list);
            // The loop goes on with an empty list, so the order of the applications matters:
            // browser good and MMS bad gives nothing, while browser bad and MMS good gives the MMS
            // entry alone.
            list = nullptr;
            continue;
        }
        CompleteApplication(app, entry);
        NameTheSet(c.doc, set, through);
        set->sessionMode = 0;
        set->security = 0;
    }
    return list;
}

ProvSettingsEntry* FromLogicalProxies(Conversion& c) {
    ProvSettingsEntry* entry = ProvSettings_NewEntry(WAPSETT_TYPE_BROWSER, nullptr);
    if (!entry) return nullptr;
    for (const ProvListNode* n = c.doc->pxLogical->head; n; n = n->next) {
        const auto* logical = static_cast<const ProvPxLogical*>(n->payload);
        // A proxy that cannot be resolved has written nothing to the set, so the same entry serves
        // for the next attempt.
        if (!ResolveLogicalProxy(c, entry->set, logical)) continue;
        NameTheSet(c.doc, entry->set, logical);
        if (logical->startPage) SetText(entry->set->homePage, logical->startPage);
        entry->set->sessionMode = 0;
        entry->set->security = 0;
        return entry;
    }
    ProvSettings_FreeEntry(entry);
    return nullptr;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The 20 bytes of the first 40 hexadecimal digits; null when a digit is
// not one.
std::uint8_t* MacFromText(const char* text) {
    // Built on the stack, so that a bad digit returns before anything is allocated. The text must
    // hold at least 40 characters, which ProvSettings_SetSecurity checks. The digits "3F" give 3
    // << 4 | 15 = 63.
    std::uint8_t mac[PROV_MAC_BYTES];
    for (std::uint32_t i = 0; i < PROV_MAC_BYTES; ++i) {
        const int high = HexDigit(text[2 * i]), low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return nullptr;
        mac[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    auto* out = static_cast<std::uint8_t*>(os_block_alloc(PROV_MAC_BYTES));
    if (out) std::memcpy(out, mac, PROV_MAC_BYTES);
    return out;
}

std::uint8_t* CopyBytes(const std::uint8_t* from, std::uint32_t length) {
    // An empty input gives null, so a key of length 0 counts as no key and ProvSecurity_VerifyMac
    // reports a mismatch.
    if (!from || length == 0) return nullptr;
    auto* out = static_cast<std::uint8_t*>(os_block_alloc(length));
    if (out) std::memcpy(out, from, length);
    return out;
}

void FreeSecurity(ProvSecurityInfo* s) {
    if (!s) return;
    if (s->mac) Wipe(s->mac, PROV_MAC_BYTES);
    if (s->key) Wipe(s->key, s->keyLength);
    // The document holds the settings' passwords in the clear.
    if (s->document) Wipe(s->document, s->documentLength);
    os_block_dealloc(s->mac);
    os_block_dealloc(s->key);
    os_block_dealloc(s->document);
    os_block_dealloc(s);
}

// Browsing settings stay as they are while access is limited and the
// limiter has not been unlocked.
bool AccessLimited() { return BrowserSett_IsAccessLimited() && !LimitSettingsAccess_IsUnlocked(); }

}  // namespace

int ProvSettings_FromDocument(const ProvConnDoc* doc, ProvSettingsEntry** list) {
    RZ_ASSERT(list != nullptr);
    *list = nullptr;
    if (!doc) return 0;
    // One conversion serves the whole document. Applications take precedence: when there are some
    // but none can be connected, the logical proxies are not tried in their place.
    Conversion c{doc, nullptr, nullptr};
    if (ProvList_Count(doc->application) > 0)
        *list = FromApplications(c);
    else if (ProvList_Count(doc->pxLogical) > 0)
        *list = FromLogicalProxies(c);
    if (!*list) RZ_Logger_Log(1, "Provisioning: no connection could be made of the document\n");
    return *list ? 1 : 0;
}

ProvSettingsEntry* ProvSettings_NewEntry(std::uint32_t type, const char* name) {
    if (type != WAPSETT_TYPE_BROWSER && type != WAPSETT_TYPE_MMS) return nullptr;
    auto* entry = static_cast<ProvSettingsEntry*>(Zeroed(sizeof(ProvSettingsEntry)));
    auto* security = static_cast<ProvSecurityInfo*>(Zeroed(sizeof(ProvSecurityInfo)));
    WapFullSet* set = nullptr;
    // The set is asked for after both blocks exist, so it is still null if one of them failed. The
    // entry is made whole or not at all, and the other functions here rely on its security record
    // and set being present.
    if (!entry || !security || WapSett_NewEmptyFullSet(static_cast<std::uint8_t>(type), &set) != WAPSETT_OK || !set) {
        os_block_dealloc(entry);
        os_block_dealloc(security);
        WapSett_Free(set);
        return nullptr;
    }
    // Every text of the entry's set is its own block: the fallback's
    // constant texts are dropped (null reads as empty).
    ForEachText(set, [](const char*& s, bool) { s = nullptr; });
    set->name = CopyText(name);
    security->type = PROV_SEC_NONE;
    entry->type = type;
    entry->security = security;
    entry->set = set;
    return entry;
}

// The entry owns its security record, set and application settings. The link to the next entry is
// not followed, so an entry still in a list must be unlinked by the caller.
void ProvSettings_FreeEntry(ProvSettingsEntry* entry) {
    if (!entry) return;
    FreeSecurity(entry->security);
    FreeFullSet(entry->set);
    AppSett_Free(entry->applicationSettings);
    os_block_dealloc(entry);
}

void ProvSettings_FreeList(ProvSettingsEntry* list) {
    while (list) {
        // Read before the entry is freed, since the link lies inside it.
        ProvSettingsEntry* next = list->next;
        ProvSettings_FreeEntry(list);
        list = next;
    }
}

void ProvSettings_ShareName(ProvSettingsEntry* list) {
    const ProvSettingsEntry* source = nullptr;
    for (const ProvSettingsEntry* e = list; e && !source; e = e->next)
        if (e->type == WAPSETT_TYPE_BROWSER && !Empty(e->set->name)) source = e;
    if (!source) source = list;
    if (!source) return;
    for (ProvSettingsEntry* e = list; e; e = e->next) {
        // An entry of the source's type keeps a name of its own, but one of the other type takes
        // the source's name even if it had one: browser "Home" and MMS "Pictures" both end as
        // "Home".
        if (e == source || (e->type == source->type && !Empty(e->set->name))) continue;
        FreeText(e->set->name);
        e->set->name = CopyText(source->set->name);
    }
}

void ProvSettings_SetSecurity(std::uint32_t type, char* macText, const std::uint8_t* document,
                              std::uint32_t length, ProvSettingsEntry* list) {
    const std::size_t macLength = macText ? std::strlen(macText) : 0;
    for (ProvSettingsEntry* e = list; e; e = e->next) {
        ProvSecurityInfo* s = e->security;
        s->type = type;
        // With 41 characters the last one is ignored; any other length leaves the entries' MAC as
        // it is. A bad digit leaves the MAC null, and the check then reports a mismatch.
        if (macLength == 40 || macLength == 41) {
            if (s->mac) os_block_dealloc(s->mac);
            s->mac = MacFromText(macText);
        }
        if (document) {
            if (s->document) Wipe(s->document, s->documentLength);
            os_block_dealloc(s->document);
            s->document = CopyBytes(document, length);
            // The length follows the copy, so a failed allocation leaves null with 0 and later
            // wipes stay within the block. A null document keeps the copy from an earlier call.
            s->documentLength = s->document ? length : 0;
        }
    }
    // Ownership of the text passes to this function even when its length is refused. It is
    // released with std::free, so it must come from malloc and not from os_block_alloc.
    std::free(macText);
}

void ProvSettings_SetKey(ProvSettingsEntry* list, const std::uint8_t* key, std::uint16_t length) {
    for (ProvSettingsEntry* e = list; e; e = e->next) {
        ProvSecurityInfo* s = e->security;
        if (s->key) Wipe(s->key, s->keyLength);
        os_block_dealloc(s->key);
        // Every entry gets its own copy, because FreeSecurity releases them one by one. A null or
        // empty key removes the old one.
        s->key = CopyBytes(key, length);
        s->keyLength = s->key ? length : 0;
    }
}

int ProvSecurity_VerifyMac(const ProvSecurityInfo* security) {
    // An incomplete record fails the check as a mismatch, so the document and key have to be
    // attached before the call.
    if (!security || !security->mac || !security->key || !security->document) return PROV_MAC_MISMATCH;
    std::uint8_t digest[PROV_MAC_BYTES];
    std::uint16_t length = sizeof digest;
    const int status = cryptolib_hmac(CRYPTOLIB_SHA1, security->document, security->documentLength,
                                      security->key, security->keyLength, digest, &length);
    if (status == CRYPTOLIB_ERR_ARG || status == CRYPTOLIB_ERR_ALG) return PROV_MAC_BAD_ARGUMENTS;
    // A short digest would compare too few bytes: a failure, not a match.
    if (status != CRYPTOLIB_OK || length < PROV_MAC_BYTES) return PROV_MAC_FAILED;
    std::uint8_t difference = 0;
    // The differences of all bytes are gathered without an early exit, so the time taken does not
    // depend on where they differ. A single pair such as 0x5A and 0x5B leaves 1 and makes the
    // result nonzero.
    for (std::uint32_t i = 0; i < PROV_MAC_BYTES; ++i) difference |= digest[i] ^ security->mac[i];
    Wipe(digest, sizeof digest);
    return difference == 0 ? PROV_MAC_MATCH : PROV_MAC_MISMATCH;
}

bool ProvSettings_CheckTypes(const ProvSettingsEntry* list, std::uint8_t* setCount) {
    for (const ProvSettingsEntry* e = list; e; e = e->next) {
        // The range is tested before the cast, which would otherwise turn type 256 into 0 and pass
        // it off as a known type.
        if (e->type > 0xFF || WapSett_IsKnownType(static_cast<std::uint8_t>(e->type)) != WAPSETT_OK) return false;
        if (e->type == WAPSETT_TYPE_BROWSER && AccessLimited()) return false;
        std::uint8_t count = 0;
        // With several entries the count of the last one read remains. An empty list passes and
        // leaves the caller's value alone.
        if (WapSett_GetSetCount(static_cast<std::uint8_t>(e->type), &count) == WAPSETT_OK && setCount) *setCount = count;
    }
    return true;
}

unsigned ProvSettings_CountTypes(const ProvSettingsEntry* list, bool present[2]) {
    present[0] = present[1] = false;
    unsigned n = 0;
    for (const ProvSettingsEntry* e = list; e; e = e->next) {
        // Other types are skipped, which also keeps the index inside `present`. Entries are
        // counted, not types: two of type 0 give 2 with one flag set.
        if (e->type > 1) continue;
        present[e->type] = true;
        ++n;
    }
    return n;
}

bool ProvSettings_IsUnprovisioned(std::uint8_t set, bool* unprovisioned) {
    bool provisioned = false;
    for (std::uint8_t type = 0; type < WAPSETT_TYPE_COUNT; ++type) {
        WapSettingSet* record = nullptr;
        if (WapSett_ReadSet(type, set, &record) != WAPSETT_OK || !record) {
            WapSett_Free(record);
            // One unreadable record makes the whole answer fail, and the output stays unwritten.
            // The loop goes on after a provisioned record for the same reason: every type must be
            // readable.
            return false;
        }
        if (record->flags & WAPSETT_FLAG_PROVISIONED) provisioned = true;
        WapSett_Free(record);
    }
    if (unprovisioned) *unprovisioned = !provisioned;
    return true;
}

bool ProvSettings_DefinedSets(std::uint8_t set, bool defined[2]) {
    unsigned checked = 0;
    for (std::uint8_t type = 0; type < WAPSETT_TYPE_COUNT; ++type) {
        WapSettingSet* record = nullptr;
        if (WapSett_ReadSet(type, set, &record) == WAPSETT_OK && record && !(record->flags & WAPSETT_FLAG_PROTECTED)) {
            defined[type] = (record->flags & WAPSETT_FLAG_DEFINED) != 0;
            ++checked;
        }
        WapSett_Free(record);
    }
    // True when every type's record was read and is not protected. On false, `defined` may be
    // partly written and must not be used.
    return checked == WAPSETT_TYPE_COUNT;
}

unsigned ProvSettings_CompareCounts(const std::uint32_t a[2], const std::uint32_t b[2], std::uint32_t out[2]) {
    unsigned n = 0;
    for (unsigned t = 0; t < 2; ++t) {
        // Marks the types where the first count is below the second: {1, 2} against {3, 2} gives
        // {1, 0} and returns 1.
        out[t] = a[t] < b[t] ? 1 : 0;
        n += out[t];
    }
    return n;
}

RZ_Ucs2* ProvSettings_DefaultName(std::uint32_t type) {
    if (type > 1) return nullptr;
    const ucs2_char* text = text_get(TEXT_ID(kDefaultNameText[type]), text_current_language);
    if (!text) return nullptr;
    // The caller gets its own copy and must free it with os_block_dealloc.
    return Ucs2Copy(text);
}
