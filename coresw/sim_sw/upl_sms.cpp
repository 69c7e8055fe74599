// The short message files of DF TELECOM: EF SMS records and their image,
// and the SMS parameter records of EF SMSP.
#include "upl_sms.h"

#include <algorithm>
#include <cstring>

#include "gsm_lib.h"
#include "os_mem.h"
#include "sim_cache.h"
#include "sim_cause.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "upl_files.h"
#include "upl_number.h"
#include "upl_proc.h"
#include "upl_task.h"

namespace {

namespace im = upl_sms_image;
namespace pm = upl_smsp_image;

constexpr std::uint8_t kModeAbsolute = 4;
constexpr std::uint8_t kMtiMask = 0x03;
constexpr std::uint8_t kOrigin = 0x04;      // status bit 2: mobile-originated
constexpr std::uint8_t kStatusMask = 0x07;
constexpr std::uint8_t kMrWritten = 0x05;   // status bits 0 or 2: the TP-MR byte is written
constexpr std::uint8_t kSmspFixed = 28;     // indicators, TP-DA, address, TP-PID, TP-DCS, TP-VP
constexpr std::uint8_t kAddressField = 12;  // length, TON/NPI, 10 BCD bytes

// The bytes of an address {digits, TON/NPI, BCD}, or 0 over 20 digits.
std::size_t AddressBytes(std::uint8_t digits) {
    return digits > UPL_SMS_ADDRESS_DIGITS ? 0 : (digits + 1u) / 2u + 2u;
}

// The TP-VP bytes the first octet's validity period format gives.
std::size_t VpBytes(std::uint8_t first_octet) {
    switch ((first_octet >> 3) & 0x03) {
    case 3: return 7;
    case 2: return 1;
    default: return 0;
    }
}

// Writes into a record; bytes past its end are dropped.
class Writer {
public:
    explicit Writer(std::uint8_t* record) : r_(record) {}
    void Put(std::uint8_t b) {
        if (at_ < UPL_SMS_CARD) r_[at_] = b;
        ++at_;
    }
    void Skip() { ++at_; }
    // Up to `n` bytes, cut at the record end.
    void Put(const std::uint8_t* bytes, std::size_t n) {
        for (std::size_t i = 0; i < n && at_ < UPL_SMS_CARD; ++i) Put(bytes[i]);
    }
    std::size_t Room() const { return at_ < UPL_SMS_CARD ? UPL_SMS_CARD - at_ : 0; }

private:
    std::uint8_t* r_;
    std::size_t at_ = 0;
};

// Reads a record up to `end`; bytes past it read as the padding 0xFF.
class Reader {
public:
    Reader(const std::uint8_t* record, std::size_t at, std::size_t end) : r_(record), at_(at), end_(end) {}
    std::uint8_t Get() {
        const std::uint8_t b = at_ < end_ ? r_[at_] : 0xFF;
        ++at_;
        return b;
    }
    void Get(std::uint8_t* out, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) out[i] = Get();
    }
    std::size_t Left() const { return at_ < end_ ? end_ - at_ : 0; }
    void Skip(std::size_t n) { at_ += n; }

private:
    const std::uint8_t* r_;
    std::size_t at_;
    std::size_t end_;
};

// An address of the image into the record; false over 20 digits.
bool PutAddress(Writer& w, const std::uint8_t* address) {
    const std::size_t n = AddressBytes(address[0]);
    if (n == 0) return false;
    w.Put(address, n);
    return true;
}

// An address of the record into the image (its 12 bytes): over 20 digits
// the image gets a 0 length and two bytes are passed.
void GetAddress(Reader& r, std::uint8_t* address) {
    const std::uint8_t digits = r.Get();
    const std::size_t n = AddressBytes(digits);
    if (n == 0) {
        address[0] = 0;
        r.Skip(1);
        return;
    }
    address[0] = digits;
    r.Get(address + 1, n - 1);
}

}  // namespace

// ---- Pure conversions ----

int upl_sms_ud_octets(std::uint8_t dcs, std::uint8_t udl) {
    std::uint8_t octets = 0;
    if (!gsm_ud_length_by_dcs(dcs, udl, UPL_SMS_UD_MAX, &octets)) return -1;
    return octets;
}

