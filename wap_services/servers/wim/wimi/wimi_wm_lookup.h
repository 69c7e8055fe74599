// Lookups in the card tables: views of single key and certificate entries,
// the searches that fill the shared key and certificate lists with
// (application, entry) pairs, and the resolution of the WIM interface's
// identifiers {length, type, value} into PIN, key and certificate indexes.
// Nothing here talks to the card; everything runs in the WIM server's task.
#pragma once

#include <cstdint>

#include "wimi_wm_sl.h"

// Identifier types.
constexpr std::uint8_t WIMI_ID_INDIRECT = 1;
constexpr std::uint8_t WIMI_ID_SERIAL = 2;
constexpr std::uint8_t WIMI_ID_KEY = 4;
constexpr std::uint8_t WIMI_ID_CERT = 6;
constexpr std::uint8_t WIMI_ID_PIN_INDEX = 7;
constexpr std::uint8_t WIMI_ID_CURRENT = 9;
constexpr std::uint8_t WIMI_ID_RAW = 11;
constexpr std::uint8_t WIMI_ID_KEY_INDEX = 13;
constexpr std::uint8_t WIMI_ID_NONE = 255;

struct WimiSlKeyView {
    const WimiSlKey* entry;
    const std::uint8_t* id;
    std::uint8_t idLength;
    std::uint16_t usage;
    std::uint8_t pinIndex;
};
struct WimiSlCertView {
    const WimiSlCert* entry;
    const std::uint8_t* id;
    std::uint8_t idLength;
    std::uint8_t authority;
    std::uint8_t modifiable;
    std::uint8_t keyIndex;
};

// 0; 161 no context, 165 no current application, 164 an index beyond the count.
std::uint8_t wimi_sl_key_get(const WimiSlContext* context, std::uint8_t index, WimiSlKeyView* out);
std::uint8_t wimi_sl_cert_get(const WimiSlContext* context, std::uint8_t index, WimiSlCertView* out);

// Searches: the list's count is set to 0 first.
std::uint8_t wimi_sl_keys_by_usage(WimiSlContext* context, std::uint16_t mask, std::uint8_t* count);
std::uint8_t wimi_sl_key_find_by_id(WimiSlContext* context, const WimiSlBuffer* id, std::uint8_t* found,
                                    std::uint8_t pair[2]);
std::uint8_t wimi_sl_cert_find_by_id(WimiSlContext* context, const WimiSlBuffer* id, std::uint8_t* found,
                                     std::uint8_t pair[2]);
std::uint8_t wimi_sl_certs_for_keys(WimiSlContext* context, std::uint8_t allApps, std::uint16_t mask,
                                    std::uint8_t* count);
std::uint8_t wimi_sl_certs_for_cas(WimiSlContext* context, std::uint16_t mask, const WimiSlBuffer* hashes,
                                   std::uint8_t* count);
// Kind 1: user certificates by key identifier; 2: authority certificates by
// issuer name hash; 3: user certificates by subject name hash. The hash is
// 20 bytes, else nothing is found.
std::uint8_t wimi_sl_certs_by_hash(WimiSlContext* context, const WimiSlBuffer* hash, std::uint8_t kind,
                                   std::uint8_t* count);
std::uint8_t wimi_sl_certs_by_key_id(WimiSlContext* context, const WimiSlBuffer* hash, std::uint8_t* count);
std::uint8_t wimi_sl_cas_by_issuer_hash(WimiSlContext* context, const WimiSlBuffer* hash, std::uint8_t* count);
std::uint8_t wimi_sl_certs_by_subject_hash(WimiSlContext* context, const WimiSlBuffer* hash, std::uint8_t* count);
// The certificate list as 16-bit pairs: application in the low byte,
// certificate index in the high byte. `pairs` holds room for ten.
std::uint8_t wimi_sl_cert_list_copy(const WimiSlContext* context, std::uint16_t* pairs, std::uint8_t* count);

// ---- Identifiers, on the root context ----
// The root context the identifier functions use (null: none).
void wimi_sl_lookup_root_set(WimiSlContext* root);
// The WIM server's turning of an indirect identifier (type 1) into its
// target: 0 with `target` (22 bytes) filled. Null: type 1 is not resolved.
using WimiSlIndirect = std::uint8_t (*)(const std::uint8_t* identifier, std::uint8_t* target);
void wimi_sl_indirect_set(WimiSlIndirect indirect);

// The value bytes: 0 with `out` a new phone-memory copy (wim_pemba; the
// caller frees out->data; no data for an empty value); 7 missing, empty or
// of another type; 8 key not found; 11 length above 20; 12 no memory; 16
// an internal failure or type 9 without a value. `out` is emptied on every
// failure.
std::uint8_t wimi_sl_identifier_value(const std::uint8_t* identifier, WimiSlBuffer* out);
// Purpose 1 the application's PIN, 2 and 3 the PIN of the key or certificate.
std::uint8_t wimi_sl_identifier_pin(const std::uint8_t* identifier, std::uint8_t* pinIndex, std::uint8_t purpose);
// 255 when not resolved.
std::uint8_t wimi_sl_identifier_key_index(const std::uint8_t* identifier);
std::uint8_t wimi_sl_identifier_cert_index(const std::uint8_t* identifier);

std::uint8_t wimi_sl_pin_satisfied(const WimiSlContext* context, std::uint8_t appIndex, std::uint8_t* flag);
