/*
 * Turns one send request at a time into a chain of records and answers it once.
 * ssl_rec_send_process_events drives a two-state machine: SavePlaintext takes over a request that
 * finds it idle, SendNext builds one record and passes it on, and the flow control's answer either
 * starts the next record or ends the request through Respond and CleanUp. The building steps share
 * the RecordSend and must run in the order header, MAC, padding, encryption, since each relies on
 * lengths or bytes left by the former. A failure sets status, which turns the later building steps
 * into no-ops and also fails later requests.
 */
#include "ssl_rec_send.h"

#include <cstring>

#include "cryptolib.h"
#include "os_mem.h"
#include "seqnum64.h"
#include "ssl_cipher.h"

namespace {

constexpr std::uint8_t kBuild = 6;
constexpr std::uint32_t kFragmentMax = 0x4000;
constexpr std::uint32_t kHeader = 5;

const char* StateName(std::uint8_t s) {
    switch (s) {
        case SSL_RS_STATE_IDLE: return "IDLE";
        case SSL_RS_STATE_WAIT_SEND_RESP: return "Wait send response";
        default: return "ANYSTATE";
    }
}

// Clearing the pointer lets the cleanup run again over the same fields without freeing a block
// twice.
void FreeBlock(std::uint8_t** p) {
    if (*p) os_block_dealloc(*p);
    *p = nullptr;
}

void SetState(RecordSend* rs, std::uint8_t to) {
    ssl_trace_transition(StateName(rs->state), StateName(to), false);
    rs->state = to;
}

void SavePlaintext(RecordSend* rs, WapEvent* event) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_send_save_plaintext");
    auto* req = static_cast<SslRsSendReq*>(event->data);
    if (!req) return;
    rs->content_type = req->content_type;  // the answer names what was asked for
    // After an earlier failure the block stays with the request; SendNext then finds status set
    // and answers with that error.
    if (rs->status) return;
    FreeBlock(&rs->remaining);
    rs->remaining = req->data;
    rs->remaining_length = req->data ? req->length : 0;
    rs->version = req->version;
    // The block now belongs to remaining. Without clearing the request, disposing of the event
    // could still reach it.
    req->data = nullptr;
    req->length = 0;
}

// Cuts the first 16384 bytes off a longer block. Only the tail is copied: fragment takes over the
// whole old block and fragment_length limits what is used of it. A block of 40000 bytes leaves
// 23616, then 7232, and so makes three records.
void MovePartToSend(RecordSend* rs) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_send_move_part_to_send");
    if (rs->status) {
        ssl_trace_line("status not ok");
        return;
    }
    // Needs remaining_length above kFragmentMax, which SendNext checks; otherwise this unsigned
    // subtraction would wrap.
    const std::uint32_t rest = rs->remaining_length - kFragmentMax;
    // Allocated before any field changes, so that on failure remaining still owns its block and
    // CleanUp frees it.
    auto* left = static_cast<std::uint8_t*>(os_block_alloc_no_wait(rest));
    if (!left) {
        rs->status = SSL_ST_NO_MEMORY;
        return;
    }
    std::memcpy(left, rs->remaining + kFragmentMax, rest);
    FreeBlock(&rs->fragment);
    rs->fragment = rs->remaining;
    rs->fragment_length = kFragmentMax;
    rs->remaining = left;
    rs->remaining_length = rest;
}

// Takes the last or sole part without copying. Exactly 16384 bytes come here too, and an empty
// block yields one record with no content.
void MoveDataToSend(RecordSend* rs) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_send_move_data_to_send");
    if (rs->status) return;
    FreeBlock(&rs->fragment);
    rs->fragment = rs->remaining;
    rs->fragment_length = rs->remaining_length;
    rs->remaining = nullptr;
    rs->remaining_length = 0;
}

