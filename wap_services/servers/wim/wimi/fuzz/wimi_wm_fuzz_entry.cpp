/*
 * Turns a byte string into a run of WIM requests against a faked card and aborts when a request
 * completes twice, a refused one completes at all, or an operation outlives the stop. The request
 * loop, the card's answers and the nonce callback all read through one cursor, so the order of the
 * reads decides what an input means. Send queues a tag for each command, Answers later feeds bytes
 * back for it, and the completion callbacks count themselves by request id through Done. The
 * globals hold the state of one run and are reset by the next, so runs must not overlap.
 */
#include "wimi_wm_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "wim_pemba.h"
#include "wimi_ds.h"
#include "wimi_wm.h"
#include "wimi_wm_disp.h"
#include "wimi_wm_lookup.h"
#include "wimi_wm_sl.h"

namespace {

void CheckAt(bool ok, int line) {
    if (ok) return;
    std::fprintf(stderr, "wimi_wm_fuzz: check at line %d failed\n", line);
    std::abort();
}
// A macro, so that __LINE__ is the line of the failing check and not one inside CheckAt.
#define Check(ok) CheckAt((ok), __LINE__)

// Reading past the end gives 0, so a cut-off input still forms whole requests: the single byte 0
// is a verify of PIN 0 with an empty value.
struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool more() const { return at < size; }
    std::uint8_t next() { return at < size ? data[at++] : 0; }
};

// Tags of commands not yet answered, oldest first. Send only queues, so no answer reaches the
// interface from inside its own call.
std::deque<std::uint8_t> g_pending;
std::map<std::uint32_t, int> g_completions;
std::size_t g_callbacks = 0;

// Counts before it checks, so a second completion aborts inside the offending callback.
void Done(std::uint32_t id) {
    ++g_callbacks;
    ++g_completions[id];
    Check(g_completions[id] == 1);
}

// The cast to one byte loses nothing of the ids used here, which run from 1 to 200.
std::uint8_t Tag(const WimiSlContext* c) { return static_cast<std::uint8_t>(wimi_request_id_of(c)); }
void Send(std::uint8_t tag, std::uint8_t, std::uint16_t length, const std::uint8_t* command) {
    Check(length >= 4 && length <= WIMI_SL_COMMAND_MAX && command);
    g_pending.push_back(tag);
}
void Readers(std::uint8_t) {}
void Power(std::uint8_t) {}
const WimiSlCardAccess kAccess = {Tag, Send, Readers, Power, Power};

void OnStart(std::uint32_t, std::uint8_t) {}
void OnPinStatus(std::uint32_t id, std::uint8_t, std::uint8_t, WimPinStatusRecord* record) {
    Done(id);
    Check(record != nullptr);
    Check(record->state == 0 || record->state == 3 || record->state == 4);
    wim_pemba_free_pin_status_record(record);
}
void OnVerify(std::uint32_t id, std::uint8_t, std::uint8_t) { Done(id); }
void OnPin(std::uint32_t id, std::uint8_t) { Done(id); }
// 128 bytes is the 1024-bit modulus that Tables gives both keys. The block is released for a
// failed signature too.
void OnSignature(std::uint32_t id, std::uint16_t status, std::uint16_t length, std::uint8_t* signature) {
    Done(id);
    Check(status != 0 || (signature && length > 0 && length <= 128));
    wim_pemba_free(signature);
}
void OnCert(std::uint32_t id, std::uint8_t, WimiCertInfo* record) {
    Done(id);
    wim_pemba_free_record(record);
}
// 40 is the valueLength Tables sets for both certificates, so a successful read must deliver that
// whole length.
void OnValue(std::uint32_t id, std::uint8_t status, std::uint8_t, std::uint16_t length, std::uint8_t* value) {
    Done(id);
    Check(status != 0 || length == 40);
    wim_pemba_free(value);
}
void OnSignText(std::uint32_t id, std::uint16_t, std::uint32_t, void* content) {
    Done(id);
    wim_pemba_free(content);
}
Input* g_input = nullptr;
// Hands out a heap copy because the local array ends with the call. It is no completion, so Done
// is not called.
std::uint8_t OnAttribute(std::uint32_t, std::uint8_t* length, std::uint8_t** attribute) {
    std::uint8_t nonce[8];
    for (auto& b : nonce) b = g_input->next();
    *attribute = static_cast<std::uint8_t*>(wim_pemba_memdup(nonce, sizeof nonce));
    *length = sizeof nonce;
    return 0;
}
void OnRecordStatus(void*, WimPinStatusRecord* record) { wim_pemba_free_pin_status_record(record); }

