// The vCard store's transfers of single business cards: a card handed over
// by an application (0x01) goes out by infrared as an OBEX client PUT of
// "Velto.vcf" or by short message as a WDP datagram to port 9204; cards
// come in by object push, by short message on the vCard ports or from the
// viewer (0x06) and are handed to the receiving applications with 0x04.
//
// Every handler runs one step on one message the store's message handler
// forwards; the messages come from applications and peers and are read
// only within kmf_payload_available.
#include <cstring>

#include "SimTrace.h"
#include "cm_commgr.h"
#include "coding.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "srvvcf.h"
#include "srvvxx.h"
#include "srvvxx_help.h"
#include "vcard_pb.h"
#include "versit_store_common.h"
#include "versit_template.h"

namespace {

SrvvcfState& S = srvvcf_state;

// ---- Message keys the transfers react to ----
constexpr std::uint16_t kPush = 0x3616;
constexpr std::uint16_t kAborted = 0x3623;
constexpr std::uint16_t kSessionClosed = 0x3627;
constexpr std::uint16_t kWdpFailed = 0x2609;
constexpr std::uint16_t kWdpSent = 0x260A;
constexpr std::uint16_t kWdpFailedOther = 0x260B;
constexpr std::uint16_t kUnitdata = 0x260E;
constexpr std::uint16_t kSend = 0x5D01;
constexpr std::uint16_t kTaken = 0x5D05;
constexpr std::uint16_t kViewerData = 0x5D06;
constexpr std::uint16_t kCancel = 0x5D08;

// ---- Steps ----
constexpr std::uint8_t kStepDisconnect = 3;
constexpr std::uint8_t kStepDisconnectSent = 4;
constexpr std::uint8_t kStepDisconnectDone = 5;
constexpr std::uint8_t kStepConnectResult = 8;
constexpr std::uint8_t kStepConnect = 9;
constexpr std::uint8_t kStepPutHeaders = 11;
constexpr std::uint8_t kStepSendStart = 12;
constexpr std::uint8_t kStepPutData = 15;
constexpr std::uint8_t kStepCancel = 35;
constexpr std::uint8_t kStepAbortAccepted = 36;
constexpr std::uint8_t kStepAbortDone = 37;
constexpr std::uint8_t kStepViewer = 39;
constexpr std::uint8_t kStepViewerAnswer = 40;
constexpr std::uint8_t kStepSmsIn = 41;
constexpr std::uint8_t kStepTakenAnswer = 42;
constexpr std::uint8_t kStepSmsSend = 43;
constexpr std::uint8_t kStepWdpAnswer = 44;
constexpr std::uint8_t kStepPush = 45;

constexpr std::uint32_t kPutLength = 220;    // the Length of the put request
constexpr std::uint8_t kSmsPortHigh = 0x23;  // 9204
constexpr std::uint8_t kSmsPortLow = 0xF4;
constexpr std::uint8_t kStatusOk = 0;
constexpr std::uint8_t kStatusFailed = 1;
constexpr std::uint8_t kTransportLink = 2;
// The entry data of the received cards: memory, list and location.
constexpr std::uint8_t kPushMemory = 2;
constexpr std::uint8_t kListEntries = 5;
constexpr std::uint16_t kNoLocation = 0xFFFF;
// The viewer's reply record {11, 0x07, 1, 0}.
constexpr std::uint8_t kViewerReplyTid = 11;

const std::uint8_t* Bytes(OocWord payload) { return ooc_as<const std::uint8_t>(payload); }
std::uint16_t Key(OocWord key) { return static_cast<std::uint16_t>(key); }

constexpr auto ByteAt = versit_store_byte_at;

void Dropped(const char* what, std::uint16_t key) {
    SimTraceWritef("srvvcf: %s (0x%04X): dropped\n", what, key);
}

// The server object: the sender of the store's requests and answers, so
// that the answers come back through the server's router.
void* Me() { return srvvxx_self ? srvvxx_self : srvvcf_self; }

// ---- The requester ----
void RequesterTake(OocWord sender) { versit_store_requester_take(&S.requester, sender); }
void RequesterRelease() { versit_store_requester_release(&S.requester); }
void Answer02(std::uint8_t status) { srvvcf_msg02_reply(Me(), S.requester, S.requester_tid, status); }
void Answer03(std::uint8_t status) { srvvcf_msg03_reply(Me(), S.requester, status); }
void Answer09(OocWord cancel) {
    std::uint8_t tid = 0;
    ByteAt(cancel, 0, &tid);
    srvvcf_msg09_reply(Me(), S.requester, tid);
}

// A send request that arrives while a received card is being handed over
// ends that operation; it is refused as busy rather than left unanswered.
void RefuseSend(OocWord sender, OocWord payload, std::uint16_t key) {
    if (key != kSend) return;
    std::uint8_t tid = 0;
    ByteAt(payload, 0, &tid);
    srvvcf_msg02_reply(Me(), ooc_as<void>(sender), tid, kStatusFailed);
}

// ---- Endings ----
void EntryDrop() { pb_entry_clear(&S.entry); }
void ReplyDrop() {
    if (S.reply) pb_entry_data_free(&S.reply);
}
// Ports released, session 0, idle; the card, the buffer and the viewer's
// reply dropped.
void Finish() {
    EntryDrop();
    versit_buf_free(&S.buffer);
    ReplyDrop();
    srvvxx_wdp_ports_release(SRVVXX_TYPE_VCARD);
    S.session = 0;
    S.state = SRVVCF_IDLE;
    S.step = 0;
}
// A send that failed: 0x03 status 1, the requester released, idle.
void SendFailed() {
    Answer03(kStatusFailed);
    RequesterRelease();
    Finish();
}
void ClientEnd(void* self) {
    EntryDrop();
    versit_buf_free(&S.buffer);
    S.state = SRVVCF_CLIENT_END;
    S.step = kStepDisconnect;
    srvvcf_on_client_end(self, SRVVCF_EV_CLIENT_END, 0, 0, 0);
}

void TemplateEnsure() {
    if (S.slot > 0 && versit_template_get(S.slot)) return;
    S.slot = versit_template_new("VCARD", 0, 1);
    if (S.slot > 0) vcard_template_build(S.slot);
}
// A new parse run: the slots emptied and the object's nesting forgotten.
void TemplateReset() {
    if (S.slot > 0 && versit_template_get(S.slot)) versit_template_release(S.slot);
}

// A parse of the buffer from its read position; VERSIT_PARSE_NO_DATA
// without template.
int Parse() {
    if (S.slot <= 0 || !versit_template_get(S.slot)) return VERSIT_PARSE_NO_DATA;
    return versit_parse(S.slot, &S.buffer, 0);
}

// After a complete card: the card in the entry record; the slots emptied
// for the next card of the same buffer. False when it does not convert.
bool Convert() {
    EntryDrop();
    const bool ok = vcard_template_to_entry(S.slot, &S.entry) == 0;
    versit_template_reset(S.slot);
    if (!ok) EntryDrop();
    return ok;
}

// Whether the entry carries anything to send.
bool EntryEmpty(const PbEntry& e) { return e.name[0] == 0 && !e.numbers && !e.texts; }

// The low bytes of `units` UCS-2 characters up to the first zero, as a
// terminated text of at most `room` - 1 characters.
void LowBytes(char* out, std::size_t room, const ucs2_char* units, std::size_t count) {
    std::size_t n = 0;
    for (; units && n < count && n + 1 < room && units[n] != 0; ++n) out[n] = static_cast<char>(units[n] & 0xFF);
    out[n] = 0;
}

// The send request 0x01 unpacked: the card into the entry record; the
// transport, and for an infrared send over a link its device and object,
// or for a short message the numbers into `record`. False for a malformed
// request or one without a card.
struct SendRequest {
    std::uint8_t transport = 0;
    std::uint8_t device = 0;
    std::uint8_t object = 0;
    bool recipient = false;
};
bool RequestTake(OocWord payload, SendRequest* out, WDP_SendRecord* record) {
    EntryDrop();
    const std::uint8_t* p = Bytes(payload);
    if (!p) return false;
    PbEntryData* data = pb_entry_data_new();
    if (!data) return false;
    const bool unpacked = pb_entry_data_unpack(p, data) == 1 && data->id == PB_ENTRY_DATA_SEND;
    if (unpacked) {
        out->transport = data->byte2;
        if (data->sequence) vcard_to_pb_entry(&S.entry, data->sequence);
        if (data->byte2 == PB_ENTRY_DATA_ADDRESS_VALUE && data->value) {
            out->device = data->value[0];
            out->object = data->value[1];
        }
        if (record && data->byte2 == PB_ENTRY_DATA_ADDRESS_SMS && data->address) {
            const PbEntryAddress& a = *data->address;
            char centre[PB_ENTRY_DATA_CENTRE_UNITS + 1];
            LowBytes(centre, sizeof centre, a.centre, PB_ENTRY_DATA_CENTRE_UNITS);
            // The recipient: its size in bytes, two per character. One longer
            // than an address holds is not cut to another number: no
            // recipient.
            const std::size_t units = a.recipient ? a.recipientSize / 2u : 0u;
            std::size_t length = 0;
            while (length < units && a.recipient[length] != 0) ++length;
            char recipient[CODE_NUMBER_MAX_DIGITS + 1];
            LowBytes(recipient, sizeof recipient, a.recipient, units);
            if (length > static_cast<std::size_t>(CODE_NUMBER_MAX_DIGITS)) recipient[0] = 0;
            if (recipient[0] != 0) {
                if (centre[0] != 0) code_number_to_bcd(record->field12, centre);
                std::uint8_t address[2 + CODE_NUMBER_MAX_DIGITS / 2 + 1] = {};
                const int n = code_number_to_address(address, recipient);
                if (n > 0 && n <= WDP_ADDRESS_MAX) {
                    std::memcpy(record->address, address, static_cast<std::size_t>(n));
                    record->addressLen = static_cast<std::uint8_t>(n);
                    out->recipient = true;
                }
            }
        }
    }
    pb_entry_data_free(&data);
    if (!unpacked) return false;
    if (EntryEmpty(S.entry)) {
        EntryDrop();
        return false;
    }
    return true;
}

// The entry as a vCard 2.1 into a new 2560-byte buffer; the entry's lists
// are gone afterwards. False (no buffer) when it does not fit.
bool Generate() {
    versit_buf_free(&S.buffer);
    if (versit_buf_init(&S.buffer, SRVVCF_BUFFER_GENERATED) != 0) {
        EntryDrop();
        return false;
    }
    const int r = vcard_write(&S.buffer, 0, &S.entry, 1);
    EntryDrop();
    if (r != 0 || S.buffer.length == 0) {
        versit_buf_free(&S.buffer);
        return false;
    }
    return true;
}

// The cancel of an infrared send (0x5D08): 0x09, the requester released;
// on to the abort of the session (or of its connect, once accepted).
void IrCancel(void* self, OocWord sender, OocWord payload, OocWord key, std::uint8_t step) {
    Answer09(payload);
    RequesterRelease();
    S.state = SRVVCF_CANCEL;
    S.step = step;
    if (step == kStepCancel) srvvcf_on_cancel(self, SRVVCF_EV_CANCEL, sender, payload, key);
}

// The infrared client PUT of "Velto.vcf".
const VersitIrClient kIr = {
    .type = SRVVXX_TYPE_VCARD,
    .put_length = kPutLength,
    .cancel_key = kCancel,
    .step_connect = kStepConnect,
    .step_connect_result = kStepConnectResult,
    .step_put_headers = kStepPutHeaders,
    .step_put_data = kStepPutData,
    .step_cancel = kStepCancel,
    .step_abort_accepted = kStepAbortAccepted,
    .step_abort_done = kStepAbortDone,
    .step_disconnect = kStepDisconnect,
    .step_disconnect_sent = kStepDisconnectSent,
    .step_disconnect_done = kStepDisconnectDone,
    .session = &S.session,
    .step = &S.step,
    .buffer = &S.buffer,
    .generate = Generate,
    .send_failed = SendFailed,
    .put_answered =
        [](bool sent) {
            Answer03(sent ? kStatusOk : kStatusFailed);
            RequesterRelease();
        },
    .cancel_answered =
        [](OocWord cancel) {
            Answer09(cancel);
            RequesterRelease();
        },
    .client_end = ClientEnd,
    .ir_cancel = IrCancel,
    .drop_for_abort =
        [] {
            TemplateReset();
            versit_buf_free(&S.buffer);
        },
    .abort_accepted = EntryDrop,
    .finish = Finish,
};

// The received card in the entry record as entry data, handed to the
// receiving applications as indication 0x04.
void HandOver(std::uint8_t memory, std::uint8_t list) {
    kmf_sb_node* container = vcard_from_pb_entry(&S.entry, memory, list, kNoLocation, 0);
    EntryDrop();
    if (!container) {
        SimTraceWrite("srvvcf: received card not handed over: no memory\n");
        return;
    }
    srvvcf_msg04_ind(Me(), container, 0);
}

// ---- Viewer data ----
bool ViewerReplyNew() {
    ReplyDrop();
    S.reply = pb_entry_data_new();
    if (!S.reply) return false;
    S.reply->tid = kViewerReplyTid;
    S.reply->id = PB_ENTRY_DATA_PARSED;
    S.reply->byte2 = kStatusFailed;
    S.reply->byte3 = 0;
    return true;
}
// The reply 0x07 to `to`, the reply and the buffer dropped, idle.
void ViewerEnd(void* to) {
    if (S.reply) srvvcf_msg07_reply(Me(), to, S.reply);
    TemplateReset();
    Finish();
}
void ViewerEndRequester() {
    ViewerEnd(S.requester);
    RequesterRelease();
}

// The viewer's data (message 0x06) into a new 2560-byte buffer; the mode to
// *mode. False for a malformed message or data that does not fit.
bool ViewerTake(OocWord payload, std::uint8_t* mode) {
    versit_buf_free(&S.buffer);
    const std::uint8_t* p = Bytes(payload);
    if (!p) return false;
    PbEntryData* data = pb_entry_data_new();
    if (!data) return false;
    bool ok = pb_entry_data_unpack(p, data) == 1 && data->id == PB_ENTRY_DATA_VCARD;
    if (ok) {
        *mode = data->extra[0];
        const std::uint16_t length = pb_entry_data_length(data);
        ok = length < SRVVCF_BUFFER_GENERATED && (length == 0 || data->data) &&
             versit_buf_init(&S.buffer, SRVVCF_BUFFER_GENERATED) == 0 &&
             versit_buf_append(&S.buffer, data->data, length) == 0;
    }
    pb_entry_data_free(&data);
    if (!ok) versit_buf_free(&S.buffer);
    return ok;
}

// Other modes: the next complete card handed over as entry data message 4
// {byte 2 the mode, byte 3 the parse result}; false when the object holds
// no further card.
bool ViewerNext() {
    for (;;) {
        const std::uint16_t before = S.buffer.read;
        const int r = Parse();
        if (r != VERSIT_PARSE_DONE && r != VERSIT_PARSE_NESTED_DONE) return false;
        if (Convert()) {
            kmf_sb_node* container = vcard_from_pb_entry(&S.entry, S.memory, S.list, kNoLocation, 0);
            EntryDrop();
            if (!container) return false;
            PbEntryData record{};
            record.tid = VCARD_IND_TID;
            record.byte2 = S.viewer_mode;
            record.byte3 = static_cast<std::uint8_t>(r);
            record.extra[0] = 1;
            record.sequence = container;
            std::uint8_t* msg = pb_entry_data_pack(PB_ENTRY_DATA_RECEIVED, &record);
            kmf_sb_free(container);
            if (!msg) return false;
            CM_ComMgr_SendIndWithResource(Me(), VCARD_VERSIT_RESOURCE, msg);
            return true;
        }
        if (S.buffer.read == before) return false;
    }
}

}  // namespace