// Fixes the sizes of the record's parts and allocates it whole, so that the later steps can write
// in place: header, content, MAC, padding.
void CreateHeaders(RecordSend* rs) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_send_create_headers");
    if (rs->status) return;
    rs->mac_length = ssl_suite_mac_len(rs->suite);
    // The padding depends on content plus MAC, so mac_length has to be known first.
    rs->padding_length = ssl_suite_pad_len(rs->suite, rs->mac_length + rs->fragment_length);
    const std::uint32_t body = rs->fragment_length + rs->mac_length + rs->padding_length;
    rs->record_length = body + kHeader;
    FreeBlock(&rs->record);
    rs->record = static_cast<std::uint8_t*>(os_block_alloc_no_wait(rs->record_length));
    if (!rs->record) {
        rs->status = SSL_ST_NO_MEMORY;
        return;
    }
    // The length field covers content, MAC and padding but not the header itself. With 16384
    // content bytes, a 20-byte MAC and 12 bytes of padding it is 16416, written as 0x40 0x20, and
    // record_length is 16421.
    rs->record[0] = rs->content_type;
    rs->record[1] = static_cast<std::uint8_t>(rs->version >> 8);
    rs->record[2] = static_cast<std::uint8_t>(rs->version);
    rs->record[3] = static_cast<std::uint8_t>(body >> 8);
    rs->record[4] = static_cast<std::uint8_t>(body);
}

// Computes the MAC over the plaintext still in fragment and writes it straight to its place behind
// the gap left for the content. It uses the sequence number before EncryptPlaintext counts it up.
void AddMac(RecordSend* rs) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_send_add_mac");
    if (rs->status) {
        ssl_trace_line("error before mac calculation");
        return;
    }
    switch (ssl_suite_mac_alg(rs->suite)) {
        case SSL_MAC_NONE: return;
        case SSL_MAC_SHA1: {
            // Goes in as the room available and comes back as the length written; the two must
            // agree, or the layout set up by CreateHeaders would not hold.
            std::uint32_t out = rs->mac_length;
            const std::uint8_t st = ssl_record_mac_compute(
                SSL_MAC_SHA1, rs->version, rs->content_type, rs->version, rs->sequence, rs->fragment,
                static_cast<std::uint16_t>(rs->fragment_length), rs->mac_secret,
                static_cast<std::uint16_t>(rs->mac_secret_length), rs->record + kHeader + rs->fragment_length, &out);
            if (st) rs->status = st;
            else if (out != rs->mac_length) rs->status = SSL_ST_DECODE_ERROR;
            return;
        }
        default: rs->status = SSL_ST_INTERNAL_ERROR; return;
    }
}

void AddPad(RecordSend* rs) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_send_add_pad");
    if (rs->status || rs->padding_length == 0) return;
    // Each padding byte holds the padding length less one, so the last byte doubles as the length
    // byte the receiver reads. A padding_length of 7 gives seven bytes of value 6.
    std::memset(rs->record + kHeader + rs->fragment_length + rs->mac_length, rs->padding_length - 1,
                rs->padding_length);
}

// Puts the content into the gap before the MAC and encrypts content, MAC and padding together in
// place. The header stays readable. With the null cipher the copy alone completes the record.
void EncryptPlaintext(RecordSend* rs) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_send_encrypt_plaintxt");
    if (rs->status) return;
    const std::uint8_t bulk = ssl_suite_bulk_cipher(rs->suite);
    if (bulk != SSL_BULK_NULL && bulk != SSL_BULK_RC4_128 && bulk != SSL_BULK_AES_128_CBC &&
        bulk != SSL_BULK_AES_256_CBC) {
        rs->status = SSL_ST_INTERNAL_ERROR;
    } else {
        if (rs->fragment_length) std::memcpy(rs->record + kHeader, rs->fragment, rs->fragment_length);
        // The content now lives in the record, so the fragment can go before the next part is cut.
        FreeBlock(&rs->fragment);
        rs->fragment_length = 0;
        if (bulk != SSL_BULK_NULL) {
            std::uint8_t* body = rs->record + kHeader;
            const std::uint32_t n = rs->record_length - kHeader;
            std::uint32_t out = n;
            const std::int32_t result = cryptolib_cipher_run(rs->cipher, body, n, body, &out);
            // The cipher must return as many bytes as it got, because the header already states
            // the length.
            if (result < 0 || static_cast<std::uint32_t>(result) != n || out != n) rs->status = SSL_ST_INTERNAL_ERROR;
        }
    }
    // Counts once per record built, so the next MAC is made with the next number.
    SeqNum64_Increment(rs->sequence);
}

