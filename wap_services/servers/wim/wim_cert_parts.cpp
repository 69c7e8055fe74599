// The multi-part certificate transfers (0x1A save, 0x1C read).
#include "wim_cert_parts.h"

#include <cstring>

#include "SimTrace.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "wim_access.h"
#include "wim_cert_store.h"
#include "wim_handlers.h"
#include "wim_msg.h"
#include "wim_pemba.h"
#include "wim_request_internal.h"

namespace {

// Hangs on request->state from the first piece until wim_cert_parts_state_free. Restart makes it
// zeroed, so a null buffer marks a transfer that has not taken its first piece yet. In both
// directions done stays at or below total.
struct PartState {
    // Owned here. The byte it points at is the timer id that wim_cert_parts_timer hands out.
    std::uint8_t* timer;  // holder of the inactivity timer
    // Read: the complete answer (header, label, every certificate byte).
    // Save: the collection buffer (header, label, the bytes received).
    std::uint8_t* buffer;
    std::uint32_t bufferLength;
    // Fixed by the first piece. The certificate bytes start in the buffer at header size plus
    // this, for reads and saves alike.
    std::uint8_t labelLength;
    std::uint16_t total;
    std::uint16_t done;  // bytes sent (read) or received (save)
};

// Null until Restart has run for this request, so a path that can come earlier must check it.
PartState* State(const WIMRequest* request) { return static_cast<PartState*>(request->state); }

// No piece for the time: the transfer goes without an answer.
void Idle(void* argument) {
    auto* request = static_cast<WIMRequest*>(argument);
    SimDebugPrintf("WIMServer: transfer %u idle, dropped", static_cast<unsigned>(request->operationId));
    // The request is gone after this call; nothing may touch it or its state here.
    wim_request_destroy(request);
}

// The state at the first piece, with its timer; restarts the timer at
// every piece. False when either cannot be made.
bool Restart(WIMRequest* request) {
    // A failed timer leaves the fresh state hanging on the request, where a later call finds it
    // again. The state is therefore released with the request and not here.
    PartState* s = State(request);
    if (!s) {
        s = static_cast<PartState*>(wim_pemba_calloc(sizeof(PartState)));
        if (!s) return false;
        request->state = s;
    }
    // One holder serves the whole transfer: later pieces only start it again, which gives the
    // sender a new WIM_PART_IDLE_MS from this piece on.
    if (!s->timer) s->timer = wim_pemba_timer_holder_new(request, Idle);
    if (!s->timer) return false;
    wim_pemba_timer_holder_start(s->timer, WIM_PART_IDLE_MS);
    return true;
}

// Accepts a missing state or timer and clears the pointer, because a save runs through here twice:
// before the record goes to the store and again in SaveAnswer.
void TimerFree(PartState* s) {
    if (!s || !s->timer) return;
    wim_pemba_timer_holder_free(s->timer);
    s->timer = nullptr;
}

// A piece's answer while the transfer stays in the pending list.
void SendPending(WIMRequest* request, std::uint8_t* reply) {
    // This path goes round wim_request_send_reply, so the transaction of the present piece is put
    // in here. The reply is given up in both branches: sent to the proxy, or freed when there is
    // none.
    reply[KMF_TRANSACTION_ID] = request->transaction;
    if (request->proxy)
        ConnLayer_SendWithResource(request->proxy, request->server, WIM_RESOURCE, reply);
    else
        CM_KMFMes_Free(reply);
}

void NoAnswer(WIMRequest* request) {
    // The answer's id is the request's plus one, so a read request 0x1C is logged as answer 0x1D.
    wim_server_log_drop("WIMServer: no memory for answer 0x%02x", wim_request_message_id(request) + 1);
    wim_request_send_reply(request, nullptr);
}

// ---- Read ----

void ReadFailed(WIMRequest* request, std::uint8_t status) {
    // The failure answer is allocated shorter than a normal one. A field set here must lie within
    // WIM_CERT_PART_READ_FAILURE_BYTES.
    std::uint8_t* reply = wim_reply_new(WIM_CERT_PART_READ_RESP, WIM_CERT_PART_READ_FAILURE_BYTES);
    if (!reply) return NoAnswer(request);
    auto* answer = reinterpret_cast<WimCertPartReadResp*>(reply);
    answer->transferId = request->operationId;
    // A failure ends the transfer, so the receiver is told not to ask for another piece.
    answer->last = 1;
    answer->status = status;
    SimDebugPrintf("WIMServer: transfer %u read failed, status %u", static_cast<unsigned>(request->operationId),
                   static_cast<unsigned>(status));
    wim_request_send_reply(request, reply);
}

// The complete answer of the certificate at `position`: 0, or the store's
// status (12 without memory).
std::uint8_t ReadBuild(PartState* s, std::uint8_t position) {
    WimDsCertInfo info{};
    std::uint8_t status = wim_access_stored_record_read(position, &info);
    if (status != WIM_STATUS_OK) {
        wim_ds_cert_info_free(&info);
        return status;
    }
    // Summed in 32 bits: a 16-bit certificate length plus header and label can pass 65535.
    const std::uint32_t length = WIM_CERT_PART_READ_HEAD_BYTES + info.labelLength + info.length;
    // The zeroed buffer matters: a hash the certificate lacks keeps length 0 in the header without
    // being written.
    s->buffer = static_cast<std::uint8_t*>(wim_pemba_calloc(length));
    if (!s->buffer) {
        wim_ds_cert_info_free(&info);
        return WIM_STATUS_NO_MEMORY;
    }
    s->bufferLength = length;
    auto* head = reinterpret_cast<WimCertPartReadResp*>(s->buffer);
    head->id = WIM_CERT_PART_READ_RESP;
    wim_be16_set(head->flags, info.flags);
    wim_be16_set(head->totalLength, info.length);
    head->type = info.type;
    if (info.hasKeyHash) {
        head->keyHashLength = WIM_DS_HASH_SIZE;
        std::memcpy(head->keyHash, info.keyHash, WIM_DS_HASH_SIZE);
    }
    if (info.lengthB) {
        head->subjectHashLength = info.lengthB;
        std::memcpy(head->subjectHash, info.partB, info.lengthB);
    }
    head->labelLength = info.labelLength;
    if (info.labelLength) std::memcpy(s->buffer + WIM_CERT_PART_READ_HEAD_BYTES, info.label, info.labelLength);
    if (info.length)
        std::memcpy(s->buffer + WIM_CERT_PART_READ_HEAD_BYTES + info.labelLength, info.certificate, info.length);
    s->labelLength = info.labelLength;
    s->total = info.length;
    // The buffer holds copies of everything by now, so the store's label and certificate can go.
    // The offset done is still 0 from the allocation.
    wim_ds_cert_info_free(&info);
    return WIM_STATUS_OK;
}

// ---- Save ----

// The final answer: [2] the status, [3] the value.
void SaveAnswer(WIMRequest* request, std::uint8_t status, std::uint8_t value) {
    // Stopped before the answer goes out, so that Idle cannot run for a request that is being
    // finished. The state may be null here, as when a request that is not local is refused before
    // Restart.
    TimerFree(State(request));
    SimDebugPrintf("WIMServer: transfer %u saved, status %u", static_cast<unsigned>(request->operationId),
                   static_cast<unsigned>(status));
    wim_req_answer_status(request, WIM_CERT_PART_SAVE_RESP, WIM_STATUS_VALUE_RESP_BYTES, status, value);
}

// Null alone does not mean failure: length 0 gives null and leaves *made as it was. The flag only
// ever goes to false, so one flag can gather the outcome of several copies.
std::uint8_t* Copy(const std::uint8_t* bytes, std::uint32_t length, bool* made) {
    if (!length) return nullptr;
    auto* copy = static_cast<std::uint8_t*>(wim_pemba_memdup(bytes, length));
    if (!copy) *made = false;
    return copy;
}

// A hash of the header: its length byte (more than 20 is read as 20) and
// its bytes; none for length 0.
std::uint8_t* Hash(const std::uint8_t* lengthByte, std::uint8_t* length, bool* made) {
    *length = *lengthByte > WIM_DS_HASH_SIZE ? static_cast<std::uint8_t>(WIM_DS_HASH_SIZE) : *lengthByte;
    // Copies the full 20 bytes even for a shorter length byte: 5 gives length 5 and a 20-byte
    // copy, 200 gives 20 and 20. The store's save reads the key hash as 20 bytes without a length.
    // The hash must follow its length byte directly in the header.
    return *length ? Copy(lengthByte + 1, WIM_DS_HASH_SIZE, made) : nullptr;
}

// The save request of the collected certificate (null when memory is
// short).
WimCertSaveRecord* SaveRecord(const PartState* s) {
    const auto* head = reinterpret_cast<const WimCertPartSaveReq*>(s->buffer);
    // Zeroed, so fields the pieces do not carry, such as the target reference, stay null.
    auto* record = static_cast<WimCertSaveRecord*>(wim_pemba_calloc(sizeof(WimCertSaveRecord)));
    if (!record) return nullptr;
    bool made = true;
    // Takes the length that Hash reports; for the key hash it is not passed on in the record.
    std::uint8_t keyHashLength = 0;
    record->type = head->type;
    record->flags = wim_be16(head->flags);
    record->length = s->total;
    record->labelLength = s->labelLength;
    record->label = Copy(s->buffer + WIM_CERT_PART_SAVE_HEAD_BYTES, s->labelLength, &made);
    record->keyHash = Hash(&head->keyHashLength, &keyHashLength, &made);
    record->subjectHash = Hash(&head->subjectHashLength, &record->subjectHashLength, &made);
    record->keyIdHash = Hash(&head->keyIdHashLength, &record->keyIdHashLength, &made);
    record->data = Copy(s->buffer + WIM_CERT_PART_SAVE_HEAD_BYTES + s->labelLength, s->total, &made);
    // The copies are all tried first and judged once. Freeing through the pointer's address is
    // what makes the return value null here.
    if (!made) wim_pemba_free_save_record(&record);
    return record;
}

// Takes the piece into the collection buffer: 0, or 12.
std::uint8_t Collect(WIMRequest* request, const std::uint8_t* piece, std::size_t pieceLength) {
    // Needs the state from Restart. The sizes come from the sender, so each is checked before
    // bytes are copied.
    PartState* s = State(request);
    const auto* head = reinterpret_cast<const WimCertPartSaveReq*>(piece);
    const std::uint16_t total = wim_be16(head->totalLength);
    const std::uint16_t n = wim_be16(head->partLength);
    const std::uint8_t m = head->labelLength;
    // The piece must hold what it announces.
    if (pieceLength < WIM_CERT_PART_SAVE_HEAD_BYTES + std::size_t{m} + n) return WIM_STATUS_NO_MEMORY;
    if (!s->buffer) {
        // The buffer is sized by the total, so a first piece longer than that would run past its
        // end.
        if (total < n) return WIM_STATUS_NO_MEMORY;
        const std::uint32_t length = WIM_CERT_PART_SAVE_HEAD_BYTES + m + total;
        s->buffer = static_cast<std::uint8_t*>(wim_pemba_calloc(length));
        if (!s->buffer) return WIM_STATUS_NO_MEMORY;
        s->bufferLength = length;
        // The first piece's header and label are kept whole and describe the certificate. From
        // later pieces only the part's bytes are taken.
        std::memcpy(s->buffer, piece, WIM_CERT_PART_SAVE_HEAD_BYTES + m + n);
        s->labelLength = m;
        s->total = total;
        s->done = n;
        return WIM_STATUS_OK;
    }
    // Compared in 32 bits: 65000 received plus 1000 new is 66000, where a 16-bit sum would wrap to
    // 464 and pass.
    if (std::uint32_t{s->done} + n > s->total) return WIM_STATUS_NO_MEMORY;
    // The target offset uses the first piece's label length, the source offset this piece's own,
    // since the two may differ.
    std::memcpy(s->buffer + WIM_CERT_PART_SAVE_HEAD_BYTES + s->labelLength + s->done,
                piece + WIM_CERT_PART_SAVE_HEAD_BYTES + m, n);
    s->done = static_cast<std::uint16_t>(s->done + n);
    return WIM_STATUS_OK;
}

}  // namespace

