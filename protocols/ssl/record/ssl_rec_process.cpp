/*
 * Turns the bytes received from the socket into checked record contents and routes each to its
 * receiver by content type. A receive request runs the loop on what is buffered; if no whole
 * record is there, a socket request goes out and the machine waits for the data. Each record
 * passes header check, decryption, padding check, MAC and buffer update in that order, and the
 * steps pass results through the shared RecordProcess fields. An error in one step makes the later
 * ones do nothing, until the loop reports it. New keys are stored as pending and take effect when
 * a ChangeCipherSpec has been received.
 */
#include "ssl_rec_process.h"

#include <cstring>

#include "cryptolib.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "seqnum64.h"
#include "ssl_cipher.h"

namespace {

constexpr std::uint8_t kBuild = 6;

const char* StateName(std::uint8_t s) {
    switch (s) {
        case SSL_RP_STATE_WAIT_FOR_DATA: return "Wait for data";
        case SSL_RP_STATE_CHECK_CONTENT_TYPE: return "Check content type";
        case SSL_RP_STATE_IDLE: return "IDLE";
        default: return "ANYSTATE";
    }
}

std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

void FreeBlock(std::uint8_t** p) {
    if (*p) os_block_dealloc(*p);
    *p = nullptr;
}

// ---- Actions ----

void SaveDataToBuffer(RecordProcess* rp, WapEvent* event) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_process_save_data_to_buffer");
    // After an error the data is left in the event and goes when the event is disposed of.
    if (rp->status) return;
    auto* req = static_cast<SslRpProcessReq*>(event->data);
    if (!req) return;
    // The first block is adopted rather than copied; the request's pointer is cleared so that
    // disposing of the event leaves it alone.
    if (!rp->buffer) {
        rp->buffer = req->data;
        rp->buffered = req->length;
        if (!rp->buffer) rp->buffered = 0;
        req->data = nullptr;
        req->length = 0;
        return;
    }
    if (req->length == 0 || !req->data) {
        rp->status = SSL_ST_INTERNAL;
        return;
    }
    // Both sources stay intact until the joined block exists, so a failed allocation changes
    // nothing but the status.
    auto* joined = static_cast<std::uint8_t*>(os_block_alloc_no_wait(rp->buffered + req->length));
    if (!joined) {
        rp->status = SSL_ST_NO_MEMORY;
        return;
    }
    std::memcpy(joined, rp->buffer, rp->buffered);
    std::memcpy(joined + rp->buffered, req->data, req->length);
    FreeBlock(&rp->buffer);
    FreeBlock(&req->data);
    rp->buffer = joined;
    rp->buffered += req->length;
    req->length = 0;
}

// True when a record is to be processed now.
bool CompleteRecordInBuffer(RecordProcess* rp) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_process_complete_record_in_buffer");
    if (rp->status || rp->buffered == 0 || !rp->buffer) return false;
    const std::uint8_t type = rp->buffer[0];
    // Returning true with the status set sends the loop through its steps, which all skip, to the
    // failure report. Returning false would ask the socket for more bytes instead.
    if (type < SSL_CT_CHANGE_CIPHER_SPEC || type > SSL_CT_APPLICATION_DATA) {
        ssl_trace_line("invalid message header");
        ssl_trace_line("SSL_Srv: %d Invalid record received", rp->socket);
        rp->status = SSL_ST_UNEXPECTED_MESSAGE;
        return true;
    }
    // The length stands in header bytes 3 and 4. For 17 03 01 00 20 the body is 32 bytes, so the
    // record is complete once 37 bytes are buffered. Bytes beyond that belong to the next record.
    if (rp->buffered > SSL_RECORD_HEADER &&
        rp->buffered >= std::uint32_t{Be16(rp->buffer + 3)} + SSL_RECORD_HEADER) {
        ssl_trace_line("SSL_Srv: %d record Complete record received", rp->socket);
        return true;
    }
    return false;
}