const WimiCallbacks kTable = {OnPinStatus, OnVerify,    OnPin,       OnPin,          OnPin,
                              OnPin,       OnSignature, OnAttribute, OnRecordStatus, {nullptr, nullptr},
                              {nullptr, nullptr, nullptr}};

const std::uint8_t kSerial[] = {1, 2, 3, 4, 5};

// The last byte alone tells the files apart: 01 and 02 for the PINs, 10 and 11 for the keys, 41
// and 42 for the certificates.
void Path(std::uint8_t* path, std::uint8_t& length, std::uint8_t lo) {
    const std::uint8_t p[] = {0x50, 0x15, 0x44, lo};
    std::memcpy(path, p, sizeof p);
    length = sizeof p;
}

// Tables of one open application.
void Tables(WimiSlContext* r) {
    WimiSlApp* app = r->apps;
    r->appIndex = 0;
    app->open = 1;
    app->channel = 1;
    app->reader = 0;
    std::memcpy(app->serial, kSerial, sizeof kSerial);
    app->serialLength = sizeof kSerial;
    app->labelLength = 5;
    std::memcpy(app->label, "WIM-1", 5);
    app->se[0] = 1;
    app->se[2] = 2;
    app->pinCount = 2;
    app->keyCount = 2;
    app->certCount = 2;
    *r->appCount = 1;
    // Entries of the same index belong together: key i is guarded by PIN i, and certificate i
    // carries the id of key i, so the key must be filled before the certificate.
    for (int i = 0; i < 2; ++i) {
        WimiSlPin& p = r->pins[i];
        p.labelLength = 3;
        std::memcpy(p.label, "PIN", 3);
        Path(p.path, p.pathLength, static_cast<std::uint8_t>(1 + i));
        p.reference = static_cast<std::uint8_t>(1 + i);
        p.minLength = 4;
        p.storedLength = 8;
        p.padChar = 0xFF;
        p.flags = i == 0 ? 0x90 : 0x80;
        WimiSlKey& k = r->keys[i];
        k.usage = i == 0 ? 0x20 : 0x40;
        k.modulusBits = 1024;
        k.idLength = 20;
        std::memset(k.id, 0xA0 + i, 20);
        Path(k.path, k.pathLength, static_cast<std::uint8_t>(0x10 + i));
        k.keyType = 1;
        k.keyReference = static_cast<std::uint8_t>(1 + i);
        k.pinIndex = static_cast<std::uint8_t>(i);
        WimiSlCert& c = r->certs[i];
        c.valueLength = 40;
        c.labelLength = 4;
        std::memcpy(c.label, "CERT", 4);
        c.keyIdLength = 20;
        std::memcpy(c.keyId, k.id, 20);
        Path(c.path, c.pathLength, static_cast<std::uint8_t>(0x41 + i));
        c.certType = i == 0 ? 1 : 3;
        c.keyIndex = static_cast<std::uint8_t>(i);
        c.keyPinIndex = static_cast<std::uint8_t>(i);
        wimi_sl_cert_id_build(r, &c, static_cast<std::uint16_t>(i * 60), 1);
    }
}

// Callers here never free what they pass to a request, refused or not; the block goes over to the
// interface.
std::uint8_t* Block(const std::uint8_t* bytes, std::size_t length) {
    return static_cast<std::uint8_t*>(wim_pemba_memdup(bytes, static_cast<std::uint32_t>(length)));
}
// An index of 2 names an entry beyond the two in the tables, which tests the refusal of unknown
// PINs and keys.
std::uint8_t* Id(std::uint8_t type, std::uint8_t index) {
    std::uint8_t id[22] = {6, type, index, 1, 2, 3, 4, 5};
    return Block(id, sizeof id);
}
// A length byte and that many digits: input byte 23 gives 3, '1', '2', '3'. Lengths 0 to 9 fall on
// both sides of the PIN bounds 4 and 8.
std::uint8_t* Value(Input& in) {
    std::uint8_t v[10] = {};
    v[0] = static_cast<std::uint8_t>(in.next() % 10);
    for (int i = 1; i <= v[0]; ++i) v[i] = static_cast<std::uint8_t>('0' + i);
    return Block(v, 1u + v[0]);
}
WimiSignContent* Content(std::uint8_t key, std::uint16_t length, Input& in) {
    auto* r = static_cast<WimiSignContent*>(wim_pemba_calloc(sizeof(WimiSignContent)));
    r->contentLength = length;
    r->keyReference = Id(WIMI_ID_KEY_INDEX, key);
    r->pin = Value(in);
    // Callers ask for at most 1 + 255 = 256 bytes, which this buffer covers.
    std::uint8_t data[300];
    std::memset(data, 0x5A, sizeof data);
    r->content = Block(data, length);
    return r;
}

