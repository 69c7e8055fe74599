#include "wimi_wm_lookup.h"

#include <cstring>

#include "host/fatal.h"
#include "wim_pemba.h"
#include "wimi_wm_disp.h"

namespace {

WimiSlContext* g_root = nullptr;
WimiSlIndirect g_indirect = nullptr;

constexpr std::uint8_t kPinEnabled = 0x80;
constexpr std::size_t kIdMax = 20;

const WimiSlApp* OpenApp(const WimiSlContext* c) {
    const WimiSlApp* app = c ? c->apps : nullptr;
    return app && app->open ? app : nullptr;
}

void ListReset(std::uint8_t* count) {
    if (count) *count = 0;
}

void Append(std::uint8_t* list, std::uint8_t* count, std::size_t max, std::uint8_t index) {
    if (!list || !count || *count >= max) return;
    list[*count * 2] = 0;
    list[*count * 2 + 1] = index;
    ++*count;
}

bool Same(const std::uint8_t* a, std::uint8_t aLength, const std::uint8_t* b, std::uint16_t bLength) {
    return aLength == bLength && b && std::memcmp(a, b, aLength) == 0;
}

std::uint8_t KeyCount(const WimiSlApp* app) { return app->keyCount > WIMI_SL_KEYS ? WIMI_SL_KEYS : app->keyCount; }
std::uint8_t CertCount(const WimiSlApp* app) {
    return app->certCount > WIMI_SL_CERTS ? WIMI_SL_CERTS : app->certCount;
}

// The first user certificate whose key identifier is the key's identifier.
int UserCertOfKey(const WimiSlContext* c, const WimiSlKey& key) {
    const WimiSlApp* app = OpenApp(c);
    if (!app) return -1;
    for (std::uint8_t i = 0; i < CertCount(app); ++i) {
        const WimiSlCert& e = c->certs[i];
        if (!e.authority && Same(e.keyId, e.keyIdLength, key.id, key.idLength)) return i;
    }
    return -1;
}

int KeyById(const WimiSlContext* c, const std::uint8_t* id, std::uint16_t length) {
    const WimiSlApp* app = OpenApp(c);
    if (!app || !c->keys) return -1;
    for (std::uint8_t i = 0; i < KeyCount(app); ++i)
        if (Same(c->keys[i].id, c->keys[i].idLength, id, length)) return i;
    return -1;
}

int CertById(const WimiSlContext* c, const std::uint8_t* id, std::uint16_t length) {
    const WimiSlApp* app = OpenApp(c);
    if (!app || !c->certs) return -1;
    for (std::uint8_t i = 0; i < CertCount(app); ++i)
        if (Same(c->certs[i].id, c->certs[i].idLength, id, length)) return i;
    return -1;
}

// The identifier after the indirection: null when it cannot be had.
const std::uint8_t* Resolve(const std::uint8_t* identifier, std::uint8_t* target) {
    if (!identifier) return nullptr;
    if (identifier[0] >= 1 && identifier[1] == WIMI_ID_INDIRECT) {
        if (!g_indirect || g_indirect(identifier, target) != 0) return nullptr;
        return target;
    }
    return identifier;
}

// The value of a type-6 identifier: the bytes after its own length byte
// (byte 2).
bool CertValueOf(const std::uint8_t* id, const std::uint8_t** bytes, std::uint8_t* length) {
    const std::uint8_t l = id[0];
    if (l < 1 || l > kIdMax) return false;
    const std::uint8_t n = id[2] & 0x7F;
    if (n + 1 > l) return false;
    *bytes = id + 3;
    *length = n;
    return true;
}

// A certificate identifier's own bytes (type 6): the L bytes after the
// type, as the certificate lists build it ({L, 6, the certificate's iD}).
bool CertIdOf(const std::uint8_t* id, const std::uint8_t** bytes, std::uint8_t* length) {
    const std::uint8_t l = id[0];
    if (l < 1 || l > kIdMax) return false;
    *bytes = id + 2;
    *length = l;
    return true;
}

}  // namespace

