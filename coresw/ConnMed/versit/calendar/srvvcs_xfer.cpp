// The vCalendar store's transfers of single notes: a note handed over by a
// calendar application (0x20) goes out by infrared as an OBEX client PUT of
// "Velto.vcs" or by short message as a WDP datagram to port 9205; notes come
// in by object push, by short message on the vCalendar ports or from the
// viewer (0x2D) and are handed to the receiving applications with 0x2C.
//
// Every handler runs one step on one message the store's message handler
// forwards; the messages come from applications and peers and are read
// only within kmf_payload_available.
#include <cstring>

#include "SimTrace.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "srvvcs.h"
#include "srvvxx.h"
#include "srvvxx_help.h"
#include "vcs_cal_msg.h"
#include "versit_store_common.h"
#include "versit_template.h"

namespace {

SrvvcsState& S = srvvcs_state;

// ---- Message keys the transfers react to ----
constexpr std::uint16_t kPush = 0x3616;
constexpr std::uint16_t kAborted = 0x3623;
constexpr std::uint16_t kSessionClosed = 0x3627;
constexpr std::uint16_t kTimeAnswer = 0x190B;
constexpr std::uint16_t kZoneAnswer = 0x1920;
constexpr std::uint16_t kWdpFailed = 0x2609;
constexpr std::uint16_t kWdpSent = 0x260A;
constexpr std::uint16_t kWdpFailedOther = 0x260B;
constexpr std::uint16_t kUnitdata = 0x260E;
constexpr std::uint16_t kSend = 0x5D20;
constexpr std::uint16_t kSendAgain = 0x5D21;
constexpr std::uint16_t kTaken = 0x5D2B;
constexpr std::uint16_t kViewerData = 0x5D2D;
constexpr std::uint16_t kCancel = 0x5D2F;

// ---- Steps ----
constexpr std::uint8_t kStepSendStart = 1;
constexpr std::uint8_t kStepTime = 3;
constexpr std::uint8_t kStepConnectResult = 4;
constexpr std::uint8_t kStepPutHeaders = 5;
constexpr std::uint8_t kStepConnect = 6;
constexpr std::uint8_t kStepPutData = 8;
constexpr std::uint8_t kStepPush = 2;
constexpr std::uint8_t kStepDisconnectSent = 26;
constexpr std::uint8_t kStepDisconnectDone = 27;
constexpr std::uint8_t kStepDisconnect = 28;
constexpr std::uint8_t kStepCancel = 32;
constexpr std::uint8_t kStepAbortAccepted = 33;
constexpr std::uint8_t kStepAbortDone = 34;
constexpr std::uint8_t kStepZone = 36;
constexpr std::uint8_t kStepSmsIn = 37;
constexpr std::uint8_t kStepTakenAnswer = 38;
constexpr std::uint8_t kStepWdpAnswer = 39;
constexpr std::uint8_t kStepSmsSend = 40;
constexpr std::uint8_t kStepViewer = 41;
constexpr std::uint8_t kStepViewerAnswer = 42;

constexpr std::uint32_t kPutLength = 60;    // the Length of the put request
constexpr std::uint8_t kSmsPortHigh = 0x23;  // 9205
constexpr std::uint8_t kSmsPortLow = 0xF5;
constexpr std::uint8_t kPushKind = 4;

const std::uint8_t* Bytes(OocWord payload) { return ooc_as<const std::uint8_t>(payload); }
std::uint16_t Key(OocWord key) { return static_cast<std::uint16_t>(key); }

constexpr auto ByteAt = versit_store_byte_at;

void Dropped(const char* what, std::uint16_t key) {
    SimTraceWritef("srvvcs: %s (0x%04X): dropped\n", what, key);
}

// The server object: the sender of the store's requests and answers, so
// that the answers come back through the server's router.
void* Me() { return srvvxx_self ? srvvxx_self : srvvcs_self; }

// ---- The requester ----
void RequesterTake(OocWord sender) { versit_store_requester_take(&S.requester, sender); }
void RequesterRelease() { versit_store_requester_release(&S.requester); }
void Answer29(std::uint8_t status) { srvvcs_msg29_reply(Me(), S.requester, status, S.requester_tid); }
void Answer2a(std::uint8_t status) { srvvcs_msg2a_reply(Me(), S.requester, status, S.requester_tid); }
void Answer30(OocWord cancel) {
    std::uint8_t tid = 0;
    ByteAt(cancel, 0, &tid);
    srvvcs_msg30_reply(Me(), S.requester, tid);
}

// ---- Endings ----
void EntryDrop() {
    vcal_entry_texts_free(&S.entry);
    S.entry = VcalEntry{};
}
// Ports released, session 0, idle; the note and the buffer dropped.
void Finish() {
    EntryDrop();
    versit_buf_free(&S.buffer);
    srvvcs_release_idle();
}
// A send that failed: 0x2A status 1, the requester released, idle.
void SendFailed() {
    Answer2a(SRVVCS_STATUS_FAILED);
    RequesterRelease();
    Finish();
}
void ClientEnd(void* self) {
    EntryDrop();
    versit_buf_free(&S.buffer);
    S.state = SRVVCS_CLIENT_END;
    S.step = kStepDisconnect;
    ooc_send(self, SRVVCS_EV_CLIENT_END, 0, 0, 0);
}

void TemplateEnsure() {
    if (S.slot > 0 && versit_template_get(S.slot)) return;
    S.slot = versit_template_new("VCALENDAR", 1, 0);
    if (S.slot > 0) vcal_template_build(S.slot);
}
// A new parse run: the slots emptied and the object's nesting forgotten.
void TemplateReset() {
    if (S.slot > 0) versit_template_release(S.slot);
}
// The slots emptied for the next entry of the same object.
void TemplateNextEntry() {
    if (S.slot > 0) versit_template_reset(S.slot);
}

// The request's note into the entry record (and the short-message numbers
// into the store's record); false for a malformed request.
bool NoteTake(OocWord payload, bool sms) {
    EntryDrop();
    S.sms = VcalSmsRecord{};
    SrvvcsNote* note = srvvcs_note_msg_new();
    if (!note) return false;
    if (!srvvcs_note_msg_unpack(Bytes(payload), note)) {
        srvvcs_obj_msg_free(&note);
        return false;
    }
    std::uint8_t device = 0, object = 0;
    const int r = vcal_entry_from_note_msg(&note, &S.entry, sms ? &S.sms : nullptr, &device, &object);
    srvvcs_obj_msg_free(&note);
    S.link_device = device;
    S.link_object = object;
    return r == 0;
}

bool Birthday() { return S.entry.note_type == VCAL_TYPE_BIRTHDAY; }

// Header, the entry and footer into a new 2560-byte buffer; the entry's
// texts are gone afterwards. False (no buffer) when it does not fit.
bool Generate() {
    versit_buf_free(&S.buffer);
    if (versit_buf_init(&S.buffer, SRVVCS_BUFFER_GENERATED) != 0) {
        EntryDrop();
        return false;
    }
    vcal_write_header(&S.buffer);
    const int r = vcal_write_entry(&S.buffer, &S.entry, 1);
    S.entry = VcalEntry{};
    vcal_write_footer(&S.buffer);
    static constexpr char kTail[] = "END:VCALENDAR\r\n";
    constexpr std::uint16_t kTailLength = sizeof kTail - 1;
    const bool whole = S.buffer.length >= kTailLength &&
                       std::memcmp(S.buffer.data + S.buffer.length - kTailLength, kTail, kTailLength) == 0;
    if (r != 0 || !whole) {
        versit_buf_free(&S.buffer);
        return false;
    }
    return true;
}

void Connect() {
    srvvxx_obex_connect_req(SRVVXX_TYPE_VCAL, S.transport == SRVVCS_KIND_INFRARED_LINK, S.link_device,
                            S.link_object);
    S.session = 0xFF;
    S.step = kStepConnect;
}

// The cancel of an infrared send (0x5D2F): 0x30, the requester released;
// with a session (or its connect outstanding) on to the abort.
void IrCancel(void* self, OocWord sender, OocWord payload, OocWord key, std::uint8_t step) {
    Answer30(payload);
    RequesterRelease();
    S.state = SRVVCS_CANCEL;
    S.step = step;
    if (step == kStepCancel) ooc_send(self, SRVVCS_EV_CANCEL, sender, payload, key);
}

// The infrared client PUT of "Velto.vcs".
const VersitIrClient kIr = {
    .type = SRVVXX_TYPE_VCAL,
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
            Answer2a(sent ? SRVVCS_STATUS_OK : SRVVCS_STATUS_FAILED);
            RequesterRelease();
        },
    .cancel_answered =
        [](OocWord cancel) {
            Answer30(cancel);
            RequesterRelease();
        },
    .client_end = ClientEnd,
    .ir_cancel = IrCancel,
    .drop_for_abort =
        [] {
            EntryDrop();
            TemplateReset();
            versit_buf_free(&S.buffer);
        },
    .abort_accepted = nullptr,
    .finish = Finish,
};

