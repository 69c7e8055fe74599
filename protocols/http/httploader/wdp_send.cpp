// The WDP core's sending: the datagram queue, segmentation into short
// messages with port and concatenation headers, and the retries of a failed
// short message.
#include <algorithm>
#include <cstring>

#include "cm_connlayer.h"
#include "cm_timer.h"
#include "coding.h"
#include "os_mem.h"
#include "wdp_core.h"
#include "wdp_messages.h"
#include "wdp_sms.h"

namespace {

constexpr std::uint32_t kSingle8Bit = 133, kSingle7Bit = 152;     // data in one message
constexpr std::uint32_t kSegment8Bit = 128, kSegment7Bit = 146;   // data per segment
constexpr std::uint8_t kSubmitFirstOctet = 0x51;  // SMS-SUBMIT, user data header, relative validity
constexpr std::uint8_t kValidity = 167;
constexpr std::uint16_t kRetryTicks = 400;
constexpr std::uint8_t kAttempts = 3;
constexpr std::uint8_t kFailureCode = 3;

// Refusals of a send request.
constexpr std::uint8_t kTooLong = 1, kNoHandle = 5, kNoCentre = 6, kNoDestination = 7;

// A queued datagram with everything its transfer needs.
struct Datagram {
    Datagram* next;
    void* client;  // held
    std::uint16_t id;
    std::uint8_t handle;
    std::uint8_t tid;
    std::uint16_t destinationPort;
    std::uint16_t sourcePort;
    std::uint8_t destination[12];
    SmsAddress centre;  // as the SMS server takes it
    std::uint8_t coding;
    std::uint8_t options;
    std::uint8_t* data;
    std::uint16_t length;
};

enum class State { Idle, Sending, Waiting };

struct Transfer {
    Datagram* datagram;
    WdpShortMessage message;  // the short message in flight
    std::uint8_t segments;
    std::uint8_t segment;  // from 1
    std::uint8_t retries;
    std::uint8_t cause;
    std::uint8_t reference;  // of the last short message sent
    std::uint8_t validity;
};

Datagram* g_head = nullptr;
Datagram* g_tail = nullptr;
Transfer g_transfer{};
State g_state = State::Idle;
std::uint32_t g_timer = 0;
std::uint16_t g_nextId = 1;
std::uint8_t g_smsTid = 0;

std::uint16_t NextId() {
    const std::uint16_t id = g_nextId;
    do {
        g_nextId = g_nextId == 0xFFFF ? 1 : g_nextId + 1;
    } while ((g_nextId & 0xFF) == 0);
    return id;
}

void Release(void* client) {
    if (client) ooc_send0(client, CL_RELEASE);
}

void FreeDatagram(Datagram* d) {
    Release(d->client);
    if (d->data) os_block_dealloc(d->data);
    os_block_dealloc(d);
}

std::uint8_t DataCoding(std::uint8_t coding) {
    switch (coding) {
        case WDP_CODING_7BIT: return 0x00;
        case WDP_CODING_UCS2: return 0x08;
        default: return 0xF5;
    }
}

// An address {digit count, type, semi-octets} as the SMS server takes it:
// the destination as it is, the service centre with its octet count.
SmsAddress Destination(const std::uint8_t* a) {
    SmsAddress out{};
    const std::uint8_t digits = std::min<std::uint8_t>(a[0], 20);
    out.length = static_cast<std::uint8_t>(2 + (digits + 1) / 2);
    std::memcpy(out.bytes, a, out.length);
    out.bytes[0] = digits;
    return out;
}

SmsAddress Centre(const std::uint8_t* a, std::uint8_t length) {
    SmsAddress out{};
    if (length < 2) return out;
    const std::uint8_t digits = std::min<std::uint8_t>(a[0], 20);
    out.length = static_cast<std::uint8_t>(std::min<unsigned>(2 + (digits + 1) / 2, length));
    std::memcpy(out.bytes, a, out.length);
    out.bytes[0] = static_cast<std::uint8_t>(out.length - 1);
    return out;
}

// The service centre of a request's own address part, already in the SMS
// server's form {octet count, type, semi-octets}; a count that passes the
// 12-byte field is cut to it.
SmsAddress OwnCentre(const std::uint8_t* field) {
    SmsAddress out{};
    if (field[0] == 0) return out;
    out.length = static_cast<std::uint8_t>(std::min<unsigned>(field[0] + 1u, sizeof out.bytes));
    std::memcpy(out.bytes, field, out.length);
    out.bytes[0] = static_cast<std::uint8_t>(out.length - 1);
    return out;
}

// The short message of segment `k` (from 1) of the transfer.
void BuildSegment(Transfer& t, unsigned k) {
    const Datagram& d = *t.datagram;
    const bool septets = d.coding == WDP_CODING_7BIT;
    WdpShortMessage& m = t.message;
    m = WdpShortMessage{};
    m.firstOctet = kSubmitFirstOctet;
    m.dcs = DataCoding(d.coding);
    m.party = Destination(d.destination);
    m.centre = d.centre;
    std::uint8_t header[12] = {6, 0x05, 4, static_cast<std::uint8_t>(d.destinationPort >> 8),
                               static_cast<std::uint8_t>(d.destinationPort), static_cast<std::uint8_t>(d.sourcePort >> 8),
                               static_cast<std::uint8_t>(d.sourcePort)};
    std::uint32_t headerBytes = 7;
    std::uint32_t from = 0, count = d.length;
    if (t.segments > 1) {
        const std::uint32_t size = septets ? kSegment7Bit : kSegment8Bit;
        header[0] = 11;
        const std::uint8_t concat[5] = {0x00, 3, static_cast<std::uint8_t>(d.id), t.segments, static_cast<std::uint8_t>(k)};
        std::memcpy(header + 7, concat, sizeof concat);
        headerBytes = 12;
        from = (k - 1) * size;
        count = std::min(size, d.length - from);
    }
    if (!septets) {
        std::memcpy(m.userData, header, headerBytes);
        std::memcpy(m.userData + headerBytes, d.data + from, count);
        m.octets = m.characters = static_cast<std::uint8_t>(headerBytes + count);
        return;
    }
    // 7-bit text: the header, fill bits to a septet boundary, the text.
    const std::uint32_t headerSeptets = (headerBytes * 8 + 6) / 7;
    std::uint8_t septetsBuffer[SMS_CHARACTERS_MAX] = {};
    std::memcpy(septetsBuffer + headerSeptets, d.data + from, count);
    const int octets = code_gsm7_pack(m.userData, septetsBuffer, static_cast<int>(headerSeptets + count));
    std::memcpy(m.userData, header, headerBytes);
    m.octets = static_cast<std::uint8_t>(octets);
    m.characters = static_cast<std::uint8_t>(headerSeptets + count);
}

void SendCurrent(bool repeated);

void Fail(std::uint8_t cause);

// The head of the queue becomes the transfer, or the state goes idle.
void StartNext() {
    Datagram* d = g_head;
    if (!d) {
        g_state = State::Idle;
        g_transfer = Transfer{};
        return;
    }
    g_head = d->next;
    if (!g_head) g_tail = nullptr;
    const bool septets = d->coding == WDP_CODING_7BIT;
    const std::uint32_t single = septets ? kSingle7Bit : kSingle8Bit;
    const std::uint32_t size = septets ? kSegment7Bit : kSegment8Bit;
    g_transfer = Transfer{};
    g_transfer.datagram = d;
    g_transfer.segments = d->length <= single ? 1 : static_cast<std::uint8_t>((d->length + size - 1) / size);
    g_transfer.segment = 1;
    g_transfer.validity = d->options & WDP_OPT_NO_VALIDITY ? 0 : kValidity;
    BuildSegment(g_transfer, 1);
    SendCurrent(false);
}

void SendCurrent(bool repeated) {
    g_state = State::Sending;
    const bool more = !repeated && (g_transfer.segment < g_transfer.segments || g_head != nullptr);
    std::uint8_t* m = sms_send_req_pack(g_smsTid++, g_transfer.message, g_transfer.validity, more, repeated);
    if (!wdp_to_sms_server(m)) Fail(0);
}

// The transfer is over: the client is told, the next datagram starts.
void Finish(std::uint8_t* indication) {
    Datagram* d = g_transfer.datagram;
    g_transfer.datagram = nullptr;
    void* client = d->client;
    d->client = nullptr;
    FreeDatagram(d);
    wdp_to_client(client, indication);
    Release(client);
    StartNext();
}

void Sent(std::uint8_t reference) {
    g_transfer.retries = 0;
    g_transfer.reference = reference;
    if (g_transfer.segment < g_transfer.segments) {
        BuildSegment(g_transfer, ++g_transfer.segment);
        SendCurrent(false);
        return;
    }
    const Datagram& d = *g_transfer.datagram;
    WDP_SentIndRecord ind{d.tid, d.handle, d.id, reference};
    Finish(wdp_unitdata_sent_ind_pack(WDP_UNITDATA_SENT_IND, &ind));
}

void Fail(std::uint8_t cause) {
    g_transfer.cause = cause;
    if (++g_transfer.retries < kAttempts) {
        g_state = State::Waiting;
        CM_Timer_Start(g_timer, kRetryTicks);
        return;
    }
    const Datagram& d = *g_transfer.datagram;
    WDP_ErrorIndRecord ind{d.tid, d.handle, 2, d.id, kFailureCode, 1, {cause}};
    Finish(wdp_unitdata_error_ind_pack(WDP_UNITDATA_ERROR_IND, &ind));
}

// The failure code of an SMS server's cause.
std::uint8_t FailureCode(std::uint8_t cls, std::uint8_t value) {
    if (cls == 0) return value == 4 || value == 7 ? 160 : 0;
    if (cls != 1) return 0;
    switch (value) {
        case 1: case 28: case 30: return 165;
        case 8: case 10: return 161;
        case 21: case 27: case 38: case 41: case 42: return 163;
        case 29: case 47: case 50: case 69: return 162;
        default: return 0;
    }
}

void Queue(void* client, WDP_SendRecord* r) {
    std::uint8_t refusal = 0;
    const WdpHandle* h = r->form ? wdp_handle_find(r->form) : nullptr;
    if (r->form && !h) refusal = kNoHandle;
    else if (!h && r->field12[0] == 0) refusal = kNoCentre;
    else if (!h && (r->addressLen == 0 || r->address[0] == 0)) refusal = kNoDestination;
    else if (r->dataLength > WDP_DATA_MAX) refusal = kTooLong;
    auto* d = refusal ? nullptr : static_cast<Datagram*>(os_block_alloc(sizeof(Datagram)));
    if (!d) {
        WDP_UnitdataRespRecord fail{r->tid, r->form, refusal ? refusal : kTooLong, 0, 0};
        if (r->data) os_block_dealloc(r->data);
        wdp_to_client(client, wdp_unitdata_fail_resp_pack(WDP_UNITDATA_FAIL_RESP, &fail));
        Release(client);
        return;
    }
    std::memset(static_cast<void*>(d), 0, sizeof *d);
    d->client = client;
    d->id = NextId();
    d->handle = r->form;
    d->tid = r->tid;
    d->coding = r->byte3 <= WDP_CODING_UCS2 ? r->byte3 : WDP_CODING_8BIT;
    d->data = r->data;
    d->length = r->dataLength;
    if (h) {
        d->destinationPort = h->remotePort;
        d->sourcePort = h->localPort;
        std::memcpy(d->destination, h->remote, 12);
        d->centre = Centre(h->centre, h->centreLength);
        d->options = h->options;
    } else {
        // The request's own address part, laid out as the address part of
        // the server's data indications: the six bytes {1, source port,
        // destination port, option byte}, the service centre in the 12-byte
        // field, the destination as the address.
        d->sourcePort = static_cast<std::uint16_t>(r->six[1] << 8 | r->six[2]);
        d->destinationPort = static_cast<std::uint16_t>(r->six[3] << 8 | r->six[4]);
        d->options = r->six[5];
        std::memcpy(d->destination, r->address, r->addressLen);
        d->centre = OwnCentre(r->field12);
    }
    if (d->coding == WDP_CODING_7BIT) {
        for (std::uint16_t i = 0; i < d->length; ++i) d->data[i] &= 0x7F;
    }
    if (g_tail) g_tail->next = d;
    else g_head = d;
    g_tail = d;
    WDP_UnitdataRespRecord ok{r->tid, r->form, 0, 0, d->id};
    wdp_to_client(client, wdp_unitdata_ok_resp_pack(WDP_UNITDATA_OK_RESP, &ok));
    if (g_state == State::Idle) StartNext();
}

}  // namespace

