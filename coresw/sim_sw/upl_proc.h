// The upper layer's card procedures for single requests of the SIM server:
// card holder verification of CHV1 and CHV2 (verify, change, disable,
// enable, unblock), the GSM authentication algorithm, the advice-of-charge
// files (ACM, ACMmax, PUCT), moving a network to the top of the PLMN
// selector, and the initialisation jobs of the abbreviated dialling numbers
// (ADN) and of the extension files' record usage.
//
// Each procedure sends its card commands through the command builders of
// sim_l2_cmd.h, updates the card session (upl_task.h) and the data cache,
// posts its indication and returns a result code for the task loop's
// result dispatcher. Everything here runs in the upper layer task.
//
// Codes (PIN, PUK) are zero-terminated digit texts; only their first 8
// characters reach the card. No code and no ciphering key is traced, and
// every copy of one made here is zeroed before it goes out of use.
#pragma once

#include <cstddef>
#include <cstdint>

#include "upl_number.h"

// ---- Files ----
constexpr std::uint16_t UPL_PROC_EF_ACM = 0x6F39, UPL_PROC_EF_ACM2 = 0x6F9C, UPL_PROC_EF_ACMMAX = 0x6F37,
                        UPL_PROC_EF_PUCT = 0x6F41, UPL_PROC_EF_PLMNSEL = 0x6F30, UPL_PROC_DF_PROPRIETARY = 0x7F40;

// The trace of a call meter kind the procedures do not know (its byte as
// data).
constexpr std::uint32_t UPL_TRACE_ACM_KIND = 0x1F0002;

// Call meter kinds of the ACM requests: the first meter (EF ACM of DF GSM),
// the second (0x6F9C of DF 0x7F40), both (set only).
constexpr std::uint8_t UPL_ACM_FIRST = 0, UPL_ACM_SECOND = 1, UPL_ACM_BOTH = 2;

// The price per unit record of request 0x11AC and of the data cache: the
// currency text (3 characters and a terminator), the price per unit (EPPU,
// 12 bits used) and the signed exponent (-7 to 7).
struct UplPuct {
    char currency[4];
    std::uint16_t eppu;
    std::int8_t exponent;
    std::uint8_t spare;
};
static_assert(sizeof(UplPuct) == 8);

// The 5 bytes of EF PUCT for a price per unit record.
void upl_puct_encode(const UplPuct& puct, std::uint8_t* out5);

// ---- The ADN dimensions (set by the ADN initialisation) ----
struct UplAdnDims {
    std::uint8_t initialised;
    std::uint8_t count;          // records of EF ADN
    std::uint8_t alpha_length;   // record length - 14
    std::uint8_t number_size;    // 21
    std::uint8_t readable_invalidated;  // EF ADN readable while invalidated
};
const UplAdnDims& upl_adn_dims();

// The card start-up's reset of what these procedures keep.
void upl_proc_reset();

// ---- Procedures (request id: procedure) ----

// 4501 (0x1195): verify CHV1; 100 verified, 624, 627, or 0 when the service
// data read that follows it below initialisation level 1 fails.
std::uint16_t upl_chv1_verify(const char* code);
// 4502 (0x1196): change CHV1.
std::uint16_t upl_chv1_change(const char* old_code, const char* new_code);
// 4503 (0x1197), 4504 (0x1198): disable, enable CHV1.
std::uint16_t upl_chv1_disable(const char* code);
std::uint16_t upl_chv1_enable(const char* code);
// 4505 (0x1199): unblock CHV1 with the unblocking key and a new CHV1.
std::uint16_t upl_chv1_unblock(const char* key, const char* new_code);
// 4518 to 4520 (0x11A6 to 0x11A8): verify, change, unblock CHV2.
std::uint16_t upl_chv2_verify(const char* code);
std::uint16_t upl_chv2_change(const char* old_code, const char* new_code);
std::uint16_t upl_chv2_unblock(const char* key, const char* new_code);

// 4509 (0x119D): RUN GSM ALGORITHM with the 16-byte challenge; event 0x127A
// with (1, SRES) or (UI_SIM_GSM_ALGOR_FAILURE, 0).
std::uint16_t upl_gsm_algorithm_run(const std::uint8_t* rand16);
// 4734 (0x127E): the same for GPRS; the key goes into the first 8 bytes of
// the cached GPRS Kc.
std::uint16_t upl_gprs_algorithm_run(const std::uint8_t* rand16);

// 4521 to 4524 (0x11A9 to 0x11AC): the advice-of-charge files.
std::uint16_t upl_acm_increase(std::uint8_t kind, std::uint32_t amount);
std::uint16_t upl_acm_set(std::uint8_t kind, std::uint32_t value);
std::uint16_t upl_acm_max_set(std::uint32_t value);
std::uint16_t upl_puct_set(const std::uint8_t* puct8);

// 4586 (0x11EA): the network (3-byte PLMN code) becomes the first entry of
// the PLMN selector.
std::uint16_t upl_plmn_selector_top(const std::uint8_t* plmn);
// The PLMN code request 0x11EA carries: the 16-bit value holds its first
// two bytes in memory order (the request's bytes 2 and 3), the byte its
// third.
void upl_plmn_from_request(std::uint16_t value, std::uint8_t byte, std::uint8_t* plmn);

// ---- The short message store ----
constexpr std::uint16_t UPL_EF_SMS = 0x6F3C;
constexpr std::uint8_t UPL_SMS_RECORD = 176;
struct UplSmsStore {
    std::uint8_t counted;  // the record count was reported to the UI
    std::uint8_t count;    // records of EF SMS (file size / 176, at most 255)
};
const UplSmsStore& upl_sms_store();
// The store to be counted again (task start, stop, re-initialisation).
void upl_sms_store_reset();
// Job 2: the record count of EF SMS, reported to the UI task's short
// message store (event 0x077A with the count) once; 125 counted (now or
// before), 126 EF SMS not selectable or without file information, 612
// without SIM service 4.
std::uint16_t upl_sms_store_count();

// Job 7: the ADN initialisation; 119 (ADN initialised), 120 or 121.
std::uint16_t upl_adn_init();
// Jobs 8, 10, 12: one step of the usage scan of EXT1, EXT2 or EXT3: the
// file's continue result (638, 641, 669), its done result when no record is
// left to read (637, 640, 668), or its abort result when a record cannot be
// read (639, 642, 670).
std::uint16_t upl_ext_usage_scan(UplExtKind kind);

// ---- Requests ----
// Runs the procedure of one of the requests above from its message block
// and zeroes the codes the block holds (the task loop frees it). `handled`
// is false (and the result 628) for an id that is not one of them.
std::uint16_t upl_proc_request(void* message, bool* handled);
