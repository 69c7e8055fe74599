// Certificates on the WIM card: reading a certificate's value (operation
// 36), storing a new certificate into a certificate directory with its
// value either in a free area of a card file listed in the unused-space
// file or as a URL inside the directory entry (operation 41), and deleting
// a modifiable certificate (operation 49). The operations run through the
// contexts, the waiting queue and the card-access dispatcher; their file
// steps come back here (wimi_sl_store_install hands the step to the
// dispatcher and the restarts to the queue).
#pragma once

#include <cstdint>

#include "wimi_wm_sl.h"

// Results beside the command layer's.
constexpr std::uint8_t WIMI_SL_RES_CERT_NO_ROOM = 39;
constexpr std::uint8_t WIMI_SL_RES_CERT_FRAGMENTED = 40;
constexpr std::uint8_t WIMI_SL_RES_CERT_UNREADABLE = 41;
// Immediate return codes beside the command layer's.
constexpr std::uint8_t WIMI_SL_NOT_MODIFIABLE = 168;
constexpr std::uint8_t WIMI_SL_TABLE_FULL = 169;
// Statistics not known (measured again by the next store).
constexpr std::uint16_t WIMI_SL_FREE_UNKNOWN = 0xFFFF;

// Installs the step and restart entries of operations 36, 41 and 49.
void wimi_sl_store_install();

// ---- Operations (0 started or queued, or an immediate return code) ----
// 162: the operation ended before any card command was sent (a value kept
// in the directory that does not fit: results 39 and 40); the context's
// result tells why and no answer follows.
std::uint8_t wimi_sl_cert_read(WimiSlContext* context, std::uint8_t index, WimiSlBuffer* output);
// Label, value and output are needed; a user certificate (authority 0)
// needs a 20-byte key identifier of a key of the table and a 20-byte issuer
// key hash; name hashes longer than 20 bytes are left out. The value and
// the descriptors' bytes must stay until the operation ends.
struct WimiSlCertStore {
    const WimiSlBuffer* label;
    const WimiSlBuffer* keyId;
    const WimiSlBuffer* issuerKeyHash;
    const WimiSlBuffer* issuerNameHash;
    const WimiSlBuffer* subjectNameHash;
    std::uint8_t url;        // 1: the value is a URL kept in the directory entry
    std::uint8_t authority;  // 1: a CA certificate (directory type 6)
    std::uint8_t certType;   // 1 X.509, 2 WTLS
};
std::uint8_t wimi_sl_cert_store_ext(WimiSlContext* context, const WimiSlCertStore* request, WimiSlBuffer* value,
                                    std::uint8_t* newIndex);
std::uint8_t wimi_sl_cert_delete(WimiSlContext* context, std::uint8_t index);

// ---- Directory and unused-space parsing and building ----
// The directory entry's whole size T for `entry` (its value in the
// directory when valueInDirectory, with a URL of `urlLength` bytes).
std::uint16_t wimi_sl_cdf_entry_size(const WimiSlCert* entry, std::uint16_t urlLength);
// Builds the entry into `out` (`size` bytes, padded with 0xFF); false when
// it does not fit.
bool wimi_sl_cdf_entry_build(const WimiSlCert* entry, const std::uint8_t* url, std::uint16_t urlLength,
                             std::uint8_t* out, std::uint16_t size);
// Measures the free places of a certificate directory file into the
// statistics of `typeIndex` (0 type 4, 1 type 6): 0, or 41 with them
// unknown when the file does not decode to its end. The largest free
// area's directory index and path are not touched.
std::uint8_t wimi_sl_cdf_scan(WimiSlApp* app, int typeIndex, const std::uint8_t* data, std::uint16_t length);

// The unused-space entry chosen for a value.
struct WimiSlUnusedChoice {
    std::uint8_t path[WIMI_SL_PATH_MAX];
    std::uint8_t pathLength;
    std::uint16_t entryOffset;   // the entry in the unused-space file
    std::uint16_t lengthOffset;  // its length value, from the entry's first byte
    std::uint8_t lengthBytes;
    std::uint16_t valueOffset;   // where the value goes in the chosen file
    std::uint16_t remaining;
};
// 0 chosen; 39 no file has room; 40 the room is only fragmented; 41 the
// file does not decode.
std::uint8_t wimi_sl_unused_choose(const std::uint8_t* data, std::uint16_t length, std::uint16_t valueLength,
                                   WimiSlUnusedChoice* out);
// The first free place of at least `need` bytes: 0 with its offset and
// size, 1 none, 41 the file does not decode.
std::uint8_t wimi_sl_unused_free_place(const std::uint8_t* data, std::uint16_t length, std::uint16_t need,
                                       std::uint16_t* offset, std::uint16_t* size);