void wdp_send_init(std::uint32_t timer) {
    g_timer = timer;
    g_head = g_tail = nullptr;
    g_transfer = Transfer{};
    g_state = State::Idle;
}

void wdp_send_done() {
    if (g_transfer.datagram) FreeDatagram(g_transfer.datagram);
    while (Datagram* d = g_head) {
        g_head = d->next;
        FreeDatagram(d);
    }
    g_tail = nullptr;
    g_transfer = Transfer{};
    g_state = State::Idle;
}

void wdp_send_event(WDP_CoreEvent* e) {
    switch (e->kind) {
        case WDP_EVENT_SEND: {
            auto* r = static_cast<WDP_SendRecord*>(e->record);
            Queue(e->client, r);
            os_block_dealloc(r);
            return;
        }
        case WDP_EVENT_RETRY:
            if (e->record) os_block_dealloc(e->record);
            if (g_state == State::Waiting) SendCurrent(true);
            return;
        default: return;
    }
}

void wdp_sms_send_result(const std::uint8_t* p, std::uint32_t length) {
    if (length <= SMS_RESULT_REFERENCE || p[SMS_RESULT_FLAG] == 0 || g_state != State::Sending) return;
    const std::uint8_t cls = p[SMS_RESULT_CLASS], value = p[SMS_RESULT_VALUE];
    if (cls == 0 && value == 0) {
        Sent(p[SMS_RESULT_REFERENCE]);
    } else {
        Fail(FailureCode(cls, value));
    }
}