std::uint8_t wimi_sl_key_get(const WimiSlContext* context, std::uint8_t index, WimiSlKeyView* out) {
    if (!context) return WIMI_SL_NO_CONTEXT;
    const WimiSlApp* app = wimi_sl_app_of(context);
    if (!app || !context->keys) return WIMI_SL_NO_APPLICATION;
    if (index >= KeyCount(app)) return WIMI_SL_BAD_ARGUMENT;
    if (out) {
        const WimiSlKey& k = context->keys[index];
        *out = {&k, k.id, k.idLength, k.usage, k.pinIndex};
    }
    return 0;
}

std::uint8_t wimi_sl_cert_get(const WimiSlContext* context, std::uint8_t index, WimiSlCertView* out) {
    if (!context) return WIMI_SL_NO_CONTEXT;
    const WimiSlApp* app = wimi_sl_app_of(context);
    if (!app || !context->certs) return WIMI_SL_NO_APPLICATION;
    if (index >= CertCount(app)) return WIMI_SL_BAD_ARGUMENT;
    if (out) {
        const WimiSlCert& e = context->certs[index];
        *out = {&e, e.id, e.idLength, e.authority, e.modifiable, e.keyIndex};
    }
    return 0;
}

std::uint8_t wimi_sl_keys_by_usage(WimiSlContext* context, std::uint16_t mask, std::uint8_t* count) {
    if (!context || !context->keyListCount) return WIMI_SL_NO_CONTEXT;
    ListReset(context->keyListCount);
    if (const WimiSlApp* app = OpenApp(context))
        for (std::uint8_t i = 0; i < KeyCount(app); ++i)
            if (context->keys[i].usage & mask) Append(context->keyList, context->keyListCount, WIMI_SL_KEYS, i);
    if (count) *count = *context->keyListCount;
    return 0;
}

std::uint8_t wimi_sl_key_find_by_id(WimiSlContext* context, const WimiSlBuffer* id, std::uint8_t* found,
                                    std::uint8_t pair[2]) {
    if (!context || !context->keyListCount) return WIMI_SL_NO_CONTEXT;
    ListReset(context->keyListCount);
    if (found) *found = 0;
    if (!id) return WIMI_SL_BAD_ARGUMENT;
    const int i = KeyById(context, id->data, id->size);
    if (i >= 0) {
        if (found) *found = 1;
        if (pair) pair[0] = 0, pair[1] = static_cast<std::uint8_t>(i);
    }
    return 0;
}

std::uint8_t wimi_sl_cert_find_by_id(WimiSlContext* context, const WimiSlBuffer* id, std::uint8_t* found,
                                     std::uint8_t pair[2]) {
    if (!context || !context->certListCount) return WIMI_SL_NO_CONTEXT;
    ListReset(context->certListCount);
    if (found) *found = 0;
    if (!id) return WIMI_SL_BAD_ARGUMENT;
    const int i = CertById(context, id->data, id->size);
    if (i >= 0) {
        if (found) *found = 1;
        if (pair) pair[0] = 0, pair[1] = static_cast<std::uint8_t>(i);
    }
    return 0;
}

std::uint8_t wimi_sl_certs_for_keys(WimiSlContext* context, std::uint8_t allApps, std::uint16_t mask,
                                    std::uint8_t* count) {
    (void)allApps;  // one application in the tables
    if (!context || !context->certListCount) return WIMI_SL_NO_CONTEXT;
    ListReset(context->certListCount);
    const WimiSlApp* app = OpenApp(context);
    if (app && mask) {
        std::uint8_t keys = 0;
        wimi_sl_keys_by_usage(context, mask, &keys);
        for (std::uint8_t k = 0; k < keys; ++k) {
            const WimiSlKey& key = context->keys[context->keyList[k * 2 + 1]];
            for (std::uint8_t i = 0; i < CertCount(app); ++i) {
                const WimiSlCert& e = context->certs[i];
                if (!e.authority && Same(e.keyId, e.keyIdLength, key.id, key.idLength))
                    Append(context->certList, context->certListCount, WIMI_SL_CERTS, i);
            }
        }
    } else if (app) {
        for (std::uint8_t i = 0; i < CertCount(app); ++i)
            if (context->certs[i].authority) Append(context->certList, context->certListCount, WIMI_SL_CERTS, i);
    }
    if (count) *count = *context->certListCount;
    return 0;
}