// ---- Short message out ----
// The generated text into the send record as a new data block for the WDP
// server; the buffer freed. False without memory.
bool SmsSend() {
    WDP_SendRecord& r = S.send;
    r.form = 0;
    std::memcpy(r.field12, S.sms.centre, sizeof r.field12);
    r.addressLen = S.sms.recipient_length <= WDP_ADDRESS_MAX ? S.sms.recipient_length : WDP_ADDRESS_MAX;
    std::memcpy(r.address, S.sms.recipient, r.addressLen);
    r.six[3] = kSmsPortHigh;
    r.six[4] = kSmsPortLow;
    r.dataLength = S.buffer.length;
    r.data = static_cast<std::uint8_t*>(os_block_alloc(S.buffer.length ? S.buffer.length : 1));
    if (r.data) std::memcpy(r.data, S.buffer.data, S.buffer.length);
    versit_buf_free(&S.buffer);
    return r.data != nullptr;
}

// ---- Received notes ----
// Parses the buffered object with the clock's zone; true with a complete
// entry in the entry record.
bool ParseZoned(OocWord zone_answer) {
    std::int32_t offset = 0;
    if (srvvcs_zone_resp(Bytes(zone_answer), &offset) != 0) return false;
    vcal_zone_set(offset);
    TemplateEnsure();
    if (S.slot <= 0) return false;
    TemplateReset();
    const int r = versit_parse(S.slot, &S.buffer, 0);
    if (r != VERSIT_PARSE_DONE && r != VERSIT_PARSE_NESTED_DONE) return false;
    EntryDrop();
    if (vcal_template_to_entry(S.slot, &S.entry) == 0) return true;
    EntryDrop();
    return false;
}