void wim_req_part_read(WIMRequest* request) {
    if (!wim_req_has(request, sizeof(WimCertPartReadReq))) return wim_req_drop_short(request);
    // Read before the payload is freed. It counts for the first piece only; later ones are served
    // from the buffer, so changes in the store do not disturb a running transfer.
    const std::uint8_t position = wim_request_payload(request)[3];
    wim_request_payload_free(request);
    if (!Restart(request)) return ReadFailed(request, WIM_STATUS_NO_MEMORY);
    PartState* s = State(request);
    if (!s->buffer) {
        const std::uint8_t status = ReadBuild(s, position);
        if (status != WIM_STATUS_OK) return ReadFailed(request, status);
    }
    // A total of 1500 goes out as 660, 660 and 180. A total of 1320 ends with its second full
    // piece, with no empty one after it, and a total of 0 gives one last piece without bytes.
    const bool last = std::uint32_t{s->done} + WIM_PART_BYTES >= s->total;
    const std::uint16_t n = last ? static_cast<std::uint16_t>(s->total - s->done) : WIM_PART_BYTES;
    const std::size_t length = WIM_CERT_PART_READ_HEAD_BYTES + s->labelLength + n;
    std::uint8_t* reply = wim_reply_new(WIM_CERT_PART_READ_RESP, length);
    if (!reply) return NoAnswer(request);
    // Each piece repeats the prepared header and label; the fields that differ per piece are set
    // below.
    std::memcpy(reply, s->buffer, WIM_CERT_PART_READ_HEAD_BYTES + s->labelLength);
    std::memcpy(reply + WIM_CERT_PART_READ_HEAD_BYTES + s->labelLength,
                s->buffer + WIM_CERT_PART_READ_HEAD_BYTES + s->labelLength + s->done, n);
    auto* answer = reinterpret_cast<WimCertPartReadResp*>(reply);
    answer->transferId = request->operationId;
    answer->last = last ? 1 : 0;
    wim_be16_set(answer->partLength, n);
    answer->status = WIM_STATUS_OK;
    SimDebugPrintf("WIMServer: transfer %u, %u of %u bytes from %u", static_cast<unsigned>(request->operationId),
                   static_cast<unsigned>(n), static_cast<unsigned>(s->total), static_cast<unsigned>(s->done));
    if (last) return wim_request_send_reply(request, reply);
    // Cannot wrap: a piece that is not the last has done + 660 below total.
    s->done = static_cast<std::uint16_t>(s->done + WIM_PART_BYTES);
    SendPending(request, reply);
}

