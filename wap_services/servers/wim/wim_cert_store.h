// The phone's own certificate store in permanent memory: certificate records
// in groups 83 (certificates without a key) and 205 (user certificates, flag
// bit 0), one index record per certificate in group 206, and the 22-byte
// certificate references that name them.
//
// Certificate record: identifier (4, zero), reserved, length of part A (0 or
// 20), length of part B (0 or 20), reserved, length of part C (2), length of
// part D (2), then parts A (issuer name hash), B (subject name hash), C
// (label, UTF-8) and D (the certificate) back to back; the two 16-bit
// lengths are little-endian. Index record: elements {type, 2-byte
// big-endian length, value}: 0 location (record index big-endian, group), 1
// type, 2 flags (big-endian), 3 key hash, 4 card key reference data.
//
// Everything runs in the WIM server's task.
#pragma once

#include <cstdint>

struct WimCertFilter;
struct WimListNode;
struct WimCertSaveRecord;
struct WimiCertInfo;

// Groups of the store: certificates without and with a key, the index.
constexpr std::uint8_t WIM_DS_GROUP_CERTS = 83;
constexpr std::uint8_t WIM_DS_GROUP_USER_CERTS = 205;
constexpr std::uint8_t WIM_DS_GROUP_INDEX = 206;

constexpr std::uint16_t WIM_DS_FLAG_USER = 0x0001;

// Reference kinds (byte 1 of a 22-byte reference).
constexpr std::uint8_t WIM_REF_NONE = 0;
constexpr std::uint8_t WIM_REF_PHONE = 1;
constexpr std::uint8_t WIM_REF_CARD_SAVE = 2;
constexpr std::uint8_t WIM_REF_CARD = 6;
constexpr std::uint8_t WIM_REF_KEY = 13;

// Parts of a loaded certificate record.
constexpr std::uint8_t WIM_DS_PART_D = 0x01;
constexpr std::uint8_t WIM_DS_PART_C = 0x02;
constexpr std::uint8_t WIM_DS_PART_A = 0x04;
constexpr std::uint8_t WIM_DS_PART_B = 0x08;

constexpr std::uint32_t WIM_DS_HEADER_SIZE = 12;
constexpr std::uint32_t WIM_DS_HASH_SIZE = 20;

// Result callbacks (the server's callback table entries).
using WimDsStatusCallback = void (*)(std::uint8_t handle, std::uint8_t value, std::uint8_t status);
using WimDsRecordCallback = void (*)(std::uint8_t handle, std::uint8_t status, WimiCertInfo* record);

// The loaded form of a certificate record: its header and one owned buffer
// per part read.
struct WimDsCertRecord {
    std::uint8_t header[WIM_DS_HEADER_SIZE];
    std::uint8_t* partA;
    std::uint8_t* partB;
    std::uint8_t* partC;
    std::uint8_t* partD;
    std::uint8_t lengthA;
    std::uint8_t lengthB;
    std::uint16_t lengthC;
    std::uint16_t lengthD;
};

// The loaded form of an index record.
struct WimDsIndex {
    std::uint8_t type;
    std::uint16_t flags;
    std::uint8_t location[22];     // kind-1 reference
    bool hasKeyHash;
    std::uint8_t keyHash[WIM_DS_HASH_SIZE];
    bool hasKeyRef;
    std::uint8_t keyRef[22];       // kind-13 reference, byte 0 the data length
};

// Information by position: the index record's and the certificate record's
// contents (buffers owned, freed by wim_ds_cert_info_free).
struct WimDsCertInfo {
    std::uint8_t type;
    std::uint16_t flags;
    std::uint8_t labelLength;
    std::uint8_t* label;
    std::uint16_t length;
    std::uint8_t* certificate;
    bool hasKeyHash;
    std::uint8_t keyHash[WIM_DS_HASH_SIZE];
    bool hasKeyRef;
    std::uint8_t keyRef[22];
    std::uint8_t lengthA;
    std::uint8_t partA[WIM_DS_HASH_SIZE];
    std::uint8_t lengthB;
    std::uint8_t partB[WIM_DS_HASH_SIZE];
};