bool upl_sms_record_encode(const std::uint8_t* image, std::uint8_t* record) {
    std::uint8_t out[UPL_SMS_CARD];
    std::memset(out, 0xFF, sizeof out);
    Writer w(out);
    const std::uint8_t status = image[im::kStatus];
    const std::uint8_t kind = image[im::kKind];
    const std::uint8_t first = image[im::kFirstOctet];
    const std::uint8_t mti = first & kMtiMask;
    const bool mo = (status & kOrigin) != 0;
    const auto mr = [&](std::uint8_t value) {
        if (status & kMrWritten)
            w.Put(value);
        else
            w.Skip();
    };
    const auto ud = [&](std::uint8_t dcs, std::uint8_t udl, const std::uint8_t* bytes) {
        const int octets = upl_sms_ud_octets(dcs, udl);
        if (octets < 0) return false;
        w.Put(bytes, static_cast<std::size_t>(octets));
        return true;
    };

    w.Put(status);
    const std::uint8_t sca = std::min(image[im::kSca], UPL_SMS_SCA_MAX);
    w.Put(sca);
    w.Put(image + im::kSca + 1, sca);
    w.Put(first);
    switch (kind) {
    case UPL_SMS_DELIVER:
        if (mti != 0 || mo || !PutAddress(w, image + im::kDeliverOa)) return false;
        w.Put(image[im::kDeliverPid]);
        w.Put(image[im::kDeliverDcs]);
        w.Put(image + im::kDeliverScts, 7);
        w.Put(image[im::kDeliverUdl]);
        if (!ud(image[im::kDeliverDcs], image[im::kDeliverUdl], image + im::kDeliverUd)) return false;
        break;
    case UPL_SMS_STATUS_REPORT:
        if (mti != 2 || mo) return false;
        mr(image[im::kReportMr]);
        if (!PutAddress(w, image + im::kReportRa)) return false;
        w.Put(image + im::kReportScts, 7);
        w.Put(image + im::kReportDt, 7);
        w.Put(image[im::kReportSt]);
        break;
    case UPL_SMS_SUBMIT:
        if (mti != 1 || !mo) return false;
        mr(image[im::kSubmitMr]);
        if (!PutAddress(w, image + im::kSubmitDa)) return false;
        w.Put(image[im::kSubmitPid]);
        w.Put(image[im::kSubmitDcs]);
        w.Put(image + im::kSubmitVp, VpBytes(first));
        w.Put(image[im::kSubmitUdl]);
        if (!ud(image[im::kSubmitDcs], image[im::kSubmitUdl], image + im::kSubmitUd)) return false;
        break;
    case UPL_SMS_COMMAND:
        if (mti != 2 || !mo) return false;
        mr(image[im::kCommandMr]);
        w.Put(image[im::kCommandPid]);
        w.Put(image[im::kCommandCt]);
        w.Put(image[im::kCommandMn]);
        if (!PutAddress(w, image + im::kCommandDa)) return false;
        w.Put(image[im::kCommandCdl]);
        w.Put(image + im::kCommandCd, std::min<std::size_t>(image[im::kCommandCdl], w.Room()));
        break;
    case UPL_SMS_OTHER_MT:
        if (mti != 3 || mo) return false;
        w.Put(image + im::kOtherMtBytes, std::min<std::size_t>(image[im::kOtherMtLength], w.Room()));
        break;
    case UPL_SMS_OTHER_MO:
        if (mti != 3 || !mo) return false;
        mr(image[im::kOtherMoMr]);
        w.Put(image + im::kOtherMoBytes, std::min<std::size_t>(image[im::kOtherMoLength], w.Room()));
        break;
    default: {
        // The TPDU area holds the image's bytes from the first octet on.
        Writer free_area(out);
        for (std::size_t i = 0; i < 2u + sca; ++i) free_area.Skip();
        free_area.Put(image + im::kFreeBytes, UPL_SMS_TPDU_MAX);
        break;
    }
    }
    std::memcpy(record, out, sizeof out);
    return true;
}