void CheckHeader(RecordProcess* rp) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_process_check_header");
    if (rp->status) return;
    rp->content_type = rp->buffer[0];
    rp->record_version = Be16(rp->buffer + 1);
    rp->record_length = Be16(rp->buffer + 3);
    // These fields still hold the previous record's results and must be reset before the padding
    // and MAC steps use them.
    rp->bad_record = false;
    rp->padding_length = 0;
    rp->mac_length = 0;
    // Later tests overwrite earlier ones, so a record with both a bad length and a wrong version
    // is reported as a version error.
    std::uint8_t status = 0;
    if (rp->record_length == 0) status = SSL_ST_DECODE_ERROR;
    if (rp->record_length > SSL_RECORD_BODY_MAX) status = SSL_ST_RECORD_OVERFLOW;
    // Zero means that no version is fixed yet: the first record then sets it, and every later
    // record must match. A version set by SSL_RP_SET_VERSION beforehand takes its place.
    if (rp->version == 0) {
        rp->version = rp->record_version;
        if (rp->version != SSL_PROTOCOL_TLS10 && rp->version != SSL_PROTOCOL_SSL30) status = SSL_ST_PROTOCOL_VERSION;
    }
    if (rp->record_version != rp->version) status = SSL_ST_PROTOCOL_VERSION;
    rp->status = status;
}

void DecryptCiphertext(RecordProcess* rp) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_process_decrypt_ciphertxt");
    if (rp->status) return;
    switch (ssl_suite_bulk_cipher(rp->suite)) {
        case SSL_BULK_NULL: return;
        case SSL_BULK_RC4_128:
        case SSL_BULK_AES_128_CBC:
        case SSL_BULK_AES_256_CBC: {
            // Decryption is done in place, so from here on the body in the buffer is plaintext
            // with MAC and padding. The same cipher context serves each record until the keys
            // change.
            std::uint8_t* body = rp->buffer + SSL_RECORD_HEADER;
            std::uint32_t out = rp->record_length;
            const std::int32_t result = cryptolib_cipher_run(rp->cipher, body, rp->record_length, body, &out);
            // Both the return value and the written length must equal the body length; a partial
            // result counts as a failure.
            if (result != rp->record_length || out != rp->record_length) {
                ssl_trace_line("decryption failure");
                rp->status = SSL_ST_DECRYPTION_FAILED;
            }
            return;
        }
        default:
            ssl_trace_line("Unsupported Cipher");
            rp->status = SSL_ST_INTERNAL_ERROR;
            return;
    }
}

// The padding of a block cipher: its length from the last byte, and every
// padding byte must hold that length less one. A body too short for it and
// the MAC, or padding of other bytes, marks the record bad; it then fails
// as a bad MAC once the MAC has been computed all the same.
void CheckPad(RecordProcess* rp) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_process_check_pad");
    if (rp->status) return;
    rp->padding_length = 0;
    if (!ssl_suite_is_block_cipher(rp->suite)) return;
    const std::uint8_t* body = rp->buffer + SSL_RECORD_HEADER;
    // The index is valid because CheckHeader has already refused an empty body.
    const std::uint8_t last = body[rp->record_length - 1];
    const std::uint32_t pad = std::uint32_t{last} + 1;
    const std::uint32_t mac = ssl_suite_mac_len(rp->suite);
    // The padding length stays 0 on this path, so the MAC step takes everything before the MAC as
    // content.
    if (pad + mac > rp->record_length) {
        rp->bad_record = true;
        return;
    }
    std::uint8_t diff = 0;
    // With a last byte of 3, pad is 4 and the last four bytes must all be 03. Differences are
    // gathered rather than ending the loop, so the number of rounds does not depend on where a
    // wrong byte stands.
    for (std::uint32_t i = rp->record_length - pad; i < rp->record_length; ++i) diff |= body[i] ^ last;
    if (diff) {
        rp->bad_record = true;
        return;
    }
    rp->padding_length = static_cast<std::uint16_t>(pad);
}

