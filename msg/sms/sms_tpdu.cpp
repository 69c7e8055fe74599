// The TPDU record and its header sub-block (sms_tpdu.h).
#include "sms_tpdu.h"

#include <algorithm>
#include <cstring>

#include "SimTrace.h"
#include "gsm_lib.h"
#include "sms_msg.h"
#include "sms_server_msg.h"
#include "sms_subblock.h"

namespace {

constexpr std::uint8_t kDcsUcs2 = 8;
// The largest data a sub-block with an 8-bit length and 4 bytes before its
// data holds (its padded length stays below 256).
constexpr std::uint32_t kSubBlockDataMax = 248;

constexpr std::size_t kCommandDataSize = sizeof(SmsTpduCommand::data);
constexpr std::size_t kRawMtDataSize = sizeof(SmsTpduRawMt::data);
constexpr std::size_t kRawMoDataSize = sizeof(SmsTpduRawMo::data);

struct HeaderLayout {
    std::uint8_t size;      // bytes before the nested sub-blocks
    std::uint8_t count_at;  // the byte counting them
};

HeaderLayout LayoutOf(std::uint8_t kind) {
    switch (kind) {
    case SMS_TPDU_DELIVER: return {16, 15};
    case SMS_TPDU_STATUS_REPORT: return {20, 19};
    case SMS_TPDU_RAW_MT: return {4, 3};
    default: return {8, 7};  // submit, command, own raw TPDU
    }
}

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// The bytes of the header sub-block at `header` within `length`: its [1],
// when it is a header of kind 0 to 5 that holds its fixed part and lies
// within `length`; 0 otherwise.
std::uint32_t HeaderExtent(const std::uint8_t* header, std::uint32_t length) {
    if (!header || length < 2 || header[0] > SMS_TPDU_KIND_MAX) return 0;
    const std::uint32_t n = header[1];
    if (n < LayoutOf(header[0]).size || n > length) return 0;
    return n;
}

std::uint8_t* NewBlock(std::uint32_t size) { return static_cast<std::uint8_t*>(sms_buf_alloc(size)); }

// An address sub-block 0x82 of `type` around the `n` bytes of `field`.
std::uint8_t* AddressSubBlock(std::uint8_t type, const std::uint8_t* field, std::uint32_t n) {
    const std::uint8_t length = sms_sb_round4(n + 4);
    std::uint8_t* sb = NewBlock(length);
    if (!sb) return nullptr;
    sb[0] = SMS_SB_ADDRESS;
    sb[1] = length;
    sb[2] = type;
    sb[3] = static_cast<std::uint8_t>(n);
    std::memcpy(sb + 4, field, n);
    return sb;
}

// Copies the field of the address sub-block `sb` (found whole within its
// header) into the 12 bytes at `field`.
void CopyAddress(std::uint8_t* field, const std::uint8_t* sb) {
    if (!sb || sb[1] < 4) return;
    const std::size_t n = std::min<std::size_t>({sb[3], sb[1] - 4u, SMS_TPDU_ADDRESS_SIZE});
    std::memcpy(field, sb + 4, n);
}

// Copies the user data of the sub-block 0x80 `sb` (whole within `extent`
// bytes) into the 140 bytes at `data`; returns the TP-UDL: [2] for DCS 8,
// else [3], cut to what the copied octets hold.
std::uint8_t CopyUserData(std::uint8_t* data, const std::uint8_t* sb, std::uint32_t extent, std::uint8_t dcs) {
    if (!sb || extent < 4 || sb[1] < 4 || sb[1] > extent) return 0;
    const std::size_t octets = std::min<std::size_t>({sb[2], sb[1] - 4u, SMS_TPDU_USER_DATA_SIZE});
    std::memcpy(data, sb + 4, octets);
    const std::uint8_t udl = dcs == kDcsUcs2 ? sb[2] : sb[3];
    std::uint8_t most = 0;
    gsm_ud_septets_by_dcs(dcs, static_cast<std::uint16_t>(octets), &most);
    if (udl > most) SimTrace("*** sms tpdu: user data length %u cut to %u\n", udl, most);
    return std::min(udl, most);
}

// Copies the data of the raw data sub-block 0x80 `sb` into `room` bytes at
// `data`; returns the bytes copied.
std::uint8_t CopyRawData(std::uint8_t* data, std::size_t room, const std::uint8_t* sb) {
    if (!sb || sb[1] < 4) return 0;
    const std::size_t n = std::min<std::size_t>({sb[2], sb[1] - 4u, room});
    std::memcpy(data, sb + 4, n);
    return static_cast<std::uint8_t>(n);
}

}  // namespace