bool upl_sms_record_parse(const std::uint8_t* record, std::uint8_t* image) {
    const std::uint8_t number = image[im::kRecord];
    std::memset(image, 0, UPL_SMS_IMAGE);
    image[im::kRecord] = number;
    image[im::kRead] = UPL_SMS_IMAGE_READ;
    const std::uint8_t status = record[0];
    image[im::kStatus] = status;
    const std::uint8_t sca = record[1];
    std::size_t at = 2;
    if (sca < 12) {
        image[im::kSca] = sca;
        std::memcpy(image + im::kSca + 1, record + 2, sca);
        at += sca;
    }
    // The TPDU: at most 163 bytes, all inside the record (at <= 13).
    const std::size_t end = std::min(at + UPL_SMS_TPDU_MAX, UPL_SMS_CARD);
    Reader r(record, at, end);
    if (sca == 0xFF || (status & kStatusMask) == 0) {
        image[im::kStatus] = 0;
        image[im::kKind] = UPL_SMS_FREE;
        r.Get(image + im::kFreeBytes, UPL_SMS_TPDU_MAX);
        return false;
    }
    const std::uint8_t first = r.Get();
    image[im::kFirstOctet] = first;
    const std::uint8_t mti = first & kMtiMask;
    const bool mo = (status & kOrigin) != 0;
    // User or command data: `n` bytes cut to the TPDU's end.
    const auto data = [&](std::size_t n, std::uint8_t* out) { r.Get(out, std::min(n, r.Left())); };
    const auto ud = [&](std::uint8_t dcs, std::uint8_t udl, std::uint8_t* out) {
        std::uint8_t octets = 0;
        gsm_ud_length_by_dcs(dcs, udl, UPL_SMS_UD_MAX, &octets);
        data(octets, out);
    };

    if (!mo && mti == 0) {
        image[im::kKind] = UPL_SMS_DELIVER;
        GetAddress(r, image + im::kDeliverOa);
        image[im::kDeliverPid] = r.Get();
        image[im::kDeliverDcs] = r.Get();
        r.Get(image + im::kDeliverScts, 7);
        image[im::kDeliverUdl] = r.Get();
        ud(image[im::kDeliverDcs], image[im::kDeliverUdl], image + im::kDeliverUd);
    } else if (!mo && mti == 2) {
        image[im::kKind] = UPL_SMS_STATUS_REPORT;
        image[im::kReportMr] = r.Get();
        GetAddress(r, image + im::kReportRa);
        r.Get(image + im::kReportScts, 7);
        r.Get(image + im::kReportDt, 7);
        image[im::kReportSt] = r.Get();
    } else if (!mo) {
        image[im::kKind] = UPL_SMS_OTHER_MT;
        image[im::kOtherMtLength] = 162;
        r.Get(image + im::kOtherMtBytes, 162);
    } else if (mti == 1) {
        image[im::kKind] = UPL_SMS_SUBMIT;
        image[im::kSubmitMr] = r.Get();
        GetAddress(r, image + im::kSubmitDa);
        image[im::kSubmitPid] = r.Get();
        image[im::kSubmitDcs] = r.Get();
        r.Get(image + im::kSubmitVp, VpBytes(first));
        image[im::kSubmitUdl] = r.Get();
        ud(image[im::kSubmitDcs], image[im::kSubmitUdl], image + im::kSubmitUd);
    } else if (mti == 2) {
        image[im::kKind] = UPL_SMS_COMMAND;
        image[im::kCommandMr] = r.Get();
        image[im::kCommandPid] = r.Get();
        image[im::kCommandCt] = r.Get();
        image[im::kCommandMn] = r.Get();
        GetAddress(r, image + im::kCommandDa);
        image[im::kCommandCdl] = r.Get();
        data(image[im::kCommandCdl], image + im::kCommandCd);
    } else {
        image[im::kKind] = UPL_SMS_OTHER_MO;
        image[im::kOtherMoMr] = r.Get();
        image[im::kOtherMoLength] = 161;
        r.Get(image + im::kOtherMoBytes, 161);
    }
    return true;
}

void upl_sms_status_apply(std::uint8_t* record, std::uint8_t status) {
    const std::uint8_t to = status & kStatusMask, from = record[0] & kStatusMask;
    const std::size_t f = record[1];
    if ((to == 5 || to == 7) && (from == 1 || from == 3) && f <= 12) {
        // Offsets here count from 0: the first octet is at f + 2.
        record[f + 2] = 0x01;
        const std::uint8_t g = record[f + 3];
        record[f + 3] = 0xFF;  // TP-MR
        record[f + 4] = 0;     // an empty TP-DA
        if (g <= UPL_SMS_ADDRESS_DIGITS) {
            const std::size_t pid = f + (g + 1u) / 2u + 5u;  // after the originator address
            const std::uint8_t pid_value = record[pid], dcs_value = record[pid + 1];
            record[f + 5] = 0;
            record[f + 6] = pid_value;
            record[f + 7] = dcs_value;
            // TP-UDL and TP-UD after the 7-byte time stamp, up to the record end.
            const std::size_t source = pid + 9;
            const std::size_t n = std::min<std::size_t>(141, UPL_SMS_CARD - source);
            std::memmove(record + f + 8, record + source, n);
        }
    }
    record[0] = status;
}