void wim_req_part_save(WIMRequest* request) {
    if (!wim_req_has(request, WIM_CERT_PART_SAVE_HEAD_BYTES)) return wim_req_drop_short(request);
    // Refused before Restart, so no state or timer is made for a request from elsewhere.
    if (!wim_request_is_local(request)) return SaveAnswer(request, WIM_STATUS_NOT_SERVED, request->operationId);
    const std::uint8_t* piece = wim_request_payload(request);
    // Read now, because piece points into the payload that is freed below.
    const bool last = piece[3] == 1;
    // Restart comes first, as Collect works on the state it makes.
    std::uint8_t status = Restart(request) ? Collect(request, piece, wim_request_payload_length(request))
                                           : WIM_STATUS_NO_MEMORY;
    wim_request_payload_free(request);
    if (status != WIM_STATUS_OK) return SaveAnswer(request, status, request->operationId);
    PartState* s = State(request);
    if (!last) {
        std::uint8_t* reply = wim_reply_new(WIM_CERT_PART_SAVE_RESP, WIM_STATUS_VALUE_RESP_BYTES);
        if (!reply) return NoAnswer(request);
        reply[2] = WIM_STATUS_OK;
        reply[3] = request->operationId;
        return SendPending(request, reply);
    }
    // The store may answer later, and the idle time must not drop the request meanwhile.
    TimerFree(s);
    // The last piece ends a certificate only when the pieces made its total.
    if (s->done != s->total) return SaveAnswer(request, WIM_STATUS_NO_MEMORY, request->operationId);
    WimCertSaveRecord* record = SaveRecord(s);
    if (!record) return SaveAnswer(request, WIM_STATUS_NO_MEMORY, request->operationId);
    // The store's answer finds the transfer by this handle (the flag lets
    // it look in the pending list).
    const std::uint8_t handle = wim_access_handle_new();
    wim_request_handle_set(request, handle);
    wim_request_flag_set(request, 1);
    // The handle is set before the call because the answer can come while it still runs. The
    // record is not freed here, whatever the outcome.
    status = wim_access_cert_save(record, handle);
    // 0: the store's answer ran the hook (the request is gone); 1: it comes.
    if (status == WIM_STATUS_OK || status == WIM_STATUS_PENDING) return;
    // Any other status means that no answer will follow from the store, so it is given here.
    SaveAnswer(request, status, request->operationId);
}

void wim_req_part_save_hook(WIMRequest* request, std::uint8_t status, std::uint8_t value) {
    SaveAnswer(request, status, value);
}

bool wim_cert_parts_timer(const WIMRequest* request, std::uint8_t* timerId) {
    // False also for a null request and once TimerFree has run, as in a save that waits for the
    // store.
    const PartState* s = request ? State(request) : nullptr;
    if (!s || !s->timer) return false;
    *timerId = *s->timer;
    return true;
}

void wim_cert_parts_state_free(WIMRequest* request) {
    PartState* s = State(request);
    if (!s) return;
    TimerFree(s);
    wim_pemba_free(s->buffer);
    wim_pemba_free(s);
    // Cleared so that a second call finds nothing to free.
    request->state = nullptr;
}
