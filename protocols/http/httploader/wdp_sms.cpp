#include "wdp_sms.h"

#include <algorithm>
#include <cstring>

#include "kmf_msg.h"

namespace {

constexpr std::uint8_t kReportFirstOctet = 0x40;   // SMS-DELIVER-REPORT with a user data header
constexpr std::uint8_t kReportParameters = 0x07;   // protocol identifier, coding and user data present
constexpr std::uint8_t kReportCoding = 0xF5;       // 8-bit data
constexpr std::size_t kMessageBytes = 256;

void Address(SmsWriter& w, std::uint8_t party, const SmsAddress& a) {
    const std::size_t start = w.Begin(SMS_SB_ADDRESS);
    w.Byte(party);
    w.Byte(a.length);
    w.Bytes(a.bytes, a.length);
    w.End(start);
}

void UserData(SmsWriter& w, std::uint8_t octets, std::uint8_t characters, const std::uint8_t* data) {
    const std::size_t start = w.Begin(SMS_SB_USER_DATA);
    w.Byte(octets);
    w.Byte(characters);
    w.Bytes(data, octets);
    w.End(start);
}

// A new message of the writer's bytes; null when no memory or too long.
std::uint8_t* Finish(const SmsWriter& w) {
    if (w.overflow) return nullptr;
    std::uint8_t* m = CM_KMFMes_AllocNoWait(static_cast<std::uint32_t>(w.used));
    if (m) std::memcpy(m, w.bytes, w.used);
    return m;
}

bool ReadAddress(const SmsSubBlock& b, SmsAddress* a, std::uint8_t* party) {
    if (b.length < 2) return false;
    *party = b.data[0];
    const std::size_t n = std::min<std::size_t>({b.data[1], b.length - 2, SMS_SB_ADDRESS_MAX});
    a->length = static_cast<std::uint8_t>(n);
    std::memcpy(a->bytes, b.data + 2, n);
    return true;
}

bool ReadUserData(const SmsSubBlock& b, WdpShortMessage* m) {
    if (b.length < 2) return false;
    const std::size_t n = std::min<std::size_t>({b.data[0], b.length - 2, SMS_SB_USER_DATA_MAX});
    m->octets = static_cast<std::uint8_t>(n);
    m->characters = b.data[1];
    std::memcpy(m->userData, b.data + 2, n);
    return true;
}

}  // namespace

void SmsWriter::Byte(std::uint8_t b) {
    if (used < capacity) {
        bytes[used++] = b;
    } else {
        overflow = true;
    }
}

void SmsWriter::Bytes(const std::uint8_t* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) Byte(data[i]);
}

std::size_t SmsWriter::Begin(std::uint8_t id) {
    const std::size_t start = used;
    Byte(id);
    Byte(0);
    return start;
}

void SmsWriter::End(std::size_t start) {
    while ((used - start) % 4) Byte(0);
    if (used - start > 255) overflow = true;
    if (!overflow) bytes[start + 1] = static_cast<std::uint8_t>(used - start);
}

bool sms_sub_block_next(const std::uint8_t* message, std::size_t size, std::size_t* at, SmsSubBlock* out) {
    const std::size_t start = *at;
    if (start + 2 > size) return false;
    const std::size_t length = message[start + 1];
    if (length < 2) return false;
    out->id = message[start];
    out->data = message + start + 2;
    out->length = std::min(length, size - start) - 2;
    *at = start + length;
    return true;
}