// ---- Sending by infrared ----
OocWord srvvcf_on_send_ir(void* self, std::uint16_t, OocWord sender, OocWord payload, OocWord key_word) {
    if (S.state != SRVVCF_SEND_IR) return 0;  // e.g. a late connect answer while idle
    const std::uint16_t key = Key(key_word);
    switch (S.step) {
    case kStepSendStart: {
        if (key != kSend) return 0;
        RequesterTake(sender);
        S.requester_tid = 0;
        ByteAt(payload, 0, &S.requester_tid);
        SendRequest req;
        if (!RequestTake(payload, &req, nullptr)) {
            Dropped("send request without a card", key);
            Answer02(kStatusFailed);
            SendFailed();
            return 0;
        }
        TemplateReset();
        Answer02(kStatusOk);
        srvvxx_obex_connect_req(SRVVXX_TYPE_VCARD, req.transport == kTransportLink, req.device, req.object);
        S.session = 0xFF;
        S.step = kStepConnect;
        return 0;
    }
    default:
        versit_ir_put_step(kIr, self, sender, payload, key_word);
        return 0;
    }
}

// ---- Ending the store's client session ----
OocWord srvvcf_on_client_end(void*, std::uint16_t, OocWord sender, OocWord payload, OocWord key_word) {
    if (S.state != SRVVCF_CLIENT_END) return 0;
    const std::uint16_t key = Key(key_word);
    if ((S.step == kStepDisconnectSent || S.step == kStepDisconnectDone) && key == kSend) {
        RefuseSend(sender, payload, key);
        return 0;
    }
    versit_ir_disconnect_step(kIr, key_word);
    return 0;
}