std::uint8_t sms_sb_round4(std::uint32_t n) { return static_cast<std::uint8_t>((n + 3) & ~3u); }

// ---- Element builders ----

std::uint8_t* sms_sb_tp_address(const std::uint8_t* field) {
    if (!field) return nullptr;
    const std::uint32_t n = std::min<std::uint32_t>((field[0] + 1u) / 2 + 2, SMS_TPDU_ADDRESS_SIZE);
    return AddressSubBlock(SMS_ADDRESS_PARTY, field, n);
}

std::uint8_t* sms_sb_sc_address(const std::uint8_t* field) {
    if (!field) return nullptr;
    const std::uint32_t n = std::min<std::uint32_t>(field[0] + 1u, SMS_TPDU_ADDRESS_SIZE);
    return AddressSubBlock(SMS_ADDRESS_CENTRE, field, n);
}

std::uint8_t* sms_sb_user_data(const std::uint8_t* ud, std::uint8_t dcs, std::uint8_t udl) {
    if (!ud || udl == 0) return nullptr;
    std::uint8_t octets = 0;
    if (!gsm_ud_length_by_dcs(dcs, udl, SMS_TPDU_USER_DATA_SIZE, &octets)) {
        // More than a TPDU holds: the first 140 octets, and the length
        // those give.
        std::uint8_t most = 0;
        gsm_ud_septets_by_dcs(dcs, octets, &most);
        SimTrace("*** sms tpdu: user data length %u cut to %u\n", udl, most);
        udl = most;
    }
    const std::uint8_t length = sms_sb_round4(octets + 4u);
    std::uint8_t* sb = NewBlock(length);
    if (!sb) return nullptr;
    sb[0] = SMS_SB_USER_DATA;
    sb[1] = length;
    sb[2] = octets;
    sb[3] = dcs == kDcsUcs2 ? static_cast<std::uint8_t>(octets / 2) : udl;
    std::memcpy(sb + 4, ud, octets);
    return sb;
}

std::uint8_t* sms_sb_raw_data(const std::uint8_t* data, std::uint8_t length) {
    if (!data || length == 0) return nullptr;
    if (length > kSubBlockDataMax) {
        SimTrace("*** sms tpdu: %u bytes of data do not fit in a sub-block\n", length);
        return nullptr;
    }
    const std::uint8_t size = sms_sb_round4(length + 4u);
    std::uint8_t* sb = NewBlock(size);
    if (!sb) return nullptr;
    sb[0] = SMS_SB_USER_DATA;
    sb[1] = size;
    sb[2] = length;
    sb[3] = 0;
    std::memcpy(sb + 4, data, length);
    return sb;
}

std::uint8_t* sms_sb_validity(std::uint8_t first_octet, const std::uint8_t* vp) {
    if (!vp) return nullptr;
    std::uint8_t n = 0;
    switch ((first_octet >> 3) & 3) {
    case 0: return nullptr;
    case 2: n = 1; break;  // relative
    default: n = 7; break;  // enhanced, absolute
    }
    const std::uint8_t size = sms_sb_round4(n + 4u);
    std::uint8_t* sb = NewBlock(size);
    if (!sb) return nullptr;
    sb[0] = SMS_SB_VALIDITY;
    sb[1] = size;
    sb[2] = n;
    std::memcpy(sb + 3, vp, n);
    return sb;
}

// ---- Finders ----