void SendRecord(RecordSend* rs) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_send_snd_data");
    ssl_trace_line("SSL_Srv: %d record Sending Record", rs->socket);
    auto* req = static_cast<SslFcSendReq*>(os_block_alloc(sizeof(SslFcSendReq)));
    if (!req) return;
    // The flow control's answer comes back to this queue and moves the machine out of its waiting
    // state.
    req->reply = &rs->queue;
    req->data = rs->record;
    req->length = static_cast<std::uint16_t>(rs->record_length);
    req->socket = rs->socket;
    req->flags = SSL_FC_BY_REFERENCE;
    // The record goes over by reference and changes owner here; a pointer kept would let CleanUp
    // free a block still being sent.
    rs->record = nullptr;
    rs->record_length = 0;
    ssl_event_route(rs->links, rs->socket, ssl_event_new(SSL_FC_SEND_REQ, req));
}

// Answers the requester with the final status. A failure reported by the flow control is first
// copied into status, where it stays; an answer with status 0 leaves an error from the building
// steps untouched.
void Respond(RecordSend* rs, const WapEvent* event) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_send_resp");
    if (event && event->id == SSL_FC_SEND_RESP && event->data) {
        const auto* fc = static_cast<const SslFcSendResp*>(event->data);
        if (fc->status) rs->status = fc->status;
    }
    auto* r = static_cast<SslRsSendResp*>(os_block_alloc(sizeof(SslRsSendResp)));
    if (!r) return;
    r->status = rs->status;
    r->content_type = rs->content_type;
    r->zero = 0;
    ssl_event_route(rs->links, rs->socket, ssl_event_new(SSL_RS_SEND_RESP, r));
}

void CleanUp(RecordSend* rs) {
    FreeBlock(&rs->record);
    FreeBlock(&rs->fragment);
    FreeBlock(&rs->remaining);
    rs->record_length = 0;
    rs->fragment_length = 0;
    rs->remaining_length = 0;
}

// Moves the pending write keys into use after releasing the old ones. The pending fields are
// cleared because cipher and secret now have one owner; otherwise the destructor would free them
// twice.
void MakePendingKeysCurrent(RecordSend* rs) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_send_make_pending_keys_current");
    ssl_trace_line("SSL_Srv: %d record Changing Sending CipherSpec", rs->socket);
    cryptolib_cipher_ctx_free(&rs->cipher);
    ssl_secret_free(&rs->mac_secret, rs->mac_secret_length);
    rs->cipher = rs->pending_cipher;
    rs->mac_secret = rs->pending_mac_secret;
    rs->mac_secret_length = rs->pending_mac_secret_length;
    rs->suite = rs->pending_suite;
    rs->pending_cipher = nullptr;
    rs->pending_mac_secret = nullptr;
    rs->pending_mac_secret_length = 0;
    rs->pending_suite = 0;
}

void SavePendingKeys(RecordSend* rs, WapEvent* event) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_send_save_pending_keys");
    auto* keys = static_cast<SslPendingKeys*>(event->data);
    if (rs->status || !keys) return;  // deleted with what it carries
    // Keys that were pending but not yet used are replaced, so they are released first.
    cryptolib_cipher_ctx_free(&rs->pending_cipher);
    ssl_secret_free(&rs->pending_mac_secret, rs->pending_mac_secret_length);
    rs->pending_cipher = keys->cipher;
    rs->pending_mac_secret = keys->mac_secret;
    rs->pending_mac_secret_length = keys->secret_length;
    rs->pending_suite = keys->suite;
    // Cipher and secret have moved to the RecordSend; zeroing the event's data keeps its disposal
    // from releasing them.
    std::memset(keys, 0, sizeof *keys);
}