// ---- Cancelling an infrared send ----
OocWord srvvcf_on_cancel(void*, std::uint16_t, OocWord sender, OocWord payload, OocWord key_word) {
    if (S.state != SRVVCF_CANCEL) return 0;
    const std::uint16_t key = Key(key_word);
    if ((S.step == kStepAbortAccepted || S.step == kStepAbortDone) && key == kSend) {
        RefuseSend(sender, payload, key);
        return 0;
    }
    versit_ir_cancel_step(kIr, payload, key_word);
    return 0;
}

// ---- Sending by short message ----
OocWord srvvcf_on_send_sms(void*, std::uint16_t, OocWord sender, OocWord payload, OocWord key_word) {
    if (S.state != SRVVCF_SEND_SMS) return 0;
    const std::uint16_t key = Key(key_word);
    switch (S.step) {
    case kStepSmsSend: {
        if (key != kSend) return 0;
        TemplateReset();
        RequesterTake(sender);
        S.requester_tid = 0;
        ByteAt(payload, 0, &S.requester_tid);
        WDP_SendRecord record;
        srvvxx_wdp_record_init(&record);
        SendRequest req;
        if (!RequestTake(payload, &req, &record)) {
            Dropped("send request without a card", key);
            Answer02(kStatusFailed);
            SendFailed();
            return 0;
        }
        Answer02(kStatusOk);
        if (!Generate() || !req.recipient) {
            versit_buf_free(&S.buffer);
            SendFailed();
            return 0;
        }
        record.form = 0;
        record.six[3] = kSmsPortHigh;
        record.six[4] = kSmsPortLow;
        record.dataLength = S.buffer.length;
        record.data = static_cast<std::uint8_t*>(os_block_alloc(S.buffer.length));
        if (record.data) std::memcpy(record.data, S.buffer.data, S.buffer.length);
        versit_buf_free(&S.buffer);
        if (!record.data) {
            SendFailed();
            return 0;
        }
        srvvxx_wdp_data_send(&record);
        S.step = kStepWdpAnswer;
        return 0;
    }
    case kStepWdpAnswer:
        if (key == kWdpSent) {
            Answer03(kStatusOk);
            RequesterRelease();
            Finish();
        } else if (key == kWdpFailed || key == kWdpFailedOther) {
            SendFailed();
        } else if (key == kCancel) {
            // The datagram runs on; its answer finds the store idle.
            Answer09(payload);
            RequesterRelease();
            Finish();
        }
        return 0;
    default:
        return 0;
    }
}