const std::uint8_t* sms_sb_find_nested(const std::uint8_t* header, std::uint32_t length, std::uint8_t id,
                                       std::uint8_t type) {
    const std::uint32_t end = HeaderExtent(header, length);
    if (end == 0) return nullptr;
    const HeaderLayout layout = LayoutOf(header[0]);
    std::uint32_t pos = layout.size;
    for (std::uint32_t i = 0; i < header[layout.count_at] && pos + 2 <= end; ++i) {
        const std::uint8_t n = header[pos + 1];
        if (n == 0 || pos + n > end) {
            SimTrace("*** sms tpdu: nested sub-block %#x of length %u at %u passes its header of %u bytes\n",
                     header[pos], n, pos, end);
            return nullptr;
        }
        if (header[pos] == id && (id != SMS_SB_ADDRESS || (n >= 3 && header[pos + 2] == type))) return header + pos;
        pos += n;
    }
    return nullptr;
}

const std::uint8_t* sms_sb_find_in_wrapper(const std::uint8_t* wrapper, std::uint32_t length, std::uint8_t id) {
    if (!wrapper || length < 4 || wrapper[0] != SMS_SB_PICTURE_WRAPPER) return nullptr;
    const std::uint32_t end = std::min<std::uint32_t>(Be16(wrapper + 2), length);
    std::uint32_t pos = 4;
    for (std::uint32_t i = 0; i < wrapper[1] && pos + 2 <= end; ++i) {
        std::uint32_t n = wrapper[pos + 1];
        if (wrapper[pos] == SMS_SB_PICTURE) n = pos + 4 <= end ? Be16(wrapper + pos + 2) : 0;
        if (n == 0 || pos + n > end) {
            SimTrace("*** sms tpdu: sub-block %#x of length %u at %u passes its wrapper of %u bytes\n", wrapper[pos],
                     n, pos, end);
            return nullptr;
        }
        if (wrapper[pos] == id) return wrapper + pos;
        pos += n;
    }
    return nullptr;
}

namespace {

const std::uint8_t* FindOfKind(const std::uint8_t* header, std::uint32_t length, std::uint8_t kind, std::uint8_t id,
                               std::uint8_t type = 0) {
    if (!header || length < 1 || header[0] != kind) return nullptr;
    return sms_sb_find_nested(header, length, id, type);
}

}  // namespace

