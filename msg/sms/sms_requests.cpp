// Requests to the SMS memory server and the SMS server, the SMS parameter
// record, and the menu and tone server senders.
#include "sms_requests.h"

#include <cstring>

#include "kmf_msg.h"
#include "sms_server_msg.h"
#include "os_mem.h"
#include "sms_trace.h"
#include "sms_alphabet.h"
#include "sms_msg.h"

namespace {

std::uint32_t Round4(std::uint32_t n) { return (n + 3) & ~3u; }

std::uint32_t Length(const ucs2_char* text, std::uint32_t max) {
    std::uint32_t n = 0;
    while (n < max && text[n]) ++n;
    return n;
}

// Writes a nested address sub-block at `p`; returns its length.
std::uint32_t PutAddress(std::uint8_t* p, std::uint8_t type, const ucs2_char* number, std::uint8_t kind) {
    // The number may fill its array: a terminated copy.
    ucs2_char text[SMS_ADDRESS_CHARS];
    const std::uint32_t n = Length(number, SMS_ADDRESS_CHARS - 1);
    std::memcpy(text, number, n * sizeof(ucs2_char));
    text[n] = 0;
    const std::uint32_t packed = sms_address_pack(p + 4, text, kind);
    const std::uint32_t length = Round4(4 + packed);
    p[0] = SMS_SB_PARAMS_ADDRESS;
    p[1] = static_cast<std::uint8_t>(length);
    p[2] = type;
    p[3] = static_cast<std::uint8_t>(packed);
    return length;
}

}  // namespace

// ---- The SMS parameter record ----

void sms_ucs2_swap_copy(void* dst, const void* src, std::uint32_t count) {
    const auto* s = static_cast<const std::uint8_t*>(src);
    auto* d = static_cast<std::uint8_t*>(dst);
    for (std::uint32_t i = 0; i < count; ++i) {
        const ucs2_char c = static_cast<ucs2_char>(s[2 * i] << 8 | s[2 * i + 1]);
        std::memcpy(d + 2 * i, &c, sizeof c);
    }
}

SmsParams* sms_params_parse(const std::uint8_t* subblock, std::uint32_t size) {
    if (!subblock || size < 2 || subblock[0] != SMS_SB_PARAMS) return nullptr;
    const std::uint32_t length = subblock[1];
    if (length < 8 || length > size) {
        SMS_LIB_TRACE("parameter sub-block of %u bytes in %u, dropped", length, size);
        return nullptr;
    }
    auto* params = static_cast<SmsParams*>(sms_buf_alloc(sizeof(SmsParams)));
    if (!params) return nullptr;
    params->set_info = subblock[2];
    params->indicators = subblock[3];
    params->pid = subblock[4];
    params->dcs = subblock[5];
    params->validity = subblock[6];
    const std::uint32_t count = subblock[7];
    std::uint32_t at = 8;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + 2 > length) break;
        const std::uint8_t* p = subblock + at;
        const std::uint32_t n = p[1];
        if (n < 4 || at + n > length) {
            SMS_LIB_TRACE("parameter sub-block: nested 0x%02X of %u bytes at %u of %u, rest dropped", p[0], n, at, length);
            break;
        }
        if (p[0] == SMS_SB_PARAMS_NAME && p[3] == 0 && p[2] > 0) {
            std::uint32_t chars = p[2] / 2;
            if (chars > (n - 4) / 2) chars = (n - 4) / 2;
            if (chars > SMS_PARAMS_NAME_LEN) chars = SMS_PARAMS_NAME_LEN;
            sms_ucs2_swap_copy(params->name, p + 4, chars);
            params->name[chars < SMS_PARAMS_NAME_LEN ? chars : SMS_PARAMS_NAME_LEN - 1] = 0;
        } else if (p[0] == SMS_SB_PARAMS_ADDRESS) {
            const std::uint32_t field = p[3] < n - 4 ? p[3] : n - 4;
            if (p[2] == SMS_PARAMS_ADDRESS_DESTINATION && !(params->indicators & SMS_PARAMS_NO_DESTINATION)) {
                if (field) sms_address_unpack(params->destination, p + 4, field, SMS_ADDRESS_TP);
            } else if (p[2] == SMS_PARAMS_ADDRESS_CENTRE && !(params->indicators & SMS_PARAMS_NO_CENTRE)) {
                if (field) sms_address_unpack(params->sc_address, p + 4, field, SMS_ADDRESS_SERVICE_CENTRE);
            }
        }
        at += n;
    }
    return params;
}