// ---- Object push ----
OocWord srvvcf_on_push(void*, std::uint16_t, OocWord, OocWord payload, OocWord key_word) {
    if (S.state != SRVVCF_PUSH) return 0;
    const std::uint16_t key = Key(key_word);
    if (key == kAborted || key == kSessionClosed) {
        // Both end the push with the ports released: a hold kept here would
        // refuse every vCard short message until the next operation.
        TemplateReset();
        Finish();
        return 0;
    }
    if (S.step != kStepPush || key != kPush) return 0;
    EntryDrop();
    const VersitPushTake push =
        versit_store_push_take(payload, srvvcf_name_acceptable, &S.buffer, SRVVCF_BUFFER_RECEIVED);
    if (push == VersitPushTake::Malformed) Dropped("malformed object push", key);
    const bool taken = push == VersitPushTake::Taken;
    TemplateEnsure();
    TemplateReset();
    if (taken && Parse() == VERSIT_PARSE_DONE && Convert()) {
        S.object_taken = 1;
        HandOver(kPushMemory, kListEntries);
    }
    TemplateReset();
    Finish();
    return 0;
}

// ---- Card received by short message ----
OocWord srvvcf_on_sms_in(void*, std::uint16_t, OocWord sender, OocWord payload, OocWord key_word) {
    if (S.state != SRVVCF_SMS_IN) return 0;
    const std::uint16_t key = Key(key_word);
    switch (S.step) {
    case kStepSmsIn: {
        if (key != kUnitdata) return 0;
        versit_buf_free(&S.buffer);
        std::uint8_t handle = 0;
        // The indication's data block is freed by the reader in every case.
        const bool opened = versit_buf_init(&S.buffer, SRVVCF_BUFFER_GENERATED) == 0;
        const bool read = srvvxx_wdp_data_get(Bytes(payload), opened ? &S.buffer : nullptr, &handle) == 0;
        TemplateEnsure();
        TemplateReset();
        if (opened && read && Parse() == VERSIT_PARSE_DONE && Convert()) {
            HandOver(SRVVCF_MEM_PHONE, kListEntries);
            S.object_taken = 1;
            TemplateReset();
            versit_buf_free(&S.buffer);
            S.step = kStepTakenAnswer;
            return 0;
        }
        if (opened && !read) Dropped("short message card too long", key);
        TemplateReset();
        Finish();
        return 0;
    }
    case kStepTakenAnswer:
        RefuseSend(sender, payload, key);
        Finish();
        return 0;
    default:
        return 0;
    }
}