void CalculateMac(RecordProcess* rp) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_process_calculate_mac");
    if (rp->status) {
        ssl_trace_line("error before mac calculation");
        return;
    }
    rp->mac_length = ssl_suite_mac_len(rp->suite);
    // A 48-byte body with a 20-byte MAC and 8 bytes of padding leaves 20 bytes of content. A
    // 16-byte body cannot hold that MAC, so its content is taken as empty and the subtraction does
    // not wrap around.
    if (rp->record_length < rp->mac_length + rp->padding_length) {
        // Too short even for the MAC: the MAC of an empty content is still made.
        rp->bad_record = true;
        rp->padding_length = 0;
        rp->content_length = 0;
    } else {
        rp->content_length = static_cast<std::uint16_t>(rp->record_length - rp->mac_length - rp->padding_length);
    }
    switch (ssl_suite_mac_alg(rp->suite)) {
        case SSL_MAC_NONE: return;
        case SSL_MAC_SHA1: {
            FreeBlock(&rp->computed_mac);
            rp->computed_mac = static_cast<std::uint8_t*>(os_block_alloc_no_wait(rp->mac_length));
            if (!rp->computed_mac) {
                rp->status = SSL_ST_NO_MEMORY;
                return;
            }
            std::uint32_t out = rp->mac_length;
            // The MAC covers the sequence number of this record, so the number may be advanced
            // only afterwards, which UpdateBuffers does.
            const std::uint8_t st = ssl_record_mac_compute(
                SSL_MAC_SHA1, rp->version, rp->content_type, rp->record_version, rp->sequence,
                rp->buffer + SSL_RECORD_HEADER, rp->content_length, rp->mac_secret,
                static_cast<std::uint16_t>(rp->mac_secret_length), rp->computed_mac, &out);
            if (st) rp->status = st;
            else if (out != rp->mac_length) rp->status = SSL_ST_DECODE_ERROR;
            return;
        }
        default: rp->status = SSL_ST_INTERNAL_ERROR; return;
    }
}

void VerifyMac(RecordProcess* rp) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_process_verify_mac");
    if (!rp->status && rp->mac_length) {
        std::uint8_t diff = 0;
        // A body too short to hold the MAC is not compared, as that would read past the record;
        // its bad_record mark makes it fail below.
        if (rp->record_length >= rp->content_length + rp->mac_length) {
            const std::uint8_t* got = rp->buffer + SSL_RECORD_HEADER + rp->content_length;
            for (std::uint16_t i = 0; i < rp->mac_length; ++i) diff |= got[i] ^ rp->computed_mac[i];
        }
        // Wrong padding and a wrong MAC end in the same status and the same trace lines.
        if (diff || rp->bad_record) {
            ssl_trace_line("Mac failed");
            ssl_trace_line("SSL_Srv: %d record MAC Failed", rp->socket);
            rp->status = SSL_ST_BAD_RECORD_MAC;
        }
    } else if (!rp->status && rp->bad_record) {
        rp->status = SSL_ST_BAD_RECORD_MAC;
    }
    // Freed on every path, also when an earlier step had set the status.
    FreeBlock(&rp->computed_mac);
}