const std::uint8_t* sms_sb_deliver_originator(const std::uint8_t* header, std::uint32_t length) {
    return FindOfKind(header, length, SMS_TPDU_DELIVER, SMS_SB_ADDRESS, SMS_ADDRESS_PARTY);
}
const std::uint8_t* sms_sb_deliver_sc_address(const std::uint8_t* header, std::uint32_t length) {
    return FindOfKind(header, length, SMS_TPDU_DELIVER, SMS_SB_ADDRESS, SMS_ADDRESS_CENTRE);
}
const std::uint8_t* sms_sb_deliver_user_data(const std::uint8_t* header, std::uint32_t length) {
    return FindOfKind(header, length, SMS_TPDU_DELIVER, SMS_SB_USER_DATA);
}
const std::uint8_t* sms_sb_report_recipient(const std::uint8_t* header, std::uint32_t length) {
    return FindOfKind(header, length, SMS_TPDU_STATUS_REPORT, SMS_SB_ADDRESS, SMS_ADDRESS_PARTY);
}
const std::uint8_t* sms_sb_report_sc_address(const std::uint8_t* header, std::uint32_t length) {
    return FindOfKind(header, length, SMS_TPDU_STATUS_REPORT, SMS_SB_ADDRESS, SMS_ADDRESS_CENTRE);
}
const std::uint8_t* sms_sb_report_parameter_indicator(const std::uint8_t* header, std::uint32_t length) {
    return FindOfKind(header, length, SMS_TPDU_STATUS_REPORT, SMS_SB_PARAM_INDICATOR);
}
const std::uint8_t* sms_sb_report_coding(const std::uint8_t* header, std::uint32_t length) {
    return FindOfKind(header, length, SMS_TPDU_STATUS_REPORT, SMS_SB_CODING);
}
const std::uint8_t* sms_sb_submit_destination(const std::uint8_t* header, std::uint32_t length) {
    return FindOfKind(header, length, SMS_TPDU_SUBMIT, SMS_SB_ADDRESS, SMS_ADDRESS_PARTY);
}
const std::uint8_t* sms_sb_submit_sc_address(const std::uint8_t* header, std::uint32_t length) {
    return FindOfKind(header, length, SMS_TPDU_SUBMIT, SMS_SB_ADDRESS, SMS_ADDRESS_CENTRE);
}
const std::uint8_t* sms_sb_submit_user_data(const std::uint8_t* header, std::uint32_t length) {
    return FindOfKind(header, length, SMS_TPDU_SUBMIT, SMS_SB_USER_DATA);
}
const std::uint8_t* sms_sb_submit_validity(const std::uint8_t* header, std::uint32_t length) {
    return FindOfKind(header, length, SMS_TPDU_SUBMIT, SMS_SB_VALIDITY);
}
const std::uint8_t* sms_sb_submit_timestamp(const std::uint8_t* header, std::uint32_t length) {
    return FindOfKind(header, length, SMS_TPDU_SUBMIT, SMS_SB_TIMESTAMP_RECORD);
}
const std::uint8_t* sms_sb_command_destination(const std::uint8_t* header, std::uint32_t length) {
    return FindOfKind(header, length, SMS_TPDU_COMMAND, SMS_SB_ADDRESS, SMS_ADDRESS_PARTY);
}
const std::uint8_t* sms_sb_command_sc_address(const std::uint8_t* header, std::uint32_t length) {
    return FindOfKind(header, length, SMS_TPDU_COMMAND, SMS_SB_ADDRESS, SMS_ADDRESS_CENTRE);
}
const std::uint8_t* sms_sb_command_data(const std::uint8_t* header, std::uint32_t length) {
    return FindOfKind(header, length, SMS_TPDU_COMMAND, SMS_SB_USER_DATA);
}
const std::uint8_t* sms_sb_raw_mt_sc_address(const std::uint8_t* header, std::uint32_t length) {
    return FindOfKind(header, length, SMS_TPDU_RAW_MT, SMS_SB_ADDRESS, SMS_ADDRESS_CENTRE);
}
const std::uint8_t* sms_sb_raw_mt_data(const std::uint8_t* header, std::uint32_t length) {
    return FindOfKind(header, length, SMS_TPDU_RAW_MT, SMS_SB_USER_DATA);
}
const std::uint8_t* sms_sb_raw_mo_sc_address(const std::uint8_t* header, std::uint32_t length) {
    return FindOfKind(header, length, SMS_TPDU_RAW_MO, SMS_SB_ADDRESS, SMS_ADDRESS_CENTRE);
}
const std::uint8_t* sms_sb_raw_mo_data(const std::uint8_t* header, std::uint32_t length) {
    return FindOfKind(header, length, SMS_TPDU_RAW_MO, SMS_SB_USER_DATA);
}

// ---- Record to header sub-block ----