std::uint8_t wimi_sl_certs_for_cas(WimiSlContext* context, std::uint16_t mask, const WimiSlBuffer* hashes,
                                   std::uint8_t* count) {
    if (!context || !context->certListCount) return WIMI_SL_NO_CONTEXT;
    ListReset(context->certListCount);
    const WimiSlApp* app = OpenApp(context);
    if (app && hashes && hashes->data && hashes->size >= kIdMax) {
        const std::uint16_t n = static_cast<std::uint16_t>(hashes->size / kIdMax);
        std::uint8_t keys = 0;
        wimi_sl_keys_by_usage(context, mask, &keys);
        for (std::uint8_t k = 0; k < keys; ++k) {
            const WimiSlKey& key = context->keys[context->keyList[k * 2 + 1]];
            for (std::uint8_t i = 0; i < CertCount(app); ++i) {
                const WimiSlCert& e = context->certs[i];
                if (e.authority || !Same(e.keyId, e.keyIdLength, key.id, key.idLength)) continue;
                for (std::uint16_t h = 0; h < n; ++h) {
                    if (Same(e.issuerKeyHash, e.issuerKeyHashLength, hashes->data + h * kIdMax, kIdMax)) {
                        Append(context->certList, context->certListCount, WIMI_SL_CERTS, i);
                        break;
                    }
                }
            }
        }
    }
    if (count) *count = *context->certListCount;
    return 0;
}

std::uint8_t wimi_sl_certs_by_hash(WimiSlContext* context, const WimiSlBuffer* hash, std::uint8_t kind,
                                   std::uint8_t* count) {
    if (!context || !context->certListCount) return WIMI_SL_NO_CONTEXT;
    ListReset(context->certListCount);
    const WimiSlApp* app = OpenApp(context);
    if (app && hash && hash->data && hash->size == kIdMax && kind >= 1 && kind <= 3) {
        for (std::uint8_t i = 0; i < CertCount(app); ++i) {
            const WimiSlCert& e = context->certs[i];
            bool match = false;
            if (kind == 1) match = !e.authority && Same(e.keyId, e.keyIdLength, hash->data, hash->size);
            if (kind == 2) match = e.authority && Same(e.issuerHash, e.issuerHashLength, hash->data, hash->size);
            if (kind == 3) match = !e.authority && Same(e.subjectHash, e.subjectHashLength, hash->data, hash->size);
            if (match) Append(context->certList, context->certListCount, WIMI_SL_CERTS, i);
        }
    }
    if (count) *count = *context->certListCount;
    return 0;
}

std::uint8_t wimi_sl_certs_by_key_id(WimiSlContext* context, const WimiSlBuffer* hash, std::uint8_t* count) {
    return wimi_sl_certs_by_hash(context, hash, 1, count);
}
std::uint8_t wimi_sl_cas_by_issuer_hash(WimiSlContext* context, const WimiSlBuffer* hash, std::uint8_t* count) {
    return wimi_sl_certs_by_hash(context, hash, 2, count);
}
std::uint8_t wimi_sl_certs_by_subject_hash(WimiSlContext* context, const WimiSlBuffer* hash, std::uint8_t* count) {
    return wimi_sl_certs_by_hash(context, hash, 3, count);
}

