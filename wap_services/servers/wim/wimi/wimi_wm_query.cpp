// The WIM interface's certificate reads, its queries on the card tables
// (tokens, PINs, certificates, keys) and the entry of WMLScript signText
// with the digest the card signs.
#include <cstring>

#include "WimServerCalls.h"
#include "cryptolib.h"
#include "wim_pemba.h"
#include "wimi_ds.h"
#include "wimi_wm.h"
#include "wimi_wm_disp.h"
#include "wimi_wm_internal.h"
#include "wimi_wm_lookup.h"
#include "wimi_wm_pin.h"
#include "wimi_wm_store.h"

namespace {

constexpr std::uint8_t kCertById = 8;
constexpr std::uint8_t kCertByIndex = 9;
constexpr std::uint8_t kIdSize = 22;
constexpr std::uint8_t kHash = 20;
constexpr std::uint8_t kFormatRaw = 4;

WimiReqNode** List() { return wimi_card_op_list(); }

void* AsField(std::uintptr_t value) { return reinterpret_cast<void*>(value); }
std::uintptr_t Word(void* field) { return reinterpret_cast<std::uintptr_t>(field); }

// A new 22-byte identifier {length, type, [index,] bytes}.
std::uint8_t* NewId(std::uint8_t type, const std::uint8_t* bytes, std::uint16_t length, int index = -1) {
    const std::uint16_t total = static_cast<std::uint16_t>(length + (index >= 0 ? 1 : 0));
    if (total > kIdSize - 2) return nullptr;
    auto* id = static_cast<std::uint8_t*>(wim_pemba_calloc(kIdSize));
    if (!id) return nullptr;
    id[0] = static_cast<std::uint8_t>(total);
    id[1] = type;
    std::uint8_t* out = id + 2;
    if (index >= 0) *out++ = static_cast<std::uint8_t>(index);
    if (length) std::memcpy(out, bytes, length);
    return id;
}

std::uint8_t* Copy(const std::uint8_t* bytes, std::uint16_t length) {
    return length ? static_cast<std::uint8_t*>(wim_pemba_memdup(bytes, length)) : nullptr;
}

// The certificate's format as the tables give its type: X.509 and WTLS are
// decoded, anything else passes as the raw value.
std::uint8_t FormatOf(std::uint8_t certType) {
    return certType == WIMI_CERT_X509 || certType == WIMI_CERT_WTLS ? certType : kFormatRaw;
}

// The application of the identifier's value, chosen in `context`: 0, 7 when
// there is none, or the value's failure.
std::uint8_t AppOf(WimiSlContext* context, const std::uint8_t* identifier) {
    WimiSlBuffer value{};
    std::uint8_t status = wimi_sl_identifier_value(identifier, &value);
    if (status != WIMI_OK) return status;
    std::uint8_t app = 0;
    const std::uint8_t code = value.data ? wimi_sl_app_find(context, &value, &app) : WIMI_SL_NO_APPLICATION;
    wim_pemba_free(value.data);
    if (code == WIMI_SL_NO_APPLICATION) return WIMI_NOT_FOUND;
    return wimi_iface::code_status(code);
}

// A certificate identifier's table identifier (the bytes after its length
// and type).
WimiSlBuffer CertIdBytes(const std::uint8_t* identifier) {
    return {const_cast<std::uint8_t*>(identifier + 2), identifier[0]};
}

// Starts the read for the prepared holder; frees what the start leaves.
std::uint8_t ReadStart(WimiOpHolder* holder, WimiSlContext* c, std::uint8_t index, std::uint16_t valueLength,
                       std::uint32_t requestId, WimiReqCallback callback) {
    holder->context = c;
    auto* buffer = static_cast<WimiSlBuffer*>(wim_pemba_calloc(sizeof(WimiSlBuffer)));
    if (buffer && valueLength) {
        buffer->data = static_cast<std::uint8_t*>(wim_pemba_malloc(valueLength));
        buffer->size = valueLength;
    }
    holder->fields[1] = buffer;
    WimiReqNode* node = nullptr;
    if (buffer && (buffer->data || !valueLength)) node = wimi_req_add(List(), requestId, holder, callback);
    if (!node) {
        wimi_op_finish(&node);
        wimi_sl_ctx_free(c);
        holder->context = nullptr;
        wimi_op_holder_free(holder);
        return WIMI_NO_MEMORY;
    }
    const std::uint8_t code = wimi_sl_cert_read(c, index, buffer);
    if (code != 0) {
        wimi_iface::release(node);
        return wimi_iface::code_status(code);
    }
    return WIMI_STARTED;
}

// Appends the entries of the certificate list the last search left.
std::uint8_t AppendEntries(WimiSlContext* c, WimListNode**& tail, std::uint8_t* count) {
    std::uint16_t pairs[WIMI_SL_CERTS] = {};
    std::uint8_t n = 0;
    std::uint8_t code = wimi_sl_cert_list_copy(c, pairs, &n);
    if (code != 0) return wimi_iface::code_status(code);
    for (std::uint8_t i = 0; i < n; ++i) {
        const std::uint8_t app = static_cast<std::uint8_t>(pairs[i] & 0xFF);
        const std::uint8_t index = static_cast<std::uint8_t>(pairs[i] >> 8);
        WimiSlCertView cert{};
        WimiSlKeyView key{};
        code = wimi_sl_app_select(c, app);
        if (code == 0) code = wimi_sl_cert_get(c, index, &cert);
        if (code == 0) code = wimi_sl_key_get(c, cert.keyIndex, &key);
        if (code != 0) return wimi_iface::code_status(code);
        auto* node = static_cast<WimListNode*>(wim_pemba_calloc(sizeof(WimListNode)));
        if (!node) return WIMI_NO_MEMORY;
        *tail = node;
        tail = &node->next;
        node->kind = static_cast<std::uint8_t>(key.usage & 0xFF);
        node->labelLength = cert.entry->labelLength;
        node->label = Copy(cert.entry->label, cert.entry->labelLength);
        node->reference = NewId(WIMI_ID_CERT, cert.id, cert.idLength);
        if ((cert.entry->labelLength && !node->label) || !node->reference) return WIMI_NO_MEMORY;
        ++*count;
    }
    return WIMI_OK;
}

const std::uint8_t kTimePrefix[45] = {0x31, 0x5D, 0x30, 0x18, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D,
                                      0x01, 0x09, 0x03, 0x31, 0x0B, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7,
                                      0x0D, 0x01, 0x07, 0x01, 0x30, 0x1C, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86,
                                      0xF7, 0x0D, 0x01, 0x09, 0x05, 0x31, 0x0F, 0x17, 0x0D};
const std::uint8_t kNoncePrefix[46] = {0x31, 0x59, 0x30, 0x18, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D,
                                       0x01, 0x09, 0x03, 0x31, 0x0B, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7,
                                       0x0D, 0x01, 0x07, 0x01, 0x30, 0x18, 0x06, 0x0A, 0x2A, 0x86, 0x48, 0x86,
                                       0xF7, 0x0D, 0x01, 0x09, 0x19, 0x03, 0x31, 0x0A, 0x04, 0x08};
const std::uint8_t kDigestAttribute[17] = {0x30, 0x23, 0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7,
                                           0x0D, 0x01, 0x09, 0x04, 0x31, 0x16, 0x04, 0x14};
const std::uint8_t kDigestInfo[15] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                      0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x14};