std::uint8_t* sms_tpdu_to_subblock(const SmsTpduRecord* record) {
    if (!record || record->kind > SMS_TPDU_KIND_MAX) return nullptr;
    const std::uint8_t kind = record->kind;
    const auto& u = record->u;
    std::uint8_t* nested[4] = {};
    std::size_t count = 0;
    auto add = [&](std::uint8_t* sb) {
        if (sb) nested[count++] = sb;
    };
    switch (kind) {
    case SMS_TPDU_DELIVER:
        add(sms_sb_tp_address(u.deliver.originator));
        add(sms_sb_sc_address(record->sc_address));
        add(sms_sb_user_data(u.deliver.user_data, u.deliver.dcs, u.deliver.udl));
        break;
    case SMS_TPDU_STATUS_REPORT:
        add(sms_sb_tp_address(u.report.recipient));
        add(sms_sb_sc_address(record->sc_address));
        break;
    case SMS_TPDU_SUBMIT:
        add(sms_sb_tp_address(u.submit.destination));
        add(sms_sb_sc_address(record->sc_address));
        add(sms_sb_user_data(u.submit.user_data, u.submit.dcs, u.submit.udl));
        add(sms_sb_validity(record->first_octet, u.submit.validity));
        break;
    case SMS_TPDU_COMMAND:
        add(sms_sb_tp_address(u.command.destination));
        add(sms_sb_sc_address(record->sc_address));
        add(sms_sb_raw_data(u.command.data,
                            static_cast<std::uint8_t>(std::min<std::size_t>(u.command.data_length, kCommandDataSize))));
        break;
    case SMS_TPDU_RAW_MT:
        add(sms_sb_sc_address(record->sc_address));
        add(sms_sb_raw_data(u.raw_mt.data,
                            static_cast<std::uint8_t>(std::min<std::size_t>(u.raw_mt.data_length, kRawMtDataSize))));
        break;
    default:
        add(sms_sb_sc_address(record->sc_address));
        add(sms_sb_raw_data(u.raw_mo.data,
                            static_cast<std::uint8_t>(std::min<std::size_t>(u.raw_mo.data_length, kRawMoDataSize))));
        break;
    }
    const HeaderLayout layout = LayoutOf(kind);
    std::uint32_t total = layout.size;
    for (std::size_t i = 0; i < count; ++i) total += nested[i][1];
    // Every field is bounded by the record, so the header stays below 256
    // bytes.
    std::uint8_t* header = NewBlock(total);
    if (header) {
        header[0] = kind;
        header[1] = static_cast<std::uint8_t>(total);
        header[2] = record->first_octet;
        switch (kind) {
        case SMS_TPDU_DELIVER:
            header[3] = u.deliver.pid;
            header[4] = u.deliver.dcs;
            std::memcpy(header + 5, u.deliver.scts, SMS_TPDU_TIMESTAMP_SIZE);
            break;
        case SMS_TPDU_STATUS_REPORT:
            header[3] = u.report.message_reference;
            header[4] = u.report.status;
            std::memcpy(header + 5, u.report.scts, SMS_TPDU_TIMESTAMP_SIZE);
            std::memcpy(header + 12, u.report.discharge_time, SMS_TPDU_TIMESTAMP_SIZE);
            break;
        case SMS_TPDU_SUBMIT:
            header[3] = u.submit.message_reference;
            header[4] = u.submit.pid;
            header[5] = u.submit.dcs;
            break;
        case SMS_TPDU_COMMAND:
            header[3] = u.command.message_reference;
            header[4] = u.command.pid;
            header[5] = u.command.command_type;
            header[6] = u.command.message_number;
            break;
        case SMS_TPDU_RAW_MT: break;
        default: header[3] = u.raw_mo.carried; break;
        }
        header[layout.count_at] = static_cast<std::uint8_t>(count);
        std::uint32_t pos = layout.size;
        for (std::size_t i = 0; i < count; ++i) {
            std::memcpy(header + pos, nested[i], nested[i][1]);
            pos += nested[i][1];
        }
    }
    for (std::size_t i = 0; i < count; ++i) sms_buf_free(nested[i]);
    return header;
}

// ---- Header sub-block to record ----