std::uint8_t wimi_sl_cert_list_copy(const WimiSlContext* context, std::uint16_t* pairs, std::uint8_t* count) {
    if (!context || !context->certListCount || !context->certList) return WIMI_SL_NO_CONTEXT;
    const std::uint8_t n = *context->certListCount > WIMI_SL_CERTS ? WIMI_SL_CERTS : *context->certListCount;
    if (pairs)
        for (std::uint8_t i = 0; i < n; ++i)
            pairs[i] = static_cast<std::uint16_t>(context->certList[i * 2] | context->certList[i * 2 + 1] << 8);
    if (count) *count = n;
    return 0;
}

// ---- Identifiers ----

void wimi_sl_lookup_root_set(WimiSlContext* root) { g_root = root; }
void wimi_sl_indirect_set(WimiSlIndirect indirect) { g_indirect = indirect; }

std::uint8_t wimi_sl_identifier_value(const std::uint8_t* identifier, WimiSlBuffer* out) {
    if (!out) return 7;
    const bool hadValue = out->data != nullptr;
    auto fail = [out](std::uint8_t status) {
        out->data = nullptr;
        out->size = 0;
        return status;
    };
    std::uint8_t target[22] = {};
    const std::uint8_t* id = Resolve(identifier, target);
    if (!id || id[0] == 0) return fail(7);
    const std::uint8_t l = id[0];
    if (l > kIdMax) return fail(11);
    const std::uint8_t* from = nullptr;
    std::uint16_t n = 0;
    switch (id[1]) {
        case WIMI_ID_SERIAL: from = id + 2, n = l; break;
        case WIMI_ID_CERT: {
            std::uint8_t m = 0;
            if (!CertValueOf(id, &from, &m)) return fail(7);
            n = m;
            break;
        }
        case WIMI_ID_PIN_INDEX:
        case WIMI_ID_KEY_INDEX: from = id + 3, n = static_cast<std::uint16_t>(l - 1); break;
        case WIMI_ID_RAW:
            if (l < 2) return fail(7);
            from = id + 4, n = static_cast<std::uint16_t>(l - 2);
            break;
        case WIMI_ID_CURRENT:
            if (!hadValue) return fail(16);
            return 0;
        case WIMI_ID_KEY: {
            const int k = KeyById(g_root, id + 2, kIdMax);
            if (k < 0) return fail(8);
            const WimiSlApp* app = OpenApp(g_root);
            if (!app) {
                host::assert_report("the key's application", __FILE__, __LINE__);
                return fail(16);
            }
            from = app->serial;
            n = app->serialLength > sizeof app->serial ? sizeof app->serial : app->serialLength;
            break;
        }
        default: return fail(7);
    }
    if (n == 0) {
        out->data = nullptr;
        out->size = 0;
        return 0;
    }
    auto* copy = static_cast<std::uint8_t*>(wim_pemba_memdup(from, n));
    if (!copy) return fail(12);
    out->data = copy;
    out->size = n;
    return 0;
}