void SignTextDrop(WimiReqNode* node) {
    wimi_sign_request_free(static_cast<WimiSignRequest*>(node->data));
    node->data = nullptr;
    wimi_req_remove(wimi_ds_signtext_list(), node);
}

}  // namespace

// ---- Certificate reads ----

namespace wimi_iface {

void cert_read_ended(WimiReqNode* node, std::uint8_t action) {
    auto* h = static_cast<WimiOpHolder*>(node->data);
    const std::uint32_t id = node->requestId;
    const WimiReqCallback callback = node->callback;
    const bool ok = action == WIMI_SL_OP_CERT_WRITE;
    const std::uint8_t mapped = ok ? WIMI_OK : mapped_result(h->context);
    auto* buffer = static_cast<WimiSlBuffer*>(h->fields[1]);
    if (h->kind == kCertById) {
        WimiCertInfo* record = nullptr;
        std::uint8_t status = mapped;
        if (ok) {
            auto* source = static_cast<WimiCertInfo*>(h->fields[2]);
            const WimiCertAnswer answer{source, buffer ? buffer->data : nullptr, static_cast<std::uint16_t>(buffer ? buffer->size : 0)};
            status = wimi_cert_answer_decode(&answer, &record);
            if (status == WIMI_OK && record && record->format == kFormatRaw && buffer && buffer->data) {
                // The raw value: its bytes and, in the first two reserved
                // bytes, its length (big-endian).
                record->further[0] = buffer->data;
                record->reserved[0] = static_cast<std::uint8_t>(buffer->size >> 8);
                record->reserved[1] = static_cast<std::uint8_t>(buffer->size);
                buffer->data = nullptr;
                buffer->size = 0;
            }
        }
        release(node);
        auto cb = reinterpret_cast<WimiCertReadCallback>(callback);
        if (cb)
            cb(id, status, record);
        else
            wim_pemba_free_record(record);
        return;
    }
    const auto format = static_cast<std::uint8_t>(Word(h->fields[3]));
    std::uint8_t* value = nullptr;
    std::uint16_t length = 0;
    if (ok && buffer) {
        value = buffer->data;
        length = buffer->size;
        buffer->data = nullptr;
        buffer->size = 0;
    }
    release(node);
    auto cb = reinterpret_cast<WimiCertValueCallback>(callback);
    if (!cb) {
        wim_pemba_free(value);
        return;
    }
    if (ok)
        cb(id, WIMI_OK, format, length, value);
    else
        cb(id, mapped, 0, 0, nullptr);
}

}  // namespace wimi_iface