void UpdateBuffers(RecordProcess* rp) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_process_update_buffers");
    if (rp->status) return;
    // Cannot go below zero: a body too short for its MAC and padding was marked bad and has failed
    // in VerifyMac. The content limit is applied here because the content size is known only once
    // both are taken off.
    rp->content_length = static_cast<std::uint16_t>(rp->record_length - rp->mac_length - rp->padding_length);
    if (rp->content_length > SSL_RECORD_CONTENT_MAX) {
        rp->status = SSL_ST_RECORD_OVERFLOW;
        return;
    }
    FreeBlock(&rp->plaintext);
    // Empty content leaves plaintext null; the loop decides by type whether to skip or deliver it.
    if (rp->content_length) {
        rp->plaintext = static_cast<std::uint8_t*>(os_block_alloc_no_wait(rp->content_length));
        if (!rp->plaintext) {
            rp->status = SSL_ST_NO_MEMORY;
            return;
        }
        std::memcpy(rp->plaintext, rp->buffer + SSL_RECORD_HEADER, rp->content_length);
    }
    // With 90 bytes buffered and a 48-byte body, 53 are used and 37 remain. They are copied to a
    // new block before the old buffer is freed, and become the start of the next record.
    const std::uint32_t used = std::uint32_t{rp->record_length} + SSL_RECORD_HEADER;
    const std::uint32_t rest = rp->buffered - used;
    std::uint8_t* left = nullptr;
    if (rest) {
        left = static_cast<std::uint8_t*>(os_block_alloc_no_wait(rest));
        if (!left) {
            rp->status = SSL_ST_NO_MEMORY;
            return;
        }
        std::memcpy(left, rp->buffer + used, rest);
    }
    FreeBlock(&rp->buffer);
    rp->buffer = left;
    rp->buffered = rest;
    // Only a record that passed every check is counted. Records with empty content count too, as
    // the peer's MAC numbering includes them.
    SeqNum64_Increment(rp->sequence);
}

// Hands the plaintext on in an event of `id`.
void Deliver(RecordProcess* rp, std::uint16_t id, const char* trace) {
    if (trace) ssl_trace_line(trace, rp->socket);
    auto* ind = static_cast<SslRpContentInd*>(os_block_alloc(sizeof(SslRpContentInd)));
    if (!ind) {
        FreeBlock(&rp->plaintext);
        rp->content_length = 0;
        return;
    }
    // The plaintext block moves into the event; clearing the field keeps destruct and the next
    // record from freeing it.
    ind->data = rp->plaintext;
    ind->length = rp->content_length;
    rp->plaintext = nullptr;
    rp->content_length = 0;
    ssl_event_route(rp->links, rp->socket, ssl_event_new(id, ind));
}

// Reports the status and discards all buffered bytes, including any records behind the failed one.
// The status itself is not cleared, so pending keys arriving later are not taken over.
void ProcessFail(RecordProcess* rp) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_process_process_fail");
    ssl_trace_line("SSL_Srv: %d record Processing failed", rp->socket);
    auto* fail = static_cast<SslRpFailInd*>(os_block_alloc(sizeof(SslRpFailInd)));
    if (fail) {
        fail->status = rp->status;
        ssl_event_route(rp->links, rp->socket, ssl_event_new(SSL_RP_FAIL_IND, fail));
    }
    FreeBlock(&rp->buffer);
    FreeBlock(&rp->plaintext);
    rp->buffered = 0;
    rp->content_length = 0;
}

void MakePendingKeysCurrent(RecordProcess* rp) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_process_make_pending_keys_current");
    ssl_trace_line("SSL_Srv: %d record Changing Receiving CipherSpec", rp->socket);
    // The old context and secret are freed before their fields are overwritten, and the secret is
    // freed with its old length.
    cryptolib_cipher_ctx_free(&rp->cipher);
    ssl_secret_free(&rp->mac_secret, rp->mac_secret_length);
    rp->cipher = rp->pending_cipher;
    rp->mac_secret = rp->pending_mac_secret;
    rp->mac_secret_length = rp->pending_mac_secret_length;
    rp->suite = rp->pending_suite;
    // Emptying the pending fields leaves each context and secret with one owner, so destruct does
    // not free them twice.
    rp->pending_cipher = nullptr;
    rp->pending_mac_secret = nullptr;
    rp->pending_mac_secret_length = 0;
    rp->pending_suite = 0;
}