void upl_smsp_record_build(const std::uint8_t* image, const std::uint8_t* old, std::uint8_t alpha_length,
                           std::uint8_t* record) {
    const std::size_t y = alpha_length;
    std::memcpy(record, old, y + kSmspFixed);
    // The alpha identifier: the image's bytes copied as the coding allows,
    // through buffers larger than any field so that the copy stays inside.
    std::uint8_t source[300], copied[300];
    std::memset(source, 0xFF, sizeof source);
    std::memset(copied, 0xFF, sizeof copied);
    std::memcpy(source, image + pm::kAlpha, UPL_SMSP_IMAGE - pm::kAlpha);
    gsm_alpha_id_copy(copied, source, static_cast<std::uint16_t>(y));
    std::memcpy(record, copied, y);

    std::uint8_t* p = record + y;
    const std::uint8_t wanted = image[pm::kIndicators];
    std::uint8_t indicators = static_cast<std::uint8_t>((old[y] & wanted) | 0xE0);
    if (!(wanted & UPL_SMSP_NO_DA)) {
        std::uint8_t* da = p + 1;
        const std::uint8_t digits = image[pm::kDa];
        const std::size_t n = AddressBytes(digits);
        std::memset(da, 0xFF, kAddressField);
        if (digits == 0 || n == 0) {
            indicators |= UPL_SMSP_NO_DA;
        } else {
            std::memcpy(da, image + pm::kDa, n);
            indicators &= static_cast<std::uint8_t>(~UPL_SMSP_NO_DA);
        }
    }
    if (!(wanted & UPL_SMSP_NO_SCA)) {
        std::uint8_t* sca = p + 1 + kAddressField;
        const std::uint8_t length = image[pm::kSca];
        std::memset(sca, 0xFF, kAddressField);
        if (length == 0 || length > UPL_SMS_SCA_MAX) {
            indicators |= UPL_SMSP_NO_SCA;
        } else {
            std::memcpy(sca, image + pm::kSca, length + 1u);
            indicators &= static_cast<std::uint8_t>(~UPL_SMSP_NO_SCA);
        }
    }
    if (!(wanted & UPL_SMSP_NO_PID)) p[25] = image[pm::kPid];
    if (!(wanted & UPL_SMSP_NO_DCS)) p[26] = image[pm::kDcs];
    if (!(wanted & UPL_SMSP_NO_VP)) p[27] = image[pm::kVp];
    p[0] = indicators;
}

void upl_smsp_record_parse(const std::uint8_t* record, std::uint8_t alpha_length, std::uint8_t* image) {
    const std::size_t y = alpha_length;
    std::memset(image + pm::kAlpha, 0xFF, pm::kAlphaRead);
    std::memcpy(image + pm::kAlpha, record, std::min<std::size_t>(y, 16));
    const std::uint8_t* p = record + y;
    const std::uint8_t present = static_cast<std::uint8_t>(~p[0]);
    std::uint8_t indicators = 0xFF;
    image[pm::kDa] = 0;
    image[pm::kSca] = 0;
    if (present & UPL_SMSP_NO_DA) {
        const std::size_t n = AddressBytes(p[1]);
        if (n != 0) {
            std::memcpy(image + pm::kDa, p + 1, n);
            indicators &= static_cast<std::uint8_t>(~UPL_SMSP_NO_DA);
        }
    }
    if (present & UPL_SMSP_NO_SCA) {
        const std::uint8_t length = p[1 + kAddressField];
        if (length < 12) {
            std::memcpy(image + pm::kSca, p + 1 + kAddressField, length + 1u);
            indicators &= static_cast<std::uint8_t>(~UPL_SMSP_NO_SCA);
        }
    }
    if (present & UPL_SMSP_NO_PID) {
        image[pm::kPid] = p[25];
        indicators &= static_cast<std::uint8_t>(~UPL_SMSP_NO_PID);
    }
    if (present & UPL_SMSP_NO_DCS) {
        image[pm::kDcs] = p[26];
        indicators &= static_cast<std::uint8_t>(~UPL_SMSP_NO_DCS);
    }
    if (present & UPL_SMSP_NO_VP) {
        image[pm::kVp] = p[27];
        indicators &= static_cast<std::uint8_t>(~UPL_SMSP_NO_VP);
    }
    image[pm::kIndicators] = indicators;
}