// ---- Viewer data ----
OocWord srvvcf_on_viewer(void*, std::uint16_t, OocWord sender, OocWord payload, OocWord key_word) {
    if (S.state != SRVVCF_VIEWER) return 0;
    const std::uint16_t key = Key(key_word);
    switch (S.step) {
    case kStepViewer: {
        if (key != kViewerData) return 0;
        std::uint8_t mode = 0;
        const bool ok = ViewerReplyNew() && ViewerTake(payload, &mode);
        S.viewer_mode = mode;
        TemplateEnsure();
        TemplateReset();
        if (!ok) {
            Dropped("malformed viewer data", key);
            ViewerEnd(ooc_as<void>(sender));
            return 0;
        }
        if (mode == 0) {
            // Every complete card of the object into the one reply.
            kmf_sb_node** tail = &S.reply->sequence;
            for (;;) {
                const std::uint16_t before = S.buffer.read;
                const int r = Parse();
                if (r != VERSIT_PARSE_DONE && r != VERSIT_PARSE_NESTED_DONE) break;
                if (Convert()) {
                    kmf_sb_node* container = vcard_from_pb_entry(&S.entry, 0, 0, kNoLocation, 0);
                    EntryDrop();
                    if (container && S.reply->byte3 < 0xFF) {
                        container->next = nullptr;
                        *tail = container;
                        tail = &container->next;
                        S.reply->byte2 = kStatusOk;
                        ++S.reply->byte3;
                    } else if (container) {
                        kmf_sb_free(container);
                    }
                } else if (S.buffer.read == before) {
                    break;
                }
            }
            ViewerEnd(ooc_as<void>(sender));
            return 0;
        }
        RequesterTake(sender);
        if (ViewerNext()) {
            S.step = kStepViewerAnswer;
            return 0;
        }
        ViewerEndRequester();
        return 0;
    }
    case kStepViewerAnswer: {
        std::uint8_t status = 0;
        if (key == kTaken && ByteAt(payload, 2, &status) && status == PB_ENTRY_DATA_TAKEN) {
            if (ViewerNext()) return 0;
            S.reply->byte2 = kStatusOk;
        }
        RefuseSend(sender, payload, key);
        ViewerEndRequester();
        return 0;
    }
    default:
        RefuseSend(sender, payload, key);
        ViewerEndRequester();
        return 0;
    }
}