// From "Check length" until the machine waits again or answers.
void SendNext(RecordSend* rs, const WapEvent* event) {
    if (rs->remaining_length > kFragmentMax) MovePartToSend(rs);
    else MoveDataToSend(rs);
    CreateHeaders(rs);
    AddMac(rs);
    AddPad(rs);
    EncryptPlaintext(rs);
    if (rs->status) {
        // Reached on the first record as well as on a later one, so event may be the request or a
        // flow control answer; Respond tells them apart by id.
        Respond(rs, event);
        CleanUp(rs);
        SetState(rs, SSL_RS_STATE_IDLE);
        return;
    }
    SendRecord(rs);
    if (rs->content_type == SSL_CT_CHANGE_CIPHER_SPEC) {
        // Switched after the ChangeCipherSpec record was built, since that record still goes out
        // under the old keys. Numbering restarts at 0 for the first record under the new ones.
        MakePendingKeysCurrent(rs);
        SeqNum64_Clear(rs->sequence);
    }
    SetState(rs, SSL_RS_STATE_WAIT_SEND_RESP);
}

}  // namespace

void SSLServer_rec_send_construct(RecordSend* rs, std::uint8_t socket, const SslServerLinks* links) {
    WapTraceScope t(kBuild, "SSLServer_rec_send_construct");
    // The null pointers set here are what the later frees rely on before any key or block has
    // arrived.
    std::memset(rs, 0, sizeof *rs);
    wap_event_queue_construct(&rs->queue);
    rs->state = SSL_STATE_NOT_STARTED;
    rs->version = SSL_PROTOCOL_TLS10;
    SeqNum64_Clear(rs->sequence);
    rs->socket = socket;
    rs->links = links;
}

void SSLServer_rec_send_destruct(RecordSend* rs) {
    WapTraceScope t(kBuild, "SSLServer_rec_send_destruct");
    wap_event_queue_destruct(&rs->queue);
    CleanUp(rs);
    ssl_secret_free(&rs->mac_secret, rs->mac_secret_length);
    ssl_secret_free(&rs->pending_mac_secret, rs->pending_mac_secret_length);
    cryptolib_cipher_ctx_free(&rs->cipher);
    cryptolib_cipher_ctx_free(&rs->pending_cipher);
}

void ssl_rec_send_process_events(RecordSend* rs, WapEvent* event) {
    WapTraceScope t(SSL_TRACE_MACHINE, "ssl_rec_send_process_events");
    if (rs->state == SSL_STATE_NOT_STARTED) rs->state = SSL_RS_STATE_IDLE;
    while (event) {
        int merge = 1;
        // Taken in either state, so new keys can be stored while a record is still on its way;
        // they take effect when a ChangeCipherSpec is sent.
        if (event->id == SSL_RS_PENDING_KEYS) {
            ssl_trace_transition("ANYSTATE", "ANYSTATE", false);
            SavePendingKeys(rs, event);
            merge = 0;
        } else if (rs->state == SSL_RS_STATE_IDLE && event->id == SSL_RS_SEND_REQ) {
            SavePlaintext(rs, event);
            SendNext(rs, event);
        } else if (rs->state == SSL_RS_STATE_WAIT_SEND_RESP && event->id == SSL_FC_SEND_RESP) {
            const auto* fc = static_cast<const SslFcSendResp*>(event->data);
            if (fc && fc->status) {
                Respond(rs, event);
                CleanUp(rs);
                SetState(rs, SSL_RS_STATE_IDLE);
            } else if (rs->remaining_length > 0) {
                SendNext(rs, event);
            } else {
                Respond(rs, event);
                CleanUp(rs);
                SetState(rs, SSL_RS_STATE_IDLE);
            }
        } else {
            ssl_trace_transition(StateName(rs->state), StateName(rs->state), true);
            // The event returns to the queue, for instance a second send request while a record is
            // out. It must not be disposed of, hence the jump past the end of the loop.
            wap_event_queue_put(&rs->queue, event);
            event = wap_event_queue_get(&rs->queue, 0);
            continue;
        }
        wap_event_dispose(event);
        event = wap_event_queue_get(&rs->queue, merge);
    }
}
