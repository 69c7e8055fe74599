#include "sms_mt_tpdu.h"

#include <array>
#include <cstring>

#include "gsm_lib.h"

#include "sms_alphabet.h"
#include "sms_msg.h"
#include "sms_tpdu.h"

namespace smsmt_test {
namespace {

// Septets packed low bit first.
Bytes Pack7(const std::string& s) {
    Bytes out((s.size() * 7 + 7) / 8, 0);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned v = static_cast<unsigned char>(s[i]) & 0x7F;
        const std::size_t bit = i * 7;
        out[bit / 8] |= static_cast<std::uint8_t>(v << (bit % 8));
        if (bit % 8 > 1) out[bit / 8 + 1] |= static_cast<std::uint8_t>(v >> (8 - bit % 8));
    }
    return out;
}

void Address(std::uint8_t* field, const std::string& a) {
    const bool letters = !a.empty() && a[0] != '+' && (a[0] < '0' || a[0] > '9');
    if (letters) {
        const Bytes packed = Pack7(a);
        field[0] = static_cast<std::uint8_t>((a.size() * 7 + 3) / 4);
        field[1] = 0xD0;
        std::memcpy(field + 2, packed.data(), packed.size() < 10 ? packed.size() : 10);
        return;
    }
    std::u16string u(a.begin(), a.end());
    sms_address_pack(field, reinterpret_cast<const ucs2_char*>(u.c_str()), SMS_ADDRESS_TP);
}

Bytes Take(std::uint8_t* sb) {
    Bytes b;
    if (sb) {
        b.assign(sb, sb + sb[1]);
        sms_buf_free(sb);
    }
    return b;
}

}  // namespace

Bytes DeliverSubblock(const DeliverFields& d) {
    SmsTpduRecord r{};
    r.kind = SMS_TPDU_DELIVER;
    r.first_octet = 0x04;
    r.u.deliver.pid = d.pid;
    r.u.deliver.dcs = d.dcs;
    Address(r.u.deliver.originator, d.originator);
    r.sc_address[0] = 0;
    r.u.deliver.scts[0] = 0x72;
    r.u.deliver.scts[1] = 0x10;
    r.u.deliver.scts[2] = 0x10;
    if (d.parts > 1) {
        r.first_octet |= 0x40;
        r.u.deliver.dcs = 0x04;
        const std::uint8_t udh[] = {5, 0, 3, 0x42, d.parts, d.part};
        std::memcpy(r.u.deliver.user_data, udh, sizeof udh);
        std::memcpy(r.u.deliver.user_data + sizeof udh, d.text.data(), d.text.size());
        r.u.deliver.udl = static_cast<std::uint8_t>(sizeof udh + d.text.size());
    } else if (!d.text.empty()) {
        const Bytes packed = Pack7(d.text);
        std::memcpy(r.u.deliver.user_data, packed.data(), packed.size());
        r.u.deliver.udl = static_cast<std::uint8_t>(d.text.size());
    }
    return Take(sms_tpdu_to_subblock(&r));
}

Bytes ReportSubblock(std::uint8_t status, const std::string& recipient) {
    SmsTpduRecord r{};
    r.kind = SMS_TPDU_STATUS_REPORT;
    r.first_octet = 0x02;
    r.u.report.message_reference = 7;
    r.u.report.status = status;
    r.u.report.parameter_indicator[0] = SMS_TPDU_PI_ABSENT;
    if (!recipient.empty()) Address(r.u.report.recipient, recipient);
    r.u.report.scts[0] = 0x72;
    r.u.report.scts[1] = 0x10;
    r.u.report.scts[2] = 0x10;
    return Take(sms_tpdu_to_subblock(&r));
}

Bytes Indication(std::uint8_t id, std::uint16_t location, const Bytes& subblock, std::uint8_t count) {
    Bytes b = {0, id, 2, 0, static_cast<std::uint8_t>(location >> 8), static_cast<std::uint8_t>(location), 0, count};
    b.insert(b.end(), subblock.begin(), subblock.end());
    return b;
}

Bytes FoldersAnswer(const std::vector<Folder>& folders, int count, std::uint8_t status) {
    Bytes b = {0, 0x13, status, static_cast<std::uint8_t>(count < 0 ? folders.size() : count)};
    for (const Folder& f : folders) {
        Bytes e(88, 0);
        e[0] = 1;
        e[1] = 88;
        e[2] = f.id;
        e[3] = static_cast<std::uint8_t>(f.name.size());
        for (std::size_t c = 0; c < f.name.size() && c < 40; ++c) {
            e[4 + 2 * c] = static_cast<std::uint8_t>(f.name[c] >> 8);
            e[5 + 2 * c] = static_cast<std::uint8_t>(f.name[c]);
        }
        b.insert(b.end(), e.begin(), e.end());
    }
    return b;
}

Bytes ReadAnswer(const Bytes& subblock, std::uint8_t folder_byte) {
    Bytes b = {0, 0x23, 0, folder_byte, 0, 0, 0, 0, 0, 0, 0, 1};
    b.insert(b.end(), subblock.begin(), subblock.end());
    return b;
}

Bytes SubmitSubblock(const std::string& destination, const std::string& text) {
    SmsTpduRecord r{};
    r.kind = SMS_TPDU_SUBMIT;
    r.first_octet = 0x01;
    Address(r.u.submit.destination, destination);
    const Bytes packed = Pack7(text);
    std::memcpy(r.u.submit.user_data, packed.data(), packed.size());
    r.u.submit.udl = static_cast<std::uint8_t>(text.size());
    return Take(sms_tpdu_to_subblock(&r));
}

void UseGsmTable() {
    static std::array<std::uint8_t, GSM_ALPHABET_TABLE_SIZE> table = [] {
        std::array<std::uint8_t, GSM_ALPHABET_TABLE_SIZE> t{};
        for (unsigned s = 0; s < 128; ++s) {
            const ucs2_char c = gsm7_basic_char(static_cast<std::uint8_t>(s));
            t[256 + s] = c && c < 256 ? static_cast<std::uint8_t>(c) : '?';
            if (c && c < 256) t[c] = static_cast<std::uint8_t>(s);
        }
        return t;
    }();
    gsm_alphabet_table_set(table.data());
}

}  // namespace smsmt_test