// ---- Viewer data ----
void ViewerEnd(std::uint8_t status) {
    srvvcs_msg2e_reply(Me(), S.requester, status);
    RequesterRelease();
    TemplateReset();
    Finish();
}

// Hands the converted entry to the applications; false when nothing went.
bool ViewerHandOver() { return srvvcs_note_ind(Me(), &S.entry, S.viewer_kind) == 0; }

// Parses on from the buffer's read position until an entry is handed over
// (or the time asked for it) or the object ends.
void ViewerParseOn(int result) {
    for (;;) {
        if (result == VERSIT_PARSE_NESTED_DONE || result == 0) {
            EntryDrop();
            const int converted = vcal_template_to_entry(S.slot, &S.entry);
            TemplateNextEntry();
            if (converted == 0) {
                if (Birthday()) {
                    srvvcs_time_req(Me());
                    S.step = kStepTime;
                    return;
                }
                if (ViewerHandOver()) {
                    S.step = kStepViewerAnswer;
                    return;
                }
            }
            EntryDrop();
        } else {
            ViewerEnd(result == VERSIT_PARSE_DONE ? SRVVCS_STATUS_OK : SRVVCS_STATUS_FAILED);
            return;
        }
        const std::uint16_t before = S.buffer.read;
        result = versit_parse(S.slot, &S.buffer, 0);
        if (S.buffer.read == before && result != VERSIT_PARSE_DONE) {
            ViewerEnd(SRVVCS_STATUS_FAILED);
            return;
        }
    }
}

}  // namespace

// ---- Sending by infrared ----
OocWord srvvcs_on_send_ir(void* self, std::uint16_t, OocWord sender, OocWord payload, OocWord key_word) {
    if (S.state != SRVVCS_SEND_IR) return 0;  // e.g. a late connect answer while idle
    const std::uint16_t key = Key(key_word);
    switch (S.step) {
    case kStepSendStart: {
        if (key != kSend) return 0;
        RequesterTake(sender);
        S.requester_tid = 0;
        ByteAt(payload, 0, &S.requester_tid);
        S.transport = 0;
        if (!ByteAt(payload, 2, &S.transport) || !NoteTake(payload, false)) {
            Dropped("malformed send request", key);
            Answer29(SRVVCS_STATUS_FAILED);
            RequesterRelease();
            Finish();
            return 0;
        }
        Answer29(SRVVCS_STATUS_OK);
        if (Birthday()) {
            srvvcs_time_req(Me());
            S.step = kStepTime;
        } else {
            Connect();
        }
        return 0;
    }
    case kStepTime:
        if (key == kTimeAnswer) {
            if (vcal_entry_next_year(Bytes(payload), &S.entry) == 0) Connect();
            else SendFailed();
        } else if (key == kSessionClosed) {
            SendFailed();
        } else if (key == kCancel) {
            // No connection exists yet: nothing to abort.
            Answer30(payload);
            RequesterRelease();
            Finish();
        }
        return 0;
    default:
        versit_ir_put_step(kIr, self, sender, payload, key_word);
        return 0;
    }
}