// ---- Procedures ----

namespace {

constexpr std::uint16_t kRcSmsClearError = 620, kRcStatusFailed = 653, kRcStatusReadFailed = 652;

enum class Select { kOk, kFailed, kGone };

Select SelectEf(std::uint16_t ef) {
    const int df = upl_df_select(UPL_DF_TELECOM);
    if (df == UPL_DF_NO_CARD) return Select::kGone;
    if (df != UPL_DF_SELECTED) return Select::kFailed;
    const std::uint16_t answer = upl_ef_select(ef);
    if (answer == UPL_EF_SELECTED) return Select::kOk;
    return answer == SIM_ANS_NO_CARD || answer == SIM_ANS_MAX_REACHED ? Select::kGone : Select::kFailed;
}

bool InRange(std::uint8_t record) { return record != 0 && record <= upl_sms_store().count; }

// READ RECORD (absolute) of `length` bytes into `out` (padded with 0xFF when
// the card sends fewer); the answer code.
std::uint16_t ReadRecord(std::uint8_t record, std::uint8_t length, std::uint8_t* out) {
    void* block = nullptr;
    const std::uint16_t code = sim_cmd_read_record(record, kModeAbsolute, length, &block);
    std::memset(out, 0xFF, length);
    if (code == SIM_ANS_READ_RECORD && block) {
        const auto* a = static_cast<const sim_l2_answer_data*>(block);
        std::memcpy(out, a->data ? a->data : a->bytes, std::min(a->length, length));
    }
    if (block) os_block_dealloc(block);
    return code;
}

std::uint16_t Lost(std::uint16_t otherwise, Select s) { return s == Select::kGone ? UPL_RC_CARD_LOST : otherwise; }

std::uint8_t SmspAlpha() { return sim_cache_control()->file_sizes[UPL_FS_SMSP_ALPHA]; }

}  // namespace

std::uint16_t upl_sms_write(const std::uint8_t* image) {
    const Select s = SelectEf(UPL_EF_SMS);
    if (s != Select::kOk) {
        ui_sim_sms_event(SIM_EV_SMS_WRITE, UI_SIM_UPDATE_IMPOSSIBLE, 0);
        return Lost(UPL_RC_SMS_REFUSED, s);
    }
    const std::uint8_t number = image[im::kRecord];
    // Record 0 does not exist: refused as out of range.
    if (!InRange(number)) {
        ui_sim_sms_event(SIM_EV_SMS_WRITE, UI_SIM_SMS_MEMORY_FULL, 0);
        return UPL_RC_SMS_REFUSED;
    }
    std::uint8_t record[UPL_SMS_CARD];
    if (!upl_sms_record_encode(image, record)) {
        ui_sim_sms_event(SIM_EV_SMS_WRITE, UI_SIM_UPDATE_IMPOSSIBLE, 0);
        return UPL_RC_SMS_REFUSED;
    }
    const std::uint16_t answer = sim_cmd_update_record(number, kModeAbsolute, UPL_SMS_CARD, record);
    if (answer == SIM_ANS_OK) {
        ui_sim_sms_event(SIM_EV_SMS_WRITE, UI_SIM_SMS_STORE_OK, number);
        return UPL_RC_DONE;
    }
    ui_sim_sms_event(SIM_EV_SMS_WRITE, UI_SIM_UPDATE_IMPOSSIBLE, 0);
    return answer == SIM_ANS_NO_CARD || answer == SIM_ANS_MAX_REACHED ? UPL_RC_CARD_LOST : UPL_RC_SMS_REFUSED;
}