void Answers(Input& in) {
    while (!g_pending.empty() && in.more()) {
        const std::uint8_t tag = g_pending.front();
        // Taken off before the answer is given, as handling the answer can send the next command
        // and so add to the queue.
        g_pending.pop_front();
        const std::uint8_t length = in.next();
        // The bytes 00 05 report transport error 5 without data; 02 90 00 is an answer made of a
        // status word alone.
        if (length < 2) {
            wimi_card_answer(tag, in.next(), 0, nullptr);
            continue;
        }
        std::uint8_t answer[256];
        for (int i = 0; i < length; ++i) answer[i] = in.next();
        wimi_card_answer(tag, 0, length, Block(answer, length));
    }
}

}  // namespace

std::size_t wimi_wm_fuzz_callbacks() { return g_callbacks; }

int wimi_wm_fuzz_one(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    g_input = &in;
    g_pending.clear();
    g_completions.clear();
    g_callbacks = 0;
    wimi_sl_card_access_set(&kAccess);
    wimi_callbacks_set(&kTable);
    // The start uses id 1, so the requests below count from 2.
    Check(wimi_start(OnStart, 1) == 0);
    const std::uint8_t none[] = {0x10};
    wimi_readers_answer(1, 0, 1, none);
    Check(wimi_interface_state() == WIMI_STATE_READY);
    Tables(wimi_root_context());
    std::uint32_t id = 2;
    std::vector<std::uint32_t> refused;
    while (in.more() && id < 200) {
        const std::uint8_t op = static_cast<std::uint8_t>(in.next() % 11);
        const std::uint8_t which = static_cast<std::uint8_t>(in.next() % 3);
        std::uint8_t status = 0;
        switch (op) {
            case 0: status = wimi_pin_verify(Id(WIMI_ID_PIN_INDEX, which), Value(in), id); break;
            case 1: status = wimi_pin_change(Id(WIMI_ID_PIN_INDEX, which), Value(in), Value(in), id); break;
            case 2: status = wimi_pin_unblock(Id(WIMI_ID_PIN_INDEX, which), Value(in), Value(in), id); break;
            case 3: status = wimi_pin_disable(Id(WIMI_ID_PIN_INDEX, which), Value(in), id); break;
            case 4: status = wimi_pin_enable(Id(WIMI_ID_PIN_INDEX, which), Value(in), id); break;
            case 5:
            case 6:
            case 7: {
                const std::uint8_t purpose = static_cast<std::uint8_t>(op - 4);
                status = wimi_pin_status(purpose, Id(purpose == 2 ? WIMI_ID_KEY_INDEX : WIMI_ID_PIN_INDEX, which), id);
                // PIN status must complete within the call itself, before Answers has fed anything
                // back.
                if (status == 0) Check(g_completions[id] == 1);
                break;
            }
            case 8: status = wimi_sign(Content(which, static_cast<std::uint16_t>(1 + in.next()), in), OnSignature, id); break;
            case 9: {
                std::uint8_t cert[22] = {20, WIMI_ID_CERT};
                // The remainder keeps the index inside the two certificates, so this identifier is
                // one that exists.
                const WimiSlCert& c = wimi_root_context()->certs[which % 2];
                std::memcpy(cert + 2, c.id, 20);
                status = wimi_cert_read(Block(cert, sizeof cert), id, OnCert);
                break;
            }
            case 10: status = wimi_cert_read_by_index(id, Id(WIMI_ID_KEY_INDEX, which), OnValue); break;
        }
        // An odd last-read byte starts a signText before the signature's commands are answered, so
        // two operations overlap. It takes its own id to keep the completion counts apart.
        if (op == 8 && in.more() && (in.data[in.at - 1] & 1)) {
            ++id;
            status = wimi_signtext_start(id, Content(which, 20, in), OnSignText, 1, 3, 0);
        }
        // Refused at once: no completion follows.
        if (status != WIMI_OK && status != WIMI_STARTED) refused.push_back(id);
        Answers(in);
        ++id;
    }
    // Ends what still waits when the input ran out. The callbacks and g_input stay in place until
    // afterwards, as a callback made during the stop would still use them.
    wimi_stop(nullptr, nullptr);
    Check(*wimi_card_op_list() == nullptr);
    Check(*wimi_ds_signtext_list() == nullptr);
    for (const auto& [request, n] : g_completions) Check(n == 1);
    // count() does not insert, whereas operator[] would add an entry for each refused id.
    for (std::uint32_t request : refused) Check(g_completions.count(request) == 0);
    wimi_sl_card_access_set(nullptr);
    wimi_callbacks_set(nullptr);
    g_input = nullptr;
    return 0;
}