bool sms_tpdu_from_subblock(SmsTpduRecord* record, const std::uint8_t* header, std::uint32_t length) {
    if (!record) return false;
    const std::uint32_t extent = HeaderExtent(header, length);
    if (extent == 0) {
        SimTrace("*** sms tpdu: no header sub-block of a known kind in %u bytes\n", length);
        return false;
    }
    const std::uint8_t kind = header[0];
    std::memset(record->sc_address, 0, SMS_TPDU_RECORD_USED - offsetof(SmsTpduRecord, sc_address));
    auto& u = record->u;
    auto find = [&](std::uint8_t id, std::uint8_t type = 0) { return sms_sb_find_nested(header, extent, id, type); };
    CopyAddress(record->sc_address, find(SMS_SB_ADDRESS, SMS_ADDRESS_CENTRE));
    switch (kind) {
    case SMS_TPDU_DELIVER: {
        record->first_octet = header[2];
        u.deliver.pid = header[3];
        u.deliver.dcs = header[4];
        const std::uint8_t* ud = find(SMS_SB_USER_DATA);
        u.deliver.udl = CopyUserData(u.deliver.user_data, ud, ud ? ud[1] : 0, u.deliver.dcs);
        std::memcpy(u.deliver.scts, header + 5, SMS_TPDU_TIMESTAMP_SIZE);
        CopyAddress(u.deliver.originator, find(SMS_SB_ADDRESS, SMS_ADDRESS_PARTY));
        break;
    }
    case SMS_TPDU_STATUS_REPORT: {
        CopyAddress(u.report.recipient, find(SMS_SB_ADDRESS, SMS_ADDRESS_PARTY));
        if (const std::uint8_t* pi = find(SMS_SB_PARAM_INDICATOR); pi && pi[1] >= 3) {
            const std::size_t n = std::min<std::size_t>({pi[2], pi[1] - 3u, SMS_TPDU_PI_SIZE});
            std::memcpy(u.report.parameter_indicator, pi + 3, n);
        } else {
            u.report.parameter_indicator[0] = SMS_TPDU_PI_ABSENT;
        }
        if (const std::uint8_t* coding = find(SMS_SB_CODING); coding && coding[1] >= 4) {
            u.report.pid = coding[2];
            u.report.dcs = coding[3];
            if (coding[1] >= 5 && coding[4] == SMS_SB_USER_DATA)
                u.report.udl = CopyUserData(u.report.user_data, coding + 4, coding[1] - 4u, u.report.dcs);
        }
        record->first_octet = header[2];
        u.report.message_reference = header[3];
        u.report.status = header[4];
        std::memcpy(u.report.scts, header + 5, SMS_TPDU_TIMESTAMP_SIZE);
        std::memcpy(u.report.discharge_time, header + 12, SMS_TPDU_TIMESTAMP_SIZE);
        break;
    }
    case SMS_TPDU_SUBMIT: {
        record->first_octet = header[2];
        u.submit.message_reference = header[3];
        u.submit.pid = header[4];
        u.submit.dcs = header[5];
        const std::uint8_t* ud = find(SMS_SB_USER_DATA);
        u.submit.udl = CopyUserData(u.submit.user_data, ud, ud ? ud[1] : 0, u.submit.dcs);
        CopyAddress(u.submit.destination, find(SMS_SB_ADDRESS, SMS_ADDRESS_PARTY));
        if (const std::uint8_t* vp = find(SMS_SB_VALIDITY); vp && vp[1] >= 3) {
            const std::size_t n = std::min<std::size_t>({vp[2], vp[1] - 3u, SMS_TPDU_TIMESTAMP_SIZE});
            std::memcpy(u.submit.validity, vp + 3, n);
        }
        break;
    }
    case SMS_TPDU_COMMAND:
        record->first_octet = header[2];
        u.command.message_reference = header[3];
        u.command.pid = header[4];
        u.command.command_type = header[5];
        u.command.message_number = header[6];
        u.command.data_length = CopyRawData(u.command.data, kCommandDataSize, find(SMS_SB_USER_DATA));
        CopyAddress(u.command.destination, find(SMS_SB_ADDRESS, SMS_ADDRESS_PARTY));
        break;
    case SMS_TPDU_RAW_MT:
        record->first_octet = header[2];
        u.raw_mt.data_length = CopyRawData(u.raw_mt.data, kRawMtDataSize, find(SMS_SB_USER_DATA));
        break;
    default:
        record->first_octet = header[2];
        u.raw_mo.carried = header[3];
        u.raw_mo.data_length = CopyRawData(u.raw_mo.data, kRawMoDataSize, find(SMS_SB_USER_DATA));
        break;
    }
    if (kind <= SMS_TPDU_COMMAND) record->kind = kind;
    return true;
}