std::uint8_t* sms_send_req_pack(std::uint8_t tid, const WdpShortMessage& m, std::uint8_t validity, bool more,
                                bool repeated) {
    std::uint8_t bytes[kMessageBytes];
    SmsWriter w{bytes, sizeof bytes, 0, false};
    const std::uint8_t head[8] = {tid, SMS_SEND_REQ, static_cast<std::uint8_t>(more), 0,
                                  static_cast<std::uint8_t>(repeated), 0, 0, 1};
    w.Bytes(head, sizeof head);
    const std::size_t submit = w.Begin(SMS_SB_SUBMIT);
    const std::uint8_t fields[6] = {m.firstOctet, 0, m.pid, m.dcs, 0, 4};
    w.Bytes(fields, sizeof fields);
    Address(w, SMS_ADDRESS_PARTY, m.party);
    Address(w, SMS_ADDRESS_CENTRE, m.centre);
    UserData(w, m.octets, m.characters, m.userData);
    const std::size_t vp = w.Begin(SMS_SB_VALIDITY);
    w.Byte(1);
    w.Byte(validity);
    w.End(vp);
    w.End(submit);
    return Finish(w);
}

bool sms_send_req_unpack(const std::uint8_t* payload, std::size_t size, WdpShortMessage* m) {
    std::size_t at = SMS_TX_FIRST_SUB_BLOCK;
    SmsSubBlock submit;
    if (size < SMS_TX_FIRST_SUB_BLOCK || payload[1] != SMS_SEND_REQ ||
        !sms_sub_block_next(payload, size, &at, &submit) || submit.id != SMS_SB_SUBMIT || submit.length < 6) {
        return false;
    }
    *m = WdpShortMessage{};
    m->firstOctet = submit.data[0];
    m->pid = submit.data[2];
    m->dcs = submit.data[3];
    const std::size_t end = static_cast<std::size_t>(submit.data - payload) + submit.length;
    std::size_t inner = static_cast<std::size_t>(submit.data - payload) + 6;
    SmsSubBlock b;
    for (unsigned i = 0; i < submit.data[5] && sms_sub_block_next(payload, end, &inner, &b); ++i) {
        std::uint8_t party = 0;
        SmsAddress a{};
        if (b.id == SMS_SB_ADDRESS && ReadAddress(b, &a, &party)) {
            (party == SMS_ADDRESS_CENTRE ? m->centre : m->party) = a;
        } else if (b.id == SMS_SB_USER_DATA && !ReadUserData(b, m)) {
            return false;
        }
    }
    return true;
}

std::uint8_t* sms_received_pack(std::uint8_t tid, const WdpShortMessage& m) {
    std::uint8_t bytes[kMessageBytes];
    SmsWriter w{bytes, sizeof bytes, 0, false};
    std::uint8_t head[SMS_RX_FIRST_SUB_BLOCK] = {tid, SMS_RECEIVED};
    head[SMS_RX_FLAG] = 1;
    head[SMS_RX_FIRST_OCTET] = m.firstOctet;
    head[SMS_RX_PID] = m.pid;
    head[SMS_RX_DCS] = m.dcs;
    std::memcpy(head + SMS_RX_TIME_STAMP, m.timeStamp, 7);
    head[SMS_RX_SUB_BLOCKS] = 3;
    w.Bytes(head, sizeof head);
    Address(w, SMS_ADDRESS_PARTY, m.party);
    Address(w, SMS_ADDRESS_CENTRE, m.centre);
    UserData(w, m.octets, m.characters, m.userData);
    return Finish(w);
}

bool sms_received_unpack(const std::uint8_t* payload, std::size_t size, WdpShortMessage* m) {
    if (size < SMS_RX_FIRST_SUB_BLOCK || payload[SMS_RX_FLAG] == 0 || payload[SMS_RX_STATUS] != 0) return false;
    *m = WdpShortMessage{};
    m->firstOctet = payload[SMS_RX_FIRST_OCTET];
    m->pid = payload[SMS_RX_PID];
    m->dcs = payload[SMS_RX_DCS];
    std::memcpy(m->timeStamp, payload + SMS_RX_TIME_STAMP, 7);
    const unsigned count = payload[SMS_RX_SUB_BLOCKS];
    std::size_t at = SMS_RX_FIRST_SUB_BLOCK;
    SmsSubBlock b;
    for (unsigned i = 0; i < count && sms_sub_block_next(payload, size, &at, &b); ++i) {
        std::uint8_t party = 0;
        SmsAddress a{};
        if (b.id == SMS_SB_ADDRESS && ReadAddress(b, &a, &party)) {
            (party == SMS_ADDRESS_CENTRE ? m->centre : m->party) = a;
        } else if (b.id == SMS_SB_USER_DATA && count >= 3 && !ReadUserData(b, m)) {
            return false;
        }
    }
    m->characters = std::min<std::uint8_t>(m->characters, SMS_CHARACTERS_MAX);
    return true;
}