std::uint16_t upl_sms_write_clear(const std::uint8_t* image) {
    const std::uint16_t stored = upl_sms_write(image);
    if (stored == UPL_RC_CARD_LOST || stored == UPL_RC_SMS_REFUSED) return stored;
    const std::uint8_t number = image[im::kRecord];
    if (!InRange(number) || SelectEf(UPL_EF_SMS) != Select::kOk) return kRcSmsClearError;
    std::uint8_t record[UPL_SMS_CARD];
    std::memset(record, 0xFF, sizeof record);
    record[0] = 0x00;
    return sim_cmd_update_record(number, kModeAbsolute, UPL_SMS_CARD, record) == SIM_ANS_OK ? UPL_RC_SMS_CLEARED
                                                                                           : kRcSmsClearError;
}

std::uint16_t upl_sms_reference_set(std::uint8_t number, std::uint8_t reference) {
    if (!InRange(number) || SelectEf(UPL_EF_SMS) != Select::kOk) return UPL_RC_DONE;
    std::uint8_t record[UPL_SMS_CARD];
    if (ReadRecord(number, UPL_SMS_CARD, record) != SIM_ANS_READ_RECORD) return UPL_RC_DONE;
    if (record[0] & kOrigin) {
        const std::size_t sca = record[1];
        record[sca >= 13 ? 15 : sca + 3] = reference;
        sim_cmd_update_record(number, kModeAbsolute, UPL_SMS_CARD, record);
    }
    return UPL_RC_DONE;
}

std::uint16_t upl_sms_record_decode(std::uint8_t* used, std::uint8_t* image) {
    std::uint8_t record[UPL_SMS_CARD];
    const std::uint16_t answer = ReadRecord(image[im::kRecord], UPL_SMS_CARD, record);
    if (answer == SIM_ANS_READ_RECORD) {
        const bool in_use = upl_sms_record_parse(record, image);
        if (used) *used = in_use ? 1 : 0;
    }
    return answer;
}

std::uint16_t upl_sms_record_read(std::uint8_t index) {
    if (!InRange(index)) {
        ui_sim_sms_event(SIM_EV_SMS_STORAGE, UI_SIM_SMS_INVALID_LOCATION, 0);
        return UPL_RC_DONE;
    }
    if (SelectEf(UPL_EF_SMS) != Select::kOk) {
        ui_sim_sms_event(SIM_EV_SMS_STORAGE, UI_SIM_COMMUNICATION_ERROR, 0);
        return UPL_RC_DONE;
    }
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(UPL_SMS_IMAGE));
    if (!block) {
        ui_sim_sms_event(SIM_EV_SMS_STORAGE, UI_SIM_COMMUNICATION_ERROR, 0);
        return UPL_RC_DONE;
    }
    std::memset(block, 0, UPL_SMS_IMAGE);
    block[im::kRecord] = index;
    std::uint8_t used = 0;
    const std::uint16_t answer = upl_sms_record_decode(&used, block);
    ui_sim_sms_event(SIM_EV_SMS_STORAGE,
                     answer == SIM_ANS_READ_RECORD ? UI_SIM_SMS_READ_OK : UI_SIM_COMMUNICATION_ERROR,
                     reinterpret_cast<SimWord>(block));
    return UPL_RC_DONE;
}

std::uint16_t upl_sms_status_set(std::uint16_t request, std::uint8_t index, std::uint8_t status) {
    const bool clear = request == SIM_UPL_SMS_STATUS_READ;
    if (clear) status = 0;
    const std::uint16_t failed = clear ? kRcSmsClearError : kRcStatusFailed;
    // Record 0 does not exist: refused as out of range.
    if (!InRange(index) || SelectEf(UPL_EF_SMS) != Select::kOk) return failed;
    std::uint8_t record[UPL_SMS_CARD];
    if (ReadRecord(index, UPL_SMS_CARD, record) != SIM_ANS_READ_RECORD)
        return clear ? kRcSmsClearError : kRcStatusReadFailed;
    upl_sms_status_apply(record, status);
    if (sim_cmd_update_record(index, kModeAbsolute, UPL_SMS_CARD, record) != SIM_ANS_OK) return failed;
    if (clear) return UPL_RC_SMS_CLEARED;
    ui_sim_sms_event(SIM_EV_SMS_STATUS, UI_SIM_SMS_UPDATE_OK, index);
    return UPL_RC_DONE;
}