std::uint8_t wimi_cert_read(std::uint8_t* identifier, std::uint32_t requestId, WimiCertReadCallback callback) {
    if (!identifier) return WIMI_BAD_ARGUMENT;
    auto done = [&identifier](std::uint8_t status, WimiSlContext* c) {
        wimi_sl_ctx_free(c);
        wim_pemba_free(identifier);
        return status;
    };
    WimiSlContext* c = wimi_sl_ctx_new(wimi_root_context());
    if (!c) return done(WIMI_NOT_FOUND, nullptr);
    std::uint8_t status = AppOf(c, identifier);
    if (status != WIMI_OK) return done(status, c);
    std::uint8_t found = 0;
    std::uint8_t pair[2] = {};
    const WimiSlBuffer certId = CertIdBytes(identifier);
    std::uint8_t code = wimi_sl_cert_find_by_id(c, &certId, &found, pair);
    if (code != 0) return done(wimi_iface::code_status(code), c);
    if (!found) return done(WIMI_NOT_FOUND, c);
    WimiSlCertView cert{};
    WimiSlKeyView key{};
    code = wimi_sl_cert_get(c, pair[1], &cert);
    if (code == 0) code = wimi_sl_key_get(c, cert.keyIndex, &key);
    if (code != 0) return done(wimi_iface::code_status(code), c);
    WimiOpHolder* holder = wimi_op_holder_new();
    auto* info = static_cast<WimiCertInfo*>(wim_pemba_calloc(sizeof(WimiCertInfo)));
    if (!holder || !info) {
        wim_pemba_free(holder);
        wim_pemba_free(info);
        return done(WIMI_NO_MEMORY, c);
    }
    info->keyKind = key.entry->keyType;
    info->format = FormatOf(cert.entry->certType);
    info->certificateTag = cert.authority ? 0 : 1;
    info->keyBits = key.entry->modulusBits;
    holder->kind = kCertById;
    holder->fields[2] = info;
    wim_pemba_free(identifier);
    return ReadStart(holder, c, pair[1], cert.entry->valueLength, requestId, reinterpret_cast<WimiReqCallback>(callback));
}

std::uint8_t wimi_cert_read_by_index(std::uint32_t requestId, std::uint8_t* identifier,
                                     WimiCertValueCallback callback) {
    if (!identifier) return WIMI_BAD_ARGUMENT;
    auto done = [&identifier](std::uint8_t status, WimiSlContext* c) {
        wimi_sl_ctx_free(c);
        wim_pemba_free(identifier);
        return status;
    };
    const std::uint8_t index = wimi_sl_identifier_cert_index(identifier);
    if (index == WIMI_ID_NONE) return done(WIMI_NOT_FOUND, nullptr);
    WimiSlContext* c = wimi_sl_ctx_new(wimi_root_context());
    if (!c) return done(WIMI_NOT_FOUND, nullptr);
    std::uint8_t status = AppOf(c, identifier);
    if (status != WIMI_OK) return done(status, c);
    WimiSlCertView cert{};
    const std::uint8_t code = wimi_sl_cert_get(c, index, &cert);
    if (code != 0) return done(wimi_iface::code_status(code), c);
    WimiOpHolder* holder = wimi_op_holder_new();
    if (!holder) return done(WIMI_NO_MEMORY, c);
    holder->kind = kCertByIndex;
    holder->fields[2] = AsField(index);
    holder->fields[3] = AsField(FormatOf(cert.entry->certType));
    wim_pemba_free(identifier);
    return ReadStart(holder, c, index, cert.entry->valueLength, requestId, reinterpret_cast<WimiReqCallback>(callback));
}