void SavePendingKeys(RecordProcess* rp, WapEvent* event) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_process_save_pending_keys");
    auto* keys = static_cast<SslPendingKeys*>(event->data);
    if (rp->status || !keys) return;  // deleted with what it carries
    // Keys that arrived earlier but were never made current are freed and replaced.
    cryptolib_cipher_ctx_free(&rp->pending_cipher);
    ssl_secret_free(&rp->pending_mac_secret, rp->pending_mac_secret_length);
    rp->pending_cipher = keys->cipher;
    rp->pending_mac_secret = keys->mac_secret;
    rp->pending_mac_secret_length = keys->secret_length;
    rp->pending_suite = keys->suite;
    // Context and secret now belong to the pending fields. Clearing the record keeps the event's
    // disposal from freeing them.
    std::memset(keys, 0, sizeof *keys);
}

void SaveVersion(RecordProcess* rp, WapEvent* event) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_process_save_version");
    // Takes effect from the next header check, where records of any other version then fail.
    if (auto* v = static_cast<SslRpSetVersion*>(event->data)) rp->version = v->version;
}

void ScktRecvReq(RecordProcess* rp) {
    WapTraceScope t(SSL_TRACE_MACHINE, "SSLServer_rec_process_sckt_recv_req");
    std::uint8_t* m = CM_KMFMes_Alloc(8);
    if (!m) return;
    // Each request takes the next transaction number.
    m[0] = rp->transaction++;
    m[1] = 0x15;  // SCKT_RECV_REQ
    m[2] = rp->socket;
    m[3] = 0x22;
    m[4] = 0;
    m[5] = 0;
    m[6] = 0xFE;
    m[7] = 0xFF;
    ssl_sckt_request_send(rp->links, m);
}

void SetState(RecordProcess* rp, std::uint8_t to) {
    // The trace needs the state being left, so it comes before the assignment.
    ssl_trace_transition(StateName(rp->state), StateName(to), false);
    rp->state = to;
}

// From "Check record completion" until the machine waits again.
void ProcessRecords(RecordProcess* rp) {
    // Goes round again only for handshake or application records without content; any other
    // outcome ends the run. At most one record is thus delivered per receive request, and further
    // bytes stay buffered for the next.
    for (;;) {
        // A whole record left over from earlier data is processed at once, without a socket
        // request.
        if (!CompleteRecordInBuffer(rp)) {
            ScktRecvReq(rp);
            SetState(rp, SSL_RP_STATE_WAIT_FOR_DATA);
            return;
        }
        // No check is needed between the steps, since each tests the status itself. VerifyMac runs
        // even after an error to free the computed MAC.
        CheckHeader(rp);
        DecryptCiphertext(rp);
        CheckPad(rp);
        CalculateMac(rp);
        VerifyMac(rp);
        UpdateBuffers(rp);
        if (rp->status) {
            ProcessFail(rp);
            SetState(rp, SSL_RP_STATE_IDLE);
            return;
        }
        switch (rp->content_type) {
            case SSL_CT_ALERT:
                // An alert without content is not skipped but delivered with null data and length
                // 0.
                Deliver(rp, SSL_RP_ALERT_IND, "SSL_Srv: %d record Alert Received");
                SetState(rp, SSL_RP_STATE_IDLE);
                return;
            case SSL_CT_APPLICATION_DATA:
                // The record has already been removed from the buffer and counted, so the loop
                // moves on to the next one.
                if (rp->content_length == 0) continue;  // skipped
                Deliver(rp, SSL_RP_APPL_DATA_IND, "SSL_Srv: %d record Application data received");
                SetState(rp, SSL_RP_STATE_IDLE);
                return;
            case SSL_CT_CHANGE_CIPHER_SPEC:
                // UpdateBuffers accepted the record, so the error is set and reported here, after
                // the common failure test.
                if (rp->content_length != 1) {
                    rp->status = SSL_ST_DECODE_ERROR;
                    ProcessFail(rp);
                    SetState(rp, SSL_RP_STATE_IDLE);
                    return;
                }
                Deliver(rp, SSL_RP_CCSP_IND, nullptr);
                // The ChangeCipherSpec itself was decrypted and checked under the old keys. The
                // switch comes after it, and the sequence number restarts at 0 for the first
                // record under the new keys.
                MakePendingKeysCurrent(rp);
                SeqNum64_Clear(rp->sequence);
                SetState(rp, SSL_RP_STATE_IDLE);
                return;
            default:  // handshake (the completeness check let no other type through)
                if (rp->content_length == 0) continue;  // skipped
                Deliver(rp, SSL_RP_HANDSHAKE_IND, "SSL_Srv: %d record Handshake message received");
                SetState(rp, SSL_RP_STATE_IDLE);
                return;
        }
    }
}

}  // namespace

