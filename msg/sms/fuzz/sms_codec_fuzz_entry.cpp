// The SMS codecs under arbitrary chains. Each input lies in a block of
// exactly its size, so that a read past the length a reader is given is
// caught.
#include "sms_codec_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "sms_email.h"
#include "sms_msg.h"
#include "sms_subblock.h"
#include "sms_tpdu.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Check(bool ok) {
    if (!ok) std::abort();
}

std::unique_ptr<std::uint8_t[]> Exact(const std::uint8_t* p, std::size_t n) {
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[n ? n : 1]);
    if (n) std::memcpy(copy.get(), p, n);
    return copy;
}

// The text's length, reading it to its terminator.
std::size_t Length(const ucs2_char* text) {
    std::size_t n = 0;
    if (text)
        while (text[n]) ++n;
    return n;
}

// A decoded record keeps its invariants.
void CheckRecord(const SmsMessage* m) {
    Check(m != nullptr);
    Length(m->text);
    for (const ucs2_char* part : m->part_text) {
        Length(part);
        if (m->part_count == 0) Check(part == nullptr);
    }
    Check((m->udh == nullptr) == (m->udh_length == 0));
    if (m->udh) Check(m->udh[0] + 1u == m->udh_length);
    if (m->picture && m->picture_length) {
        const volatile std::uint8_t last = m->picture[m->picture_length - 1];
        (void)last;
    }
    Check(m->picture != nullptr || m->picture_length == 0);
    const auto terminated = [](const ucs2_char* field) {
        for (std::size_t i = 0; i < SMS_ADDRESS_LEN; ++i)
            if (field[i] == 0) return true;
        return false;
    };
    Check(terminated(m->address));
    Check(terminated(m->smsc_address));
}

// A chain built from a record has the lengths it claims.
void CheckChain(const std::uint8_t* chain, std::uint16_t length) {
    Check(length > 0);
    if (chain[0] == SMS_SB_PICTURE_WRAPPER) {
        Check(length >= SMS_SB_PICTURE_WRAPPER_SIZE && (chain[2] << 8 | chain[3]) == length);
    } else if (chain[0] == 0x00 || chain[0] == 0x02) {
        Check(chain[1] == length);
    } else {
        Check(chain[0] == 0x13 && (chain[2] << 8 | chain[3]) == length);
    }
}

void Within(const std::uint8_t* found, const std::uint8_t* p, std::size_t size, bool long_length = false) {
    if (!found) return;
    Check(found >= p && found + 2 <= p + size);
    const std::size_t n = long_length ? (found + 4 <= p + size ? (found[2] << 8 | found[3]) : 0) : found[1];
    Check(n > 0 && found + n <= p + size);
}

}  // namespace

int sms_subblock_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 4096) return 0;
    const std::uint8_t count = data[0];
    const auto length = static_cast<std::uint32_t>(size - 1);
    const auto chain = Exact(data + 1, length);
    const std::uint8_t* p = chain.get();

    SmsMessage* m = sms_msg_parse_subblocks(p, length, count);
    CheckRecord(m);
    // The record in every form, each read again.
    const struct {
        std::uint8_t mode, part;
    } forms[] = {{SMS_BUILD_SEND, 0}, {SMS_BUILD_STORE, 0}, {SMS_BUILD_STORE, 1}, {SMS_BUILD_STORE, 2},
                 {SMS_BUILD_STORE, 3}, {SMS_BUILD_STORE, 4}, {SMS_BUILD_PICTURE, 0}};
    for (const auto& form : forms) {
        std::uint16_t built_length = 0;
        std::uint8_t* built = nullptr;
        if (!sms_msg_build_subblocks(m, count, &built_length, &built, form.mode, form.part)) continue;
        CheckChain(built, built_length);
        const auto again = Exact(built, built_length);
        sms_buf_free(built);
        SmsMessage* back = sms_msg_parse_subblocks(again.get(), built_length, 1);
        CheckRecord(back);
        sms_msg_free(back);
    }
    if (m->udh) {
        std::uint8_t sequence = 0, total = 0;
        std::uint16_t reference = 0;
        if (sms_udh_concat_info(m->udh, &sequence, &total, &reference)) Check(sequence >= 1 && sequence <= total);
    }
    sms_msg_free(m);

    // The chain as a user-data sub-block.
    for (const std::uint8_t dcs : {0x00, 0x04, 0x08, 0x18, 0xF2}) {
        for (const std::uint8_t first_octet : {0x00, 0x40}) {
            ucs2_char out[256];
            const std::uint16_t n = sms_user_data_to_text(p, length, dcs, first_octet, out, 255);
            Check(n <= 255 && out[n] == 0);
        }
    }
    // The chain as a user data header.
    if (length > 0 && p[0] + 1u <= length) {
        std::uint8_t sequence = 0, total = 0;
        std::uint16_t reference = 0;
        if (sms_udh_concat_info(p, &sequence, &total, &reference)) Check(sequence >= 1 && sequence <= total);
    }

    // The chain behind a concatenated-read reply.
    Bytes reply = {1, 0x23, 0, 3, 0, 0, 0, 0, 0, 0, 0, count};
    reply.insert(reply.end(), p, p + length);
    {
        const auto r = Exact(reply.data(), reply.size());
        std::uint8_t status = 0;
        SmsMessage* read = nullptr;
        SmsEmailFields* email = nullptr;
        Check(sms_msg_from_cread_reply(r.get(), static_cast<std::uint32_t>(reply.size()), &status, &read, &email) ==
              (count != 0));
        if (read) CheckRecord(read);
        sms_email_fields_free(email);
        sms_msg_free(read);
    }

    // The input as the other replies and an indication.
    {
        const auto r = Exact(data, size);
        const auto n = static_cast<std::uint32_t>(size);
        std::uint8_t* back = nullptr;
        SmsMessageHeader* header = nullptr;
        if (sms_reply_header_get(r.get(), n, &back, &header)) Check(reinterpret_cast<std::uint8_t*>(header) + 132 <= r.get() + n);
        Check(back == r.get());
        time_date date{};
        time_of_day time{};
        sms_reply_time_get(r.get(), n, &date, &time);
        sms_reply_setting_get(r.get(), n);
        for (std::uint8_t index : {0, 1, 2, 200}) {
            const std::uint8_t* entry = sms_folder_entry_get(r.get(), n, index);
            if (entry) Check(entry + SMS_FOLDER_ENTRY_SIZE <= r.get() + n);
        }
        const std::uint8_t* first = sms_ind_first_subblock(r.get(), n);
        if (first) Check(first < r.get() + n);
    }

    // Time stamps and originators in the first bytes.
    if (length >= SMS_TIMESTAMP_SIZE) {
        time_date date{};
        time_of_day time{};
        sms_timestamp_decode(p, &date, &time);
        Check(date.month <= 12 && date.day < 32);
        sms_timestamp_order_key(p);
    }
    if (length >= SMS_SB_TIMESTAMP_RECORD_SIZE) sms_buf_free(sms_timestamp_from_record(p));
    if (length >= 8) {
        sms_address_vm_indication(p);
        sms_address_is_reserved(p);
    }
    for (const std::uint8_t id : {std::uint8_t{0x00}, std::uint8_t{0x02}, SMS_SB_PICTURE})
        Within(sms_sb_find_in_wrapper(p, length, id), p, length, id == SMS_SB_PICTURE);
    return 0;
}