std::uint8_t wimi_sl_identifier_pin(const std::uint8_t* identifier, std::uint8_t* pinIndex, std::uint8_t purpose) {
    if (!pinIndex) return 7;
    std::uint8_t target[22] = {};
    const std::uint8_t* id = Resolve(identifier, target);
    if (!id || id[0] < 1 || id[0] > kIdMax) return 7;
    const std::uint8_t type = id[1];
    if (type < 2 || type > 13) return 7;
    WimiSlContext* c = g_root;
    switch (type) {
        case WIMI_ID_SERIAL: {
            if (purpose != 1 && purpose != 3) return 11;
            WimiSlBuffer serial{const_cast<std::uint8_t*>(id + 2), id[0]};
            std::uint8_t app = 0;
            if (wimi_sl_app_find(c, &serial, &app) != 0) return 7;
            *pinIndex = 0;
            return 0;
        }
        case WIMI_ID_KEY: {
            const int k = KeyById(c, id + 2, kIdMax);
            if (k < 0) return 7;
            c->appIndex = 0;
            if (purpose == 1) return *pinIndex = 0, 0;
            if (purpose == 2 || purpose == 3) return *pinIndex = c->keys[k].pinIndex, 0;
            return 11;
        }
        case WIMI_ID_CERT: {
            const std::uint8_t* bytes = nullptr;
            std::uint8_t n = 0;
            if (!CertIdOf(id, &bytes, &n)) return 7;
            const int i = CertById(c, bytes, n);
            if (i < 0) return 7;
            c->appIndex = 0;
            if (purpose == 1) return *pinIndex = 0, 0;
            if (purpose == 2 || purpose == 3) return *pinIndex = c->certs[i].keyPinIndex, 0;
            return 11;
        }
        case WIMI_ID_PIN_INDEX:
            if (purpose < 1 || purpose > 3) return 11;
            *pinIndex = id[2];
            return 0;
        case WIMI_ID_KEY_INDEX: {
            WimiSlKeyView view{};
            const std::uint8_t r = wimi_sl_key_get(c, id[2], &view);
            if (r != 0) return wimi_sl_result_to_status(r);
            if (purpose == 1) {
                if (UserCertOfKey(c, *view.entry) < 0) return 16;
                return *pinIndex = 0, 0;
            }
            if (purpose == 2 || purpose == 3) return *pinIndex = view.pinIndex, 0;
            return 11;
        }
        case WIMI_ID_CURRENT:
            // The application in use: the root context's current one, whose
            // own PIN is the first.
            if (!c || !wimi_sl_app_of(c)) return 7;
            *pinIndex = 0;
            return 0;
        default: return 7;
    }
}

std::uint8_t wimi_sl_identifier_key_index(const std::uint8_t* identifier) {
    std::uint8_t target[22] = {};
    const std::uint8_t* id = Resolve(identifier, target);
    if (!id || id[0] < 1 || id[0] > kIdMax) return WIMI_ID_NONE;
    if (id[1] == WIMI_ID_CERT) {
        const std::uint8_t* bytes = nullptr;
        std::uint8_t n = 0;
        if (!CertIdOf(id, &bytes, &n)) return WIMI_ID_NONE;
        const int i = CertById(g_root, bytes, n);
        return i < 0 ? WIMI_ID_NONE : g_root->certs[i].keyIndex;
    }
    if (id[1] == WIMI_ID_KEY_INDEX) return id[2];
    return WIMI_ID_NONE;
}

std::uint8_t wimi_sl_identifier_cert_index(const std::uint8_t* identifier) {
    std::uint8_t target[22] = {};
    const std::uint8_t* id = Resolve(identifier, target);
    if (!id || id[0] < 1 || id[0] > kIdMax) return WIMI_ID_NONE;
    if (id[1] == WIMI_ID_CERT) {
        const std::uint8_t* bytes = nullptr;
        std::uint8_t n = 0;
        if (!CertIdOf(id, &bytes, &n)) return WIMI_ID_NONE;
        const int i = CertById(g_root, bytes, n);
        return i < 0 ? WIMI_ID_NONE : static_cast<std::uint8_t>(i);
    }
    if (id[1] == WIMI_ID_KEY_INDEX) {
        WimiSlKeyView view{};
        if (wimi_sl_key_get(g_root, id[2], &view) != 0) return WIMI_ID_NONE;
        const int i = UserCertOfKey(g_root, *view.entry);
        return i < 0 ? WIMI_ID_NONE : static_cast<std::uint8_t>(i);
    }
    return WIMI_ID_NONE;
}

std::uint8_t wimi_sl_pin_satisfied(const WimiSlContext* context, std::uint8_t appIndex, std::uint8_t* flag) {
    if (!context) return WIMI_SL_NO_CONTEXT;
    const WimiSlApp* app = wimi_sl_app_of(context);
    if (!app) return WIMI_SL_NO_APPLICATION;
    if (!flag) return WIMI_SL_BAD_ARGUMENT;
    *flag = app->generalPinState;
    if (*flag == 0 && appIndex == 0 && app->pinCount >= 1 && context->pins && !(context->pins[0].flags & kPinEnabled))
        *flag = 1;
    return 0;
}