bool sms_params_build(std::uint8_t** subblock, std::uint32_t* length, const SmsParams* params) {
    const std::uint32_t name_chars = Length(params->name, SMS_PARAMS_NAME_LEN - 1);
    const std::uint32_t name_size = 2 * name_chars + 2;
    auto* b = static_cast<std::uint8_t*>(sms_buf_alloc(name_size + 118));
    *subblock = b;
    *length = 0;
    if (!b) return true;
    std::uint32_t at = 8, addresses = 0;
    if (params->sc_address[0]) {
        at += PutAddress(b + at, SMS_PARAMS_ADDRESS_CENTRE, params->sc_address, SMS_ADDRESS_SERVICE_CENTRE);
        ++addresses;
    }
    if (!(params->indicators & SMS_PARAMS_NO_DESTINATION)) {
        at += PutAddress(b + at, SMS_PARAMS_ADDRESS_DESTINATION, params->destination, SMS_ADDRESS_TP);
        ++addresses;
    }
    std::uint8_t* p = b + at;
    const std::uint32_t n = Round4(4 + name_size);
    p[0] = SMS_SB_PARAMS_NAME;
    p[1] = static_cast<std::uint8_t>(n);
    p[2] = static_cast<std::uint8_t>(name_size);
    p[3] = 0;
    sms_ucs2_swap_copy(p + 4, params->name, name_chars);  // the terminator stays 0
    at += n;
    b[0] = SMS_SB_PARAMS;
    b[1] = static_cast<std::uint8_t>(at);
    b[2] = params->set_info;
    b[3] = params->indicators;
    b[4] = params->pid;
    b[5] = params->dcs;
    b[6] = params->validity;
    b[7] = static_cast<std::uint8_t>(addresses + 1);
    *length = at;
    return true;
}

// ---- Requests to the SMS memory server ----

std::uint8_t* sms_mem_req22_build(std::uint8_t folder, std::uint16_t location, bool mark_read) {
    std::uint8_t* m = sms_request_new(8, 0x22);
    if (!m) return nullptr;
    m[3] = folder;
    sms_be16_put(m + 4, location);
    m[6] = mark_read ? 1 : 0;
    return m;
}

std::uint8_t* sms_mem_req12_build(std::uint8_t folder) {
    std::uint8_t* m = sms_request_new(4, 0x12);
    if (m) m[2] = folder;
    return m;
}

std::uint8_t* sms_mem_req0e_build(std::uint8_t folder, std::uint16_t location) {
    std::uint8_t* m = sms_request_new(8, 0x0E);
    if (!m) return nullptr;
    m[3] = folder;
    sms_be16_put(m + 4, location);
    return m;
}

std::uint8_t* sms_mem_req20_build(std::uint8_t folder, std::uint8_t mask) {
    std::uint8_t* m = sms_request_new(8, 0x20);
    if (!m) return nullptr;
    m[3] = folder;
    m[4] = mask;
    return m;
}

std::uint8_t* sms_mem_req24_build(std::uint8_t folder, std::uint16_t location, std::uint8_t mask) {
    std::uint8_t* m = sms_request_new(8, 0x24);
    if (!m) return nullptr;
    m[3] = folder;
    sms_be16_put(m + 4, location);
    m[6] = mask;
    return m;
}

std::uint8_t* sms_mem_req28_build(std::uint8_t folder, std::uint16_t location, const ucs2_char* name) {
    std::uint8_t* m = sms_request_new(92, 0x28);
    if (!m) return nullptr;
    m[3] = folder;
    sms_be16_put(m + 4, location);
    if (name) {
        const std::uint32_t n = Length(name, SMS_MEM_RENAME_CHARS);
        for (std::uint32_t i = 0; i < n; ++i) sms_be16_put(m + 6 + 2 * i, name[i]);
    }
    return m;
}

// ---- Requests to the SMS server ----

std::uint8_t* sms_srv_req14_build(std::uint8_t set) {
    std::uint8_t* m = sms_request_new(4, 0x14);
    if (m) m[2] = set;
    return m;
}

std::uint8_t* sms_srv_req1a_build(std::uint8_t kind, std::uint8_t entry) {
    std::uint8_t* m = sms_request_new(4, 0x1A);
    if (!m) return nullptr;
    m[2] = kind;
    m[3] = entry;
    return m;
}

std::uint8_t* sms_request_new(std::uint32_t size, std::uint8_t id) {
    std::uint8_t* m = CM_KMFMes_Alloc(size);
    if (!m) return nullptr;
    std::memset(m, 0, size);
    m[1] = id;
    return m;
}