// ---- Ending the store's client session ----
OocWord srvvcs_on_client_end(void*, std::uint16_t, OocWord, OocWord, OocWord key_word) {
    if (S.state != SRVVCS_CLIENT_END) return 0;
    versit_ir_disconnect_step(kIr, key_word);
    return 0;
}

// ---- Cancelling an infrared send ----
OocWord srvvcs_on_cancel(void*, std::uint16_t, OocWord sender, OocWord payload, OocWord key_word) {
    if (S.state != SRVVCS_CANCEL) return 0;
    const std::uint16_t key = Key(key_word);
    if ((S.step == kStepAbortAccepted || S.step == kStepAbortDone) && (key == kSend || key == kSendAgain)) {
        std::uint8_t tid = 0;
        ByteAt(payload, 0, &tid);
        srvvcs_msg29_reply(Me(), ooc_as<void>(sender), SRVVCS_STATUS_FAILED, tid);
        return 0;
    }
    versit_ir_cancel_step(kIr, payload, key_word);
    return 0;
}

// ---- Sending by short message ----
OocWord srvvcs_on_send_sms(void*, std::uint16_t, OocWord sender, OocWord payload, OocWord key_word) {
    if (S.state != SRVVCS_SEND_SMS) return 0;
    const std::uint16_t key = Key(key_word);
    switch (S.step) {
    case kStepSmsSend: {
        if (key != kSend) return 0;
        TemplateReset();
        RequesterTake(sender);
        S.requester_tid = 0;
        ByteAt(payload, 0, &S.requester_tid);
        srvvxx_wdp_record_init(&S.send);
        if (!NoteTake(payload, true)) {
            Dropped("malformed send request", key);
            Answer29(SRVVCS_STATUS_FAILED);
            RequesterRelease();
            Finish();
            return 0;
        }
        if (Birthday()) {
            Answer29(SRVVCS_STATUS_OK);
            srvvcs_time_req(Me());
            S.step = kStepTime;
            return 0;
        }
        if (!Generate() || !SmsSend()) {
            Answer29(SRVVCS_STATUS_FAILED);
            RequesterRelease();
            Finish();
            return 0;
        }
        Answer29(SRVVCS_STATUS_OK);
        srvvxx_wdp_data_send(&S.send);
        S.step = kStepWdpAnswer;
        return 0;
    }
    case kStepTime:
        if (key != kTimeAnswer) return 0;
        if (vcal_entry_next_year(Bytes(payload), &S.entry) == 0 && Generate() && SmsSend()) {
            srvvxx_wdp_data_send(&S.send);
            S.step = kStepWdpAnswer;
        } else {
            SendFailed();
        }
        return 0;
    case kStepWdpAnswer:
        if (key == kWdpSent) {
            Answer2a(SRVVCS_STATUS_OK);
            RequesterRelease();
            Finish();
        } else if (key == kWdpFailed || key == kWdpFailedOther) {
            SendFailed();
        } else if (key == kCancel) {
            // The datagram runs on; its answer finds the store idle.
            Answer30(payload);
            RequesterRelease();
            Finish();
        }
        return 0;
    default:
        return 0;
    }
}

// ---- Object push ----
OocWord srvvcs_on_push(void*, std::uint16_t, OocWord, OocWord payload, OocWord key_word) {
    if (S.state != SRVVCS_PUSH) return 0;
    const std::uint16_t key = Key(key_word);
    if (key == kAborted || key == kSessionClosed) {
        // Both end the push with the ports released: a hold kept here would
        // refuse every vCalendar short message until the next operation.
        TemplateReset();
        Finish();
        return 0;
    }
    if (S.step == kStepPush && key == kPush) {
        const VersitPushTake push =
            versit_store_push_take(payload, srvvcs_name_acceptable, &S.buffer, SRVVCS_BUFFER_RECEIVED);
        if (push == VersitPushTake::Malformed) Dropped("malformed object push", key);
        const bool taken = push == VersitPushTake::Taken;
        TemplateEnsure();
        TemplateReset();
        if (taken) {
            srvvcs_zone_req(Me());
            S.step = kStepZone;
        } else {
            Finish();
        }
        return 0;
    }
    if (S.step == kStepZone && key == kZoneAnswer) {
        if (ParseZoned(payload)) srvvcs_note_ind(Me(), &S.entry, kPushKind);
        TemplateReset();
        Finish();
    }
    return 0;
}