int sms_tpdu_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const auto input = Exact(data, size);
    const std::uint8_t* p = input.get();
    const auto n = static_cast<std::uint32_t>(size);

    // The input as a header sub-block: what reads gives a header that reads
    // back to a record giving the same header.
    SmsTpduRecord r;
    std::memset(&r, 0xA5, sizeof r);
    r.kind = size ? p[0] : 0;  // the caller's kind for kinds 4 and 5
    const SmsTpduRecord before = r;
    if (!sms_tpdu_from_subblock(&r, p, n)) {
        Check(std::memcmp(&r, &before, sizeof r) == 0);
    } else {
        Check(r.sim_status == 0xA5 && r.unused == 0xA5 && r.record_number == 0xA5);
        Check(r.kind == p[0]);
        std::uint8_t* once = sms_tpdu_to_subblock(&r);
        Check(once != nullptr);
        const std::uint8_t once_length = once[1];
        const auto exact = Exact(once, once_length);
        SmsTpduRecord again = r;
        Check(sms_tpdu_from_subblock(&again, exact.get(), once_length));
        std::uint8_t* twice = sms_tpdu_to_subblock(&again);
        Check(twice != nullptr && twice[1] == once_length && std::memcmp(once, twice, once_length) == 0);
        sms_buf_free(once);
        sms_buf_free(twice);
    }

    // The input as a record, as the SIM image holds it.
    {
        SmsTpduRecord image;
        std::memset(&image, 0, sizeof image);
        std::memcpy(&image, p, std::min<std::size_t>(size, sizeof image));
        if (std::uint8_t* once = sms_tpdu_to_subblock(&image)) {
            const std::uint8_t once_length = once[1];
            const auto exact = Exact(once, once_length);
            SmsTpduRecord again = image;
            Check(sms_tpdu_from_subblock(&again, exact.get(), once_length));
            std::uint8_t* twice = sms_tpdu_to_subblock(&again);
            Check(twice != nullptr && twice[1] == once_length && std::memcmp(once, twice, once_length) == 0);
            sms_buf_free(once);
            sms_buf_free(twice);
        } else {
            Check(image.kind > SMS_TPDU_KIND_MAX);
        }
    }

    // The finders find only what lies whole within the input.
    using Finder = const std::uint8_t* (*)(const std::uint8_t*, std::uint32_t);
    for (Finder find : {sms_sb_deliver_originator, sms_sb_deliver_sc_address, sms_sb_deliver_user_data,
                        sms_sb_report_recipient, sms_sb_report_sc_address, sms_sb_report_parameter_indicator,
                        sms_sb_report_coding, sms_sb_submit_destination, sms_sb_submit_sc_address,
                        sms_sb_submit_user_data, sms_sb_submit_validity, sms_sb_submit_timestamp,
                        sms_sb_command_destination, sms_sb_command_sc_address, sms_sb_command_data,
                        sms_sb_raw_mt_sc_address, sms_sb_raw_mt_data, sms_sb_raw_mo_sc_address, sms_sb_raw_mo_data})
        Within(find(p, n), p, size);
    for (const std::uint8_t id : {std::uint8_t{0x00}, std::uint8_t{0x02}, SMS_SB_PICTURE})
        Within(sms_sb_find_in_wrapper(p, n, id), p, size, id == SMS_SB_PICTURE);

    // The element builders over fields taken from the input.
    if (size >= 2) {
        std::uint8_t field[SMS_TPDU_USER_DATA_SIZE] = {};
        std::memcpy(field, p, std::min<std::size_t>(size, sizeof field));
        for (std::uint8_t* sb : {sms_sb_tp_address(field), sms_sb_sc_address(field),
                                 sms_sb_user_data(field, p[0], p[1]), sms_sb_raw_data(field, std::min<std::uint8_t>(p[1], 140)),
                                 sms_sb_validity(p[0], field)}) {
            if (sb) Check(sb[1] >= 4 && sb[1] % 4 == 0);
            sms_buf_free(sb);
        }
    }
    return 0;
}