// ---- Queries ----

std::uint8_t wimi_token_list(std::uint8_t, std::uint8_t* count, WimWimListNode** list) {
    if (!count || !list) return WIMI_BAD_ARGUMENT;
    *count = 0;
    *list = nullptr;
    WimiSlContext* root = wimi_root_context();
    std::uint8_t apps = 0;
    if (!root || wimi_sl_app_count_get(root, &apps) != 0 || apps == 0) return WIMI_NO_WIM;
    WimWimListNode** tail = list;
    for (std::uint8_t i = 0; i < apps; ++i) {
        WimiSlAppInfo info{};
        if (wimi_sl_app_info_get(root, i, &info) != 0) continue;
        auto* node = static_cast<WimWimListNode*>(wim_pemba_calloc(sizeof(WimWimListNode)));
        if (node) {
            *tail = node;
            tail = &node->next;
            node->labelLength = static_cast<std::uint8_t>(info.labelLength);
            node->label = Copy(info.label, info.labelLength);
            node->reference = NewId(WIMI_ID_SERIAL, info.serial, info.serialLength);
        }
        if (!node || (info.labelLength && !node->label) || !node->reference) {
            wim_pemba_free_wim_list(*list);
            *list = nullptr;
            *count = 0;
            return WIMI_NO_MEMORY;
        }
        ++*count;
    }
    return *count ? WIMI_OK : WIMI_NO_WIM;
}

std::uint8_t wimi_token_info(const std::uint8_t* identifier, WimDetailsRecord** record) {
    if (!identifier || !record) return WIMI_BAD_ARGUMENT;
    *record = nullptr;
    WimiSlContext* c = wimi_sl_ctx_new(wimi_root_context());
    if (!c) return WIMI_NOT_FOUND;
    std::uint8_t status = AppOf(c, identifier);
    if (status == WIMI_NOT_FOUND) status = WIMI_NO_WIM;
    WimiSlAppInfo info{};
    WimiSlPinInfo pin{};
    std::uint8_t general = 0;
    if (status == WIMI_OK) {
        std::uint8_t code = wimi_sl_app_info_get(c, c->appIndex, &info);
        if (code == 0) code = wimi_sl_pin_info_get(c, 0, &pin);
        if (code == 0) code = wimi_sl_general_pin_state_get(c, &general);
        status = wimi_iface::code_status(code);
    }
    if (status == WIMI_OK) {
        auto* r = static_cast<WimDetailsRecord*>(wim_pemba_calloc(sizeof(WimDetailsRecord)));
        if (r) {
            r->detail[0] = !(pin.flags & WIMI_PIN_VERIFY_ENABLED) || general == 1 ? 1 : 0;
            r->detail[1] = 0;
            r->buffer = NewId(WIMI_ID_PIN_INDEX, info.serial, info.serialLength, 0);
            r->text[0] = {info.labelLength, Copy(info.label, info.labelLength)};
            r->text[1] = {info.manufacturerLength, Copy(info.manufacturer, info.manufacturerLength)};
            r->text[2] = {info.serialLength, Copy(info.serial, info.serialLength)};
        }
        bool complete = r && r->buffer;
        for (int i = 0; complete && i < 3; ++i) complete = r->text[i].length == 0 || r->text[i].data;
        if (!complete) {
            wim_pemba_free_details_record(r);
            status = WIMI_NO_MEMORY;
        } else {
            *record = r;
        }
    }
    wimi_sl_ctx_free(c);
    return status;
}