// ---- Note received by short message ----
OocWord srvvcs_on_sms_in(void*, std::uint16_t, OocWord, OocWord payload, OocWord key_word) {
    if (S.state != SRVVCS_SMS_IN) return 0;
    const std::uint16_t key = Key(key_word);
    switch (S.step) {
    case kStepSmsIn: {
        if (key != kUnitdata) return 0;
        versit_buf_free(&S.buffer);
        std::uint8_t handle = 0;
        // The data block of the indication is freed by the reader in every case.
        const bool opened = versit_buf_init(&S.buffer, SRVVCS_BUFFER_RECEIVED) == 0;
        if (srvvxx_wdp_data_get(Bytes(payload), &S.buffer, &handle) == 0 && opened) {
            srvvcs_zone_req(Me());
            S.step = kStepZone;
        } else {
            Finish();
        }
        return 0;
    }
    case kStepZone:
        if (key != kZoneAnswer) return 0;
        if (ParseZoned(payload)) {
            if (Birthday()) {
                srvvcs_time_req(Me());
                S.step = kStepTime;
            } else {
                srvvcs_note_ind(Me(), &S.entry, SRVVCS_KIND_SMS);
                S.object_taken = 1;
                S.step = kStepTakenAnswer;
            }
            if (S.slot > 0) versit_template_release(S.slot);
            versit_buf_free(&S.buffer);
        } else {
            if (S.slot > 0) versit_template_release(S.slot);
            Finish();
        }
        return 0;
    case kStepTime:
        if (key != kTimeAnswer) return 0;
        if (vcal_entry_next_year(Bytes(payload), &S.entry) == 0) {
            srvvcs_note_ind(Me(), &S.entry, SRVVCS_KIND_SMS);
            S.object_taken = 1;
            S.step = kStepTakenAnswer;
        } else {
            Finish();
        }
        return 0;
    case kStepTakenAnswer:
        Finish();
        return 0;
    default:
        return 0;
    }
}

// ---- Storing viewer data ----
OocWord srvvcs_on_viewer(void*, std::uint16_t, OocWord sender, OocWord payload, OocWord key_word) {
    if (S.state != SRVVCS_VIEWER) return 0;
    const std::uint16_t key = Key(key_word);
    switch (S.step) {
    case kStepViewer: {
        if (key != kViewerData) return 0;
        RequesterTake(sender);
        SrvvcsData data{};
        const bool unpacked = Bytes(payload) && srvvcs_data_msg_unpack(Bytes(payload), &data);
        S.viewer_kind = data.kind;
        versit_buf_free(&S.buffer);
        const bool buffered = unpacked && versit_buf_init(&S.buffer, SRVVCS_BUFFER_GENERATED) == 0 &&
                              versit_buf_append(&S.buffer, data.data, data.length) == 0;
        if (data.data) os_block_dealloc(data.data);
        if (!buffered) {
            if (!unpacked) Dropped("malformed viewer data", key);
            ViewerEnd(SRVVCS_STATUS_FAILED);
            return 0;
        }
        TemplateEnsure();
        TemplateReset();
        ViewerParseOn(S.slot > 0 ? versit_parse(S.slot, &S.buffer, 0) : VERSIT_PARSE_NO_DATA);
        return 0;
    }
    case kStepTime:
        if (key == kTimeAnswer) {
            if (vcal_entry_next_year(Bytes(payload), &S.entry) == 0 && ViewerHandOver()) {
                S.step = kStepViewerAnswer;
            } else {
                EntryDrop();
                ViewerParseOn(versit_parse(S.slot, &S.buffer, 0));
            }
        } else {
            ViewerEnd(SRVVCS_STATUS_OK);
        }
        return 0;
    case kStepViewerAnswer:
        if (key == kTaken) {
            if (srvvcs_status_taken(Bytes(payload)) == 0) ViewerParseOn(versit_parse(S.slot, &S.buffer, 0));
            else ViewerEnd(SRVVCS_STATUS_FAILED);
        } else {
            ViewerEnd(SRVVCS_STATUS_OK);
        }
        return 0;
    default:
        ViewerEnd(SRVVCS_STATUS_OK);
        return 0;
    }
}