std::uint8_t* sms_delivery_report_pack(std::uint8_t result, std::uint8_t cause, const std::uint8_t* userData,
                                       std::uint8_t length) {
    std::uint8_t bytes[kMessageBytes];
    SmsWriter w{bytes, sizeof bytes, 0, false};
    const std::uint8_t head[8] = {0, SMS_DELIVERY_REPORT, result, cause, 0, 0, 0,
                                  static_cast<std::uint8_t>(userData ? 1 : 0)};
    w.Bytes(head, sizeof head);
    if (userData) {
        // The report: its first octet, TP-FCS, three fillers and two nested
        // sub-blocks from its byte 8: the parameter indicator (its count,
        // then the byte) and the protocol and coding, which holds the user
        // data.
        const std::size_t report = w.Begin(SMS_SB_REPORT);
        const std::uint8_t fields[6] = {kReportFirstOctet, 0, 0, 0, 0, 2};
        w.Bytes(fields, sizeof fields);
        std::size_t b = w.Begin(SMS_SB_PARAM_INDICATOR);
        w.Byte(1);
        w.Byte(kReportParameters);
        w.End(b);
        b = w.Begin(SMS_SB_CODING);
        w.Byte(0);
        w.Byte(kReportCoding);
        UserData(w, length, length, userData);
        w.End(b);
        w.End(report);
    }
    return Finish(w);
}

bool sms_delivery_report_user_data(const std::uint8_t* payload, std::size_t size, const std::uint8_t** data,
                                   std::size_t* length) {
    *data = nullptr;
    *length = 0;
    if (size < SMS_REPORT_FIRST_SUB_BLOCK || payload[1] != SMS_DELIVERY_REPORT) return false;
    if (payload[SMS_REPORT_SUB_BLOCKS] == 0) return true;
    std::size_t at = SMS_REPORT_FIRST_SUB_BLOCK;
    SmsSubBlock report;
    if (!sms_sub_block_next(payload, size, &at, &report) || report.id != SMS_SB_REPORT || report.length < 2) {
        return false;
    }
    // The nested sub-blocks from the report's byte 8; the user data inside
    // the protocol and coding sub-block, from its byte 4.
    const std::size_t end = static_cast<std::size_t>(report.data - payload) + report.length;
    std::size_t inner = static_cast<std::size_t>(report.data - payload) + 6;
    SmsSubBlock b;
    while (sms_sub_block_next(payload, end, &inner, &b)) {
        if (b.id != SMS_SB_CODING || b.length < 2) continue;
        const std::size_t codingEnd = static_cast<std::size_t>(b.data - payload) + b.length;
        std::size_t at = static_cast<std::size_t>(b.data - payload) + 2;
        SmsSubBlock u;
        if (sms_sub_block_next(payload, codingEnd, &at, &u) && u.id == SMS_SB_USER_DATA && u.length >= 2) {
            *data = u.data + 2;
            *length = std::min<std::size_t>(u.data[0], u.length - 2);
            return true;
        }
    }
    return false;
}

std::uint8_t* sms_memory_available_pack() {
    std::uint8_t* m = CM_KMFMes_AllocNoWait(4);
    if (m) {
        std::memset(m, 0, 4);
        m[1] = SMS_MEMORY_AVAILABLE;
    }
    return m;
}