void SSLServer_rec_process_construct(RecordProcess* rp, std::uint8_t socket, const SslServerLinks* links) {
    WapTraceScope t(kBuild, "SSLServer_rec_process_construct");
    // Must come before the queue is constructed, or it would wipe the queue. It also leaves the
    // version at 0, so the first record may fix it.
    std::memset(rp, 0, sizeof *rp);
    wap_event_queue_construct(&rp->queue);
    SeqNum64_Clear(rp->sequence);
    rp->socket = socket;
    rp->state = SSL_STATE_NOT_STARTED;
    rp->links = links;
}

void SSLServer_rec_process_destruct(RecordProcess* rp) {
    WapTraceScope t(kBuild, "SSLServer_rec_process_destruct");
    wap_event_queue_destruct(&rp->queue);
    FreeBlock(&rp->buffer);
    FreeBlock(&rp->plaintext);
    // Secrets are freed with their lengths, both the current and the pending one, since keys may
    // have arrived without a ChangeCipherSpec following.
    ssl_secret_free(&rp->mac_secret, rp->mac_secret_length);
    ssl_secret_free(&rp->pending_mac_secret, rp->pending_mac_secret_length);
    FreeBlock(&rp->computed_mac);
    cryptolib_cipher_ctx_free(&rp->cipher);
    cryptolib_cipher_ctx_free(&rp->pending_cipher);
    rp->buffered = 0;
}

void ssl_rec_process_process_events(RecordProcess* rp, WapEvent* event) {
    WapTraceScope t(SSL_TRACE_MACHINE, "ssl_rec_process_process_events");
    if (rp->state == SSL_STATE_NOT_STARTED) rp->state = SSL_RP_STATE_IDLE;
    while (event) {
        int merge = 0;
        // Keys and version are taken in any state and start no record processing, so they can
        // arrive while the machine waits for socket data.
        if (event->id == SSL_RP_PENDING_KEYS) {
            ssl_trace_transition("ANYSTATE", "ANYSTATE", false);
            SavePendingKeys(rp, event);
            wap_event_dispose(event);
        } else if (event->id == SSL_RP_SET_VERSION) {
            ssl_trace_transition("ANYSTATE", "ANYSTATE", false);
            SaveVersion(rp, event);
            wap_event_dispose(event);
        } else if (rp->state == SSL_RP_STATE_IDLE && event->id == SSL_RP_RECV_REQ) {
            ProcessRecords(rp);
            wap_event_dispose(event);
            merge = 1;
        } else if (rp->state == SSL_RP_STATE_WAIT_FOR_DATA && event->id == SSL_RP_PROCESS_REQ) {
            // The new bytes must be in the buffer before the loop looks for a complete record.
            SaveDataToBuffer(rp, event);
            ProcessRecords(rp);
            wap_event_dispose(event);
            merge = 1;
        } else {
            ssl_trace_transition(StateName(rp->state), StateName(rp->state), true);
            // Kept rather than disposed of, because the event is still to be handled in another
            // state.
            wap_event_queue_put(&rp->queue, event);
        }
        // The flag is 1 only after an event that ran the record loop; stored keys, a set version
        // and an event put back all pass 0.
        event = wap_event_queue_get(&rp->queue, merge);
    }
}