std::uint8_t wimi_pin_list(const std::uint8_t* identifier, std::uint8_t* count, WimListNode** list) {
    if (!identifier || !count || !list) return WIMI_BAD_ARGUMENT;
    *count = 0;
    *list = nullptr;
    WimiSlContext* root = wimi_root_context();
    if (!root) return WIMI_NOT_FOUND;
    std::uint8_t status = AppOf(root, identifier);
    if (status != WIMI_OK) return status;
    std::uint8_t pins = 0;
    if (wimi_sl_pin_count_get(root, &pins) != 0 || pins == 0) return WIMI_REFUSED;
    WimiSlBuffer value{};
    if (wimi_sl_identifier_value(identifier, &value) != 0) return WIMI_REFUSED;
    WimListNode** tail = list;
    for (std::uint8_t i = 0; i < pins && status == WIMI_OK; ++i) {
        WimiSlPinInfo pin{};
        const std::uint8_t code = wimi_sl_pin_info_get(root, i, &pin);
        if (code != 0) {
            status = wimi_iface::code_status(code);
            break;
        }
        auto* node = static_cast<WimListNode*>(wim_pemba_calloc(sizeof(WimListNode)));
        if (node) {
            *tail = node;
            tail = &node->next;
            node->labelLength = static_cast<std::uint8_t>(pin.labelLength);
            node->label = Copy(pin.label, pin.labelLength);
            node->reference = NewId(WIMI_ID_PIN_INDEX, value.data, value.size, i);
        }
        if (!node || (pin.labelLength && !node->label) || !node->reference) status = WIMI_NO_MEMORY;
        else ++*count;
    }
    wim_pemba_free(value.data);
    if (status != WIMI_OK) {
        wim_pemba_free_node_list(*list);
        *list = nullptr;
        *count = 0;
    }
    return status;
}

std::uint8_t* wimi_cert_key_id_get(const std::uint8_t* identifier, std::uint8_t* length) {
    if (length) *length = 0;
    WimiSlContext* root = wimi_root_context();
    if (!identifier || !length || identifier[1] != WIMI_ID_CERT || !root) return nullptr;
    if (AppOf(root, identifier) != WIMI_OK) return nullptr;
    std::uint8_t found = 0;
    std::uint8_t pair[2] = {};
    const WimiSlBuffer certId = CertIdBytes(identifier);
    WimiSlCertView cert{};
    if (wimi_sl_cert_find_by_id(root, &certId, &found, pair) != 0 || !found ||
        wimi_sl_cert_get(root, pair[1], &cert) != 0 || cert.entry->keyIdLength == 0)
        return nullptr;
    std::uint8_t* copy = Copy(cert.entry->keyId, cert.entry->keyIdLength);
    if (copy) *length = cert.entry->keyIdLength;
    return copy;
}

std::uint8_t wimi_cert_list(const WimiCertQuery* query, std::uint8_t* count, WimListNode** list) {
    if (!query || !list || !count) return WIMI_BAD_ARGUMENT;
    *count = 0;
    *list = nullptr;
    WimiSlContext* c = wimi_sl_ctx_new(wimi_root_context());
    if (!c) return WIMI_NOT_FOUND;
    std::uint8_t allApps = 1;
    std::uint8_t status = WIMI_OK;
    if (query->application && query->application[0]) {
        status = AppOf(c, query->application) == WIMI_OK ? WIMI_OK : WIMI_NOT_FOUND;
        allApps = 0;
    }
    WimListNode** tail = list;
    std::uint8_t found = 0;
    bool searched = false;
    auto search = [&](std::uint8_t code) {
        if (code != 0) return WIMI_REFUSED;
        searched = true;
        return AppendEntries(c, tail, count);
    };
    if (status == WIMI_OK) {
        if (!query->hashes || query->hashLength == 0) {
            if (query->kind == 0)
                status = search(wimi_sl_certs_for_keys(c, allApps, query->usage, &found));
            else if (query->kind <= 7)
                status = WIMI_NOTHING_FOUND;
            else
                status = WIMI_BAD_ARGUMENT;
        } else if (query->hashLength % kHash != 0) {
            status = WIMI_OK;
        } else {
            const std::uint8_t kind = query->kind;
            if (kind == 2) {
                const WimiSlBuffer hashes{query->hashes, query->hashLength};
                status = search(wimi_sl_certs_for_cas(c, query->usage, &hashes, &found));
            } else if (kind == 3 || kind == 4) {
                status = WIMI_NOTHING_FOUND;
            } else if (kind == 1 || kind == 6 || kind == 7) {
                for (std::uint16_t at = 0; at < query->hashLength && status == WIMI_OK; at += kHash) {
                    const WimiSlBuffer hash{query->hashes + at, kHash};
                    std::uint8_t code = 0;
                    if (kind == 1)
                        code = wimi_sl_certs_by_key_id(c, &hash, &found);
                    else if (kind == 7)
                        code = wimi_sl_cas_by_issuer_hash(c, &hash, &found);
                    else
                        code = wimi_sl_certs_by_subject_hash(c, &hash, &found);
                    status = search(code);
                }
            } else {
                status = WIMI_BAD_ARGUMENT;
            }
        }
    }
    if (status == WIMI_OK && searched && *count == 0) status = WIMI_NOTHING_FOUND;
    if (status != WIMI_OK) {
        wim_pemba_free_node_list(*list);
        *list = nullptr;
        *count = 0;
    }
    wimi_sl_ctx_free(c);
    return status;
}