std::uint16_t upl_smsp_write(const std::uint8_t* image) {
    const Select s = SelectEf(UPL_EF_SMSP);
    const std::uint8_t y = SmspAlpha();
    if (s != Select::kOk || y + kSmspFixed > 255) {
        ui_sim_sms_event(SIM_EV_SMSP_WRITE, UI_SIM_UPDATE_IMPOSSIBLE);
        return Lost(UPL_RC_DONE, s);
    }
    const auto length = static_cast<std::uint8_t>(y + kSmspFixed);
    std::uint8_t old[255], record[255];
    if (ReadRecord(image[pm::kRecord], length, old) != SIM_ANS_READ_RECORD) std::memset(old, 0xFF, sizeof old);
    upl_smsp_record_build(image, old, y, record);
    const std::uint16_t answer = sim_cmd_update_record(image[pm::kRecord], kModeAbsolute, length, record);
    ui_sim_sms_event(SIM_EV_SMSP_WRITE, answer == SIM_ANS_OK ? UI_SIM_SMS_PARAM_STORE_OK : UI_SIM_UPDATE_IMPOSSIBLE);
    return answer == SIM_ANS_NO_CARD || answer == SIM_ANS_MAX_REACHED ? UPL_RC_CARD_LOST : UPL_RC_DONE;
}

std::uint16_t upl_smsp_read(std::uint8_t* image) {
    image[pm::kAlpha] = 0;
    const Select s = SelectEf(UPL_EF_SMSP);
    const std::uint8_t y = SmspAlpha();
    if (s != Select::kOk || y + kSmspFixed > 255) {
        ui_sim_sms_event(SIM_EV_SMS_RECORD, UI_SIM_DATA_NOT_AVAIL, reinterpret_cast<SimWord>(image));
        return Lost(UPL_RC_DONE, s);
    }
    std::uint8_t record[255];
    const std::uint16_t answer = ReadRecord(image[pm::kRecord], static_cast<std::uint8_t>(y + kSmspFixed), record);
    if (answer == SIM_ANS_READ_RECORD) {
        upl_smsp_record_parse(record, y, image);
        ui_sim_sms_event(SIM_EV_SMS_RECORD, UI_SIM_SMS_PARAM_READ_OK, reinterpret_cast<SimWord>(image));
    } else if (answer == SIM_ANS_TECHNICAL) {
        ui_sim_sms_event(SIM_EV_SMS_RECORD, UI_SIM_SMS_PARAM_READ_OK, 0);
    } else {
        ui_sim_sms_event(SIM_EV_SMS_RECORD, UI_SIM_DATA_NOT_AVAIL, reinterpret_cast<SimWord>(image));
    }
    return answer == SIM_ANS_NO_CARD || answer == SIM_ANS_MAX_REACHED ? UPL_RC_CARD_LOST : UPL_RC_DONE;
}

std::uint16_t upl_sms_request(void* message, bool* handled) {
    *handled = true;
    const std::uint16_t id = *static_cast<const std::uint16_t*>(message);
    switch (id) {
    case SIM_UPL_SMS_WRITE: return upl_sms_write(static_cast<sim_upl_data_req<UPL_SMS_IMAGE>*>(message)->data);
    case SIM_UPL_SHORT_MSG_3:
        return upl_sms_write_clear(static_cast<sim_upl_data_req<UPL_SMS_IMAGE>*>(message)->data);
    case SIM_UPL_SHORT_MSG_1: {
        auto* bytes = static_cast<std::uint8_t*>(static_cast<sim_upl_pointer_req*>(message)->pointer);
        if (!bytes) return UPL_RC_DONE;
        const std::uint16_t r = upl_sms_reference_set(bytes[0], bytes[1]);
        os_block_dealloc(bytes);
        return r;
    }
    case SIM_UPL_SMS_STORAGE: return upl_sms_record_read(static_cast<sim_upl_byte_req*>(message)->bytes[0]);
    case SIM_UPL_SMS_STATUS_READ:
    case SIM_UPL_SMS_STATUS_SET: {
        const auto* r = static_cast<sim_upl_byte_req*>(message);
        return upl_sms_status_set(id, r->bytes[0], r->bytes[1]);
    }
    case SIM_UPL_SMSP_WRITE: return upl_smsp_write(static_cast<sim_upl_data_req<UPL_SMSP_IMAGE>*>(message)->data);
    case SIM_UPL_SMS_RECORD: {
        auto* image = static_cast<std::uint8_t*>(static_cast<sim_upl_pointer_req*>(message)->pointer);
        if (!image) return UPL_RC_DONE;
        return upl_smsp_read(image);
    }
    default: break;
    }
    *handled = false;
    return UPL_RC_DONE;
}