// ---- Operations ----
// Lists the certificates the filter selects (the filter is taken over).
// The filter's reference chooses the store (kind 0 both, 1 the phone, 2 and
// 6 the card; no reference: both), its key-id type the criterion (0 to 8),
// its key id the criterion's data, its 16-bit value the search flags. The
// card's certificates come from the WIM interface (the same type, value as
// its key usage mask, and data as its hashes), the card's first when both
// are listed; while the interface is not ready its state is the card's
// answer.
std::uint8_t wim_ds_cert_list(WimCertFilter* filter, WimListNode** list, std::uint8_t* count);
// The certificate's type and a copy of its bytes (kind 1; the reference is
// the caller's).
std::uint8_t wim_ds_cert_data_get(const std::uint8_t* reference, std::uint8_t* type, std::uint8_t** data,
                                  std::uint16_t* length);
// The record is taken over (freed with its buffers). The phone store
// answers through the callback (and returns 0); the card (kinds 2 and 6)
// through the card operations, which answer later through the callback
// (1), or the interface's state while it is not ready; other kinds 7.
std::uint8_t wim_ds_cert_save(WimCertSaveRecord* record, std::uint8_t handle, WimDsStatusCallback callback);
// The reference is taken over. Kind 1 answers through the callback (and
// returns 0); kind 6 (the card object's path) is deleted by the card
// operations, which answer later through the callback (1); other kinds 7.
std::uint8_t wim_ds_cert_delete(WimDsStatusCallback callback, std::uint8_t* reference, std::uint8_t handle);
// The parsed certificate of a kind-1 reference (taken over) to the callback
// (returns 0); a failure is returned without calling it.
std::uint8_t wim_ds_cert_details(std::uint8_t* reference, std::uint8_t handle, WimDsRecordCallback callback);
// Information by position (1-based): 0, 8 beyond the index, 11 for
// position 0, 21 when the walk fails, 16 for a record that cannot be read.
std::uint8_t wim_ds_cert_info_get(std::uint8_t position, WimDsCertInfo* info);
void wim_ds_cert_info_free(WimDsCertInfo* info);
// The certificate type of a kind-1 reference; 0 when unknown.
std::uint8_t wim_ds_cert_type_get(const std::uint8_t* reference);
// A new 22-byte copy of the card key reference of a kind-1 reference (taken
// over); null when it has none.
std::uint8_t* wim_ds_keyref_get(std::uint8_t* reference);
// Groups 83, 205 and 206 cleared in that order; 16 at the first failure.
std::uint8_t wim_ds_clear_all();
// 0 when the group of the flags holds exactly these bytes; 16 otherwise.
std::uint8_t wim_ds_cert_stored(std::uint16_t flags, const std::uint8_t* data, std::uint16_t length);
// Empties the store's list of waiting operations (the core's start, stop).
void wim_ds_waiting_clear();
// The list's entries: a read of a card certificate waiting for the card
// under the request handle, and its answer's callback. take() removes the
// handle's entry: false when there is none (the list was emptied).
using WimDsDataCallback = void (*)(std::uint8_t handle, std::uint8_t status, std::uint8_t type, std::uint16_t length,
                                   std::uint8_t* data);
void wim_ds_waiting_add(std::uint8_t handle, WimDsDataCallback callback);
bool wim_ds_waiting_take(std::uint8_t handle, WimDsDataCallback* callback);
// The stored certificate (of either store) whose issuer name hash is this
// subject name hash: its type and a copy of its bytes. 0, or 8.
std::uint8_t wim_ds_signer_find(const std::uint8_t* subjectHash, std::uint8_t* type, std::uint8_t** data,
                                std::uint16_t* length);

// ---- Records ----
std::uint8_t wim_ds_group_get(std::uint16_t flags);
// Loads the parts selected (WIM_DS_PART_*) of one record: 0, 6 without
// memory, or the service layer's status; on failure `*record` is cleared.
std::uint8_t wim_ds_record_load(std::uint8_t group, std::uint16_t index, std::uint8_t parts, WimDsCertRecord* record);
void wim_ds_record_free(WimDsCertRecord* record);
// Loads the index record `index` of group 206: 0, or 16 (also for a broken
// record).
std::uint8_t wim_ds_index_load(std::uint16_t index, WimDsIndex* out);