std::uint8_t wimi_cert_type_get(const std::uint8_t* identifier) {
    WimiSlContext* root = wimi_root_context();
    if (!identifier || !root || identifier[0] == 0) return 0;
    std::uint8_t found = 0;
    std::uint8_t pair[2] = {};
    const WimiSlBuffer certId = CertIdBytes(identifier);
    WimiSlCertView cert{};
    if (wimi_sl_cert_find_by_id(root, &certId, &found, pair) != 0 || !found ||
        wimi_sl_app_select(root, pair[0]) != 0 || wimi_sl_cert_get(root, pair[1], &cert) != 0)
        return 0;
    return cert.entry->certType;
}

std::uint16_t wimi_key_size_get(const std::uint8_t* identifier) {
    WimiSlContext* root = wimi_root_context();
    if (!identifier || !root || AppOf(root, identifier) != WIMI_OK) return 0;
    const std::uint8_t index = wimi_sl_identifier_key_index(identifier);
    WimiSlKeyView key{};
    if (index == WIMI_ID_NONE || wimi_sl_key_get(root, index, &key) != 0) return 0;
    return static_cast<std::uint16_t>(key.entry->modulusBits / 8);
}

std::uint8_t wimi_pin_satisfied_get(std::uint8_t* identifier) {
    WimiSlContext* root = wimi_root_context();
    std::uint8_t flag = 0;
    if (identifier && root && AppOf(root, identifier) == WIMI_OK &&
        wimi_sl_pin_satisfied(root, root->appIndex, &flag) != 0)
        flag = 0;
    wim_pemba_free(identifier);
    return flag == 1 ? 1 : 0;
}

// ---- signText ----

void wimi_signtext_list_init() { wimi_ds_signtext_list_clear(); }

void wimi_signtext_list_clear() { wimi_ds_signtext_list_clear(); }

WimiSignRequest* wimi_sign_request_new(WimiSignContent* content, std::uint8_t charset, std::uint8_t contentType,
                                       std::uint8_t options) {
    auto* request = static_cast<WimiSignRequest*>(wim_pemba_calloc(sizeof(WimiSignRequest)));
    if (!request) return nullptr;
    request->content = content;
    request->charset = charset;
    request->contentType = contentType;
    request->options = options;
    return request;
}

bool wimi_signtext_digest(const std::uint8_t* attribute, std::uint8_t attributeLength,
                          const std::uint8_t* contentDigest, std::uint8_t digestLength, std::uint8_t out[35],
                          std::uint16_t* hashed) {
    if (!attribute || (attributeLength != 13 && attributeLength != 8) || !contentDigest || digestLength != kHash ||
        !out)
        return false;
    CryptolibHash* sha1 = cryptolib_hash_new(CRYPTOLIB_SHA1);
    if (!sha1) return false;
    const std::uint8_t* prefix = attributeLength == 13 ? kTimePrefix : kNoncePrefix;
    const std::uint16_t prefixLength = attributeLength == 13 ? sizeof kTimePrefix : sizeof kNoncePrefix;
    std::uint8_t hash[kHash] = {};
    std::uint16_t length = 0;
    const bool ok = cryptolib_hash_update(sha1, prefix, prefixLength) == 1 &&
                    cryptolib_hash_update(sha1, attribute, attributeLength) == 1 &&
                    cryptolib_hash_update(sha1, kDigestAttribute, sizeof kDigestAttribute) == 1 &&
                    cryptolib_hash_update(sha1, contentDigest, digestLength) == 1 &&
                    cryptolib_hash_final(sha1, hash, &length) == kHash;
    cryptolib_hash_free(&sha1);
    if (!ok) return false;
    std::memcpy(out, kDigestInfo, sizeof kDigestInfo);
    std::memcpy(out + sizeof kDigestInfo, hash, kHash);
    if (hashed) *hashed = static_cast<std::uint16_t>(prefixLength + attributeLength + sizeof kDigestAttribute + kHash);
    return true;
}

