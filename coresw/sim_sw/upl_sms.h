// The upper layer's short message files of DF TELECOM: the records of EF
// SMS and their conversion to and from the short message record image the
// SIM server's and the SMS storage's requests carry, the store, clear,
// read, status and message-reference procedures of EF SMS, and the SMS
// parameter records of EF SMSP with their image.
//
// Card records come from the card, which may hold anything (the simulated
// card's files are editable), and images come from other tasks: the
// conversions read only inside the 176 bytes of a record and the 255 bytes
// of an image, and addresses of more than 20 digits are never copied.
// Everything but the pure conversions runs in the upper layer task.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Sizes ----
constexpr std::size_t UPL_SMS_IMAGE = 255;     // the short message record image
constexpr std::size_t UPL_SMS_CARD = 176;      // a record of EF SMS
constexpr std::size_t UPL_SMS_TPDU_MAX = 163;  // the TPDU bytes of a record with an 11-byte address
constexpr std::size_t UPL_SMSP_IMAGE = 46;     // the SMS parameter record image
constexpr std::uint8_t UPL_SMS_ADDRESS_DIGITS = 20;
constexpr std::uint8_t UPL_SMS_SCA_MAX = 11;   // TON/NPI and 10 digit bytes
constexpr std::uint8_t UPL_SMS_UD_MAX = 140;   // user data octets

// ---- Kinds of the image (byte 1) ----
constexpr std::uint8_t UPL_SMS_DELIVER = 0, UPL_SMS_STATUS_REPORT = 1, UPL_SMS_SUBMIT = 2, UPL_SMS_COMMAND = 3,
                       UPL_SMS_OTHER_MT = 4, UPL_SMS_OTHER_MO = 5, UPL_SMS_FREE = 6;

// ---- Offsets in the image ----
namespace upl_sms_image {
constexpr std::size_t kStatus = 0, kKind = 1, kRead = 2, kRecord = 3, kSca = 4, kFirstOctet = 16;
// SMS-DELIVER
constexpr std::size_t kDeliverPid = 17, kDeliverDcs = 18, kDeliverUdl = 19, kDeliverOa = 20, kDeliverScts = 32,
                      kDeliverUd = 39;
// SMS-STATUS-REPORT
constexpr std::size_t kReportMr = 17, kReportSt = 18, kReportRa = 175, kReportScts = 187, kReportDt = 194;
// SMS-SUBMIT
constexpr std::size_t kSubmitMr = 17, kSubmitPid = 18, kSubmitDcs = 19, kSubmitUdl = 20, kSubmitDa = 21,
                      kSubmitVp = 33, kSubmitUd = 40;
// SMS-COMMAND
constexpr std::size_t kCommandMr = 17, kCommandPid = 18, kCommandCt = 19, kCommandMn = 20, kCommandCdl = 21,
                      kCommandDa = 22, kCommandCd = 34;
// Other kinds
constexpr std::size_t kOtherMtLength = 17, kOtherMtBytes = 18, kOtherMoMr = 17, kOtherMoLength = 18,
                      kOtherMoBytes = 19, kFreeBytes = 16;
}  // namespace upl_sms_image

// The byte read after a record was decoded (image byte 2).
constexpr std::uint8_t UPL_SMS_IMAGE_READ = 2;

// ---- Offsets in the SMS parameter image ----
namespace upl_smsp_image {
constexpr std::size_t kRecord = 0, kIndicators = 1, kPid = 2, kDcs = 3, kVp = 4, kDa = 5, kSca = 17, kAlpha = 29;
constexpr std::size_t kAlphaRead = 17;  // bytes the read fills from kAlpha
}  // namespace upl_smsp_image
// Indicator bits (set: the parameter is absent).
constexpr std::uint8_t UPL_SMSP_NO_DA = 0x01, UPL_SMSP_NO_SCA = 0x02, UPL_SMSP_NO_PID = 0x04,
                       UPL_SMSP_NO_DCS = 0x08, UPL_SMSP_NO_VP = 0x10;

// ---- Pure conversions ----

// The user data octets that TP-DCS and TP-UDL give (7-bit alphabet: septets
// packed), or -1 beyond 140 octets (160 septets).
int upl_sms_ud_octets(std::uint8_t dcs, std::uint8_t udl);

// Image to card record (176 bytes, padded with 0xFF). False, the record
// untouched, when the image is refused: its kind disagrees with the first
// octet's message type or the status's origin bit, an address holds more
// than 20 digits, or the user data exceed 140 octets.
bool upl_sms_record_encode(const std::uint8_t* image, std::uint8_t* record);

// Card record to image (all 255 bytes written but the record number, byte
// 3, which is kept). True for a record in use.
bool upl_sms_record_parse(const std::uint8_t* record, std::uint8_t* image);

// The rewrite of a received message (status 1 or 3) that gets the status
// of one to send (5 or 7): the first octet becomes an SMS-SUBMIT's with an
// empty destination, the protocol identifier, coding scheme and user data
// move up behind it. Then the status byte := `status`. Moves stay inside
// the record.
void upl_sms_status_apply(std::uint8_t* record, std::uint8_t status);

// The EF SMSP record (alpha_length + 28 bytes) for a parameter image,
// starting from the record the card held (`old`, 0xFF when it could not
// be read).
void upl_smsp_record_build(const std::uint8_t* image, const std::uint8_t* old, std::uint8_t alpha_length,
                           std::uint8_t* record);
// The image (record number kept) filled from an EF SMSP record.
void upl_smsp_record_parse(const std::uint8_t* record, std::uint8_t alpha_length, std::uint8_t* image);

// ---- Procedures ----

// Result codes of the store and its clear.
constexpr std::uint16_t UPL_RC_SMS_REFUSED = 663;

// 0x11C0: stores the image in record image[3]; event 0x0771 (result,
// record number); 628, 660 (card gone) or 663.
std::uint16_t upl_sms_write(const std::uint8_t* image);
// 0x11FB: the store, then the clear of the same record unless the store
// gave 660 or 663: 123 cleared, 620 not.
std::uint16_t upl_sms_write_clear(const std::uint8_t* image);
// 0x11E6: the message reference of a stored mobile-originated record.
// Result 628, no event.
std::uint16_t upl_sms_reference_set(std::uint8_t record, std::uint8_t reference);
// 4511 (0x119F): record `index` read into a 255-byte block (event 0x0770
// with the cause and the block, which the receiver frees). Result 628.
std::uint16_t upl_sms_record_read(std::uint8_t index);
// Reads record image[3] (176 bytes) and fills the image; `used` := 1 for a
// record in use. The answer code of the READ RECORD.
std::uint16_t upl_sms_record_decode(std::uint8_t* used, std::uint8_t* image);
// 4513 (0x11A1, clear: status 0) and 4514 (0x11A2): the status of record
// `index`. 4513: 123 or 620; 4514: 628 (event 0x0772 UI_SIM_SMS_UPDATE_OK,
// index), 652 (read failed) or 653.
std::uint16_t upl_sms_status_set(std::uint16_t request, std::uint8_t index, std::uint8_t status);
// 0x11B0: writes the parameter image; event 0x0774. 628 or 660.
std::uint16_t upl_smsp_write(const std::uint8_t* image);
// 0x11B1: reads record image[0] into the image (kept by the requester);
// event 0x0773 with the result and the image. 628 or 660.
std::uint16_t upl_smsp_read(std::uint8_t* image);

// Runs one of the requests above from its message block (the task loop
// frees it; the 2-byte block 0x11E6 points to is freed here). `handled` is
// false for another id.
std::uint16_t upl_sms_request(void* message, bool* handled);