std::uint8_t wimi_signtext_start(std::uint32_t requestId, WimiSignContent* content, WimiSignTextCallback callback,
                                 std::uint8_t contentType, std::uint8_t charset, std::uint8_t options) {
    if ((contentType != 1 && contentType != 2) || options >= 8 || !content) {
        wim_pemba_free_sub_record(&content);
        return WIMI_BAD_ARGUMENT;
    }
    WimiSignRequest* request = wimi_sign_request_new(content, charset, contentType, options);
    if (!request) {
        wim_pemba_free_sub_record(&content);
        return WIMI_NO_MEMORY;
    }
    std::uint16_t length = 0;
    std::uint8_t* digest = nullptr;
    if (wim_hash_new(WIMI_HASH_SHA1, content->content, content->contentLength, &length, &digest) != 0 ||
        length != kHash || !digest) {
        wim_pemba_free(digest);
        wimi_sign_request_free(request);
        return WIMI_NO_MEMORY;
    }
    request->contentDigest = digest;
    request->digestLength = kHash;
    WimiReqNode* node = wimi_req_add(wimi_ds_signtext_list(), requestId, request, callback);
    if (!node) {
        wimi_sign_request_free(request);
        return WIMI_NO_MEMORY;
    }
    const auto ask = wimi_iface::callbacks().signtext_attribute;
    if (!ask) {
        SignTextDrop(node);
        return WIMI_REFUSED;
    }
    std::uint8_t attributeLength = 0;
    std::uint8_t* attribute = nullptr;
    if (ask(requestId, &attributeLength, &attribute) == 0)
        return wimi_signtext_attribute(requestId, attributeLength, attribute);
    wim_pemba_free(attribute);
    return WIMI_STARTED;
}

std::uint8_t wimi_signtext_attribute(std::uint32_t requestId, std::uint8_t length, std::uint8_t* attribute) {
    WimiReqNode* node = wimi_req_find(wimi_ds_signtext_list(), requestId);
    auto* request = node ? static_cast<WimiSignRequest*>(node->data) : nullptr;
    if (!attribute || (length != 13 && length != 8) || !request) {
        wim_pemba_free(attribute);
        return WIMI_REFUSED;
    }
    wim_pemba_free(request->attribute);
    request->attribute = attribute;
    request->attributeLength = length;
    std::uint8_t digestInfo[35] = {};
    WimiSignContent* content = request->content;
    auto* toSign = static_cast<std::uint8_t*>(wim_pemba_malloc(sizeof digestInfo));
    auto* record = static_cast<WimiSignContent*>(wim_pemba_calloc(sizeof(WimiSignContent)));
    std::uint8_t* key = content && content->keyReference
                            ? static_cast<std::uint8_t*>(wim_pemba_memdup(content->keyReference, kIdSize))
                            : nullptr;
    if (!toSign || !record || !key ||
        !wimi_signtext_digest(attribute, length, request->contentDigest, request->digestLength, digestInfo,
                              nullptr)) {
        wim_pemba_free(toSign);
        wim_pemba_free(record);
        wim_pemba_free(key);
        SignTextDrop(node);
        return WIMI_NO_MEMORY;
    }
    std::memcpy(toSign, digestInfo, sizeof digestInfo);
    wim_pemba_free_clear(&request->contentDigest);
    request->digestLength = 0;
    record->contentLength = sizeof digestInfo;
    record->keyReference = key;
    record->pin = content->pin;
    content->pin = nullptr;
    record->content = toSign;
    const std::uint8_t status = wimi_sign(record, wimi_ds_signature_cb, requestId);
    if (status != WIMI_STARTED) {
        node = wimi_req_find(wimi_ds_signtext_list(), requestId);
        if (node) SignTextDrop(node);
    }
    return status;
}
