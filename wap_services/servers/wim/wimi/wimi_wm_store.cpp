#include "wimi_wm_store.h"

#include <cstring>
#include <vector>

#include "SimTrace.h"
#include "wim_pemba.h"
#include "wimi_der.h"
#include "wimi_wm_disp.h"

namespace {

// Steps of the certificate operations (the file step awaited).
constexpr std::uint8_t kValueSelected = 205;
constexpr std::uint8_t kValueRead = 206;
constexpr std::uint8_t kValueWritten = 207;
constexpr std::uint8_t kUnusedSelected = 214;
constexpr std::uint8_t kUnusedSelectedAgain = 215;
constexpr std::uint8_t kUnusedRead = 216;
constexpr std::uint8_t kUnusedWritten = 217;
constexpr std::uint8_t kDirSelected = 218;
constexpr std::uint8_t kDirWritten = 219;
constexpr std::uint8_t kDirMeasureSelected = 220;
constexpr std::uint8_t kDirMeasureRead = 221;

constexpr std::uint8_t kUnusedSpace[] = {0x50, 0x33};
constexpr std::size_t kIdMax = 20;
constexpr std::size_t kLabelMax = 32;

int TypeIndex(const WimiSlCert* e) { return e->authority ? 1 : 0; }

// The bytes of a DER length.
std::uint16_t LengthSize(std::uint16_t n) { return n < 0x80 ? 1 : n < 0x100 ? 2 : 3; }
std::uint16_t ElementSize(std::uint16_t content) {
    return static_cast<std::uint16_t>(1 + LengthSize(content) + content);
}

struct Writer {
    std::uint8_t* at;
    std::uint8_t* end;
    bool ok = true;
    void byte(std::uint8_t b) {
        if (at < end) *at++ = b;
        else ok = false;
    }
    void bytes(const std::uint8_t* p, std::uint16_t n) {
        for (std::uint16_t i = 0; i < n; ++i) byte(p[i]);
    }
    void length(std::uint16_t n) {
        if (n >= 0x100) byte(0x82), byte(static_cast<std::uint8_t>(n >> 8)), byte(static_cast<std::uint8_t>(n));
        else if (n >= 0x80) byte(0x81), byte(static_cast<std::uint8_t>(n));
        else byte(static_cast<std::uint8_t>(n));
    }
    void word(std::uint16_t n) { byte(static_cast<std::uint8_t>(n >> 8)), byte(static_cast<std::uint8_t>(n)); }
};

std::uint16_t ContentSize(const WimiSlCert* e, std::uint16_t urlLength) {
    std::uint16_t n = e->valueInDirectory
                          ? static_cast<std::uint16_t>(e->labelLength + 32 +
                                                       ElementSize(ElementSize(ElementSize(urlLength))))
                          : static_cast<std::uint16_t>(e->labelLength + e->pathLength + 48);
    if (e->authority) n = static_cast<std::uint16_t>(n + 3);
    if (e->issuerKeyHashLength) n = static_cast<std::uint16_t>(n + 27);
    if (e->issuerHashLength) n = static_cast<std::uint16_t>(n + e->issuerHashLength + 7);
    if (e->subjectHashLength) n = static_cast<std::uint16_t>(n + e->subjectHashLength + 7);
    return n;
}

// ---- The operations' steps ----

std::uint8_t Failed(WimiSlContext* c, std::uint8_t result) {
    c->result = result;
    const std::uint8_t action = static_cast<std::uint8_t>(c->operation + WIMI_SL_ACT_FAILED);
    wimi_sl_op_end(c);
    return action;
}

std::uint8_t Done(WimiSlContext* c) {
    c->result = WIMI_SL_RES_OK;
    const std::uint8_t action = c->operation;
    wimi_sl_op_end(c);
    return action;
}

// A file step started: wait for it, or end the operation with its failure.
std::uint8_t Sent(WimiSlContext* c, std::uint8_t r) {
    if (r == 0) return WIMI_SL_ACT_WAIT;
    return Failed(c, c->result != WIMI_SL_RES_OK ? c->result : WIMI_SL_RES_UNEXPECTED);
}

std::uint8_t SelectStep(WimiSlContext* c, const std::uint8_t* path, std::uint8_t length, std::uint8_t step,
                        bool size) {
    c->step = step;
    WimiSlBuffer p{const_cast<std::uint8_t*>(path), length};
    c->fileSize = 0;
    return Sent(c, wimi_sl_select_path(c, &p, size ? &c->dirFileSize : nullptr));
}

std::uint8_t ReadWhole(WimiSlContext* c, std::uint8_t step) {
    const std::uint16_t size = c->dirFileSize;
    if (size == 0) return Failed(c, WIMI_SL_RES_CERT_UNREADABLE);
    wim_pemba_free_clear(&c->data.data);
    c->dataCapacity = 0;
    c->data.data = static_cast<std::uint8_t*>(wim_pemba_malloc(size));
    if (!c->data.data) return Failed(c, WIMI_SL_RES_MEMORY);
    c->data.size = size;
    c->dataCapacity = size;
    c->step = step;
    return Sent(c, wimi_sl_read_binary(c, 0, &c->data));
}

std::uint8_t Write(WimiSlContext* c, std::uint16_t offset, std::uint8_t* data, std::uint16_t length,
                   std::uint8_t step) {
    c->storeWrite = {data, length};
    c->step = step;
    return Sent(c, wimi_sl_update_binary(c, offset, &c->storeWrite));
}

std::uint8_t DirSelect(WimiSlContext* c, std::uint8_t step) {
    const WimiSlApp* app = wimi_sl_app_of(c);
    const int t = TypeIndex(c->entry);
    return SelectStep(c, app->freeDirPath[t], app->freeDirPathLength[t], step, step == kDirMeasureSelected);
}

// The store's space check, once the directory's statistics are known.
std::uint8_t StoreCheck(WimiSlContext* c) {
    WimiSlApp* app = wimi_sl_app_of(c);
    WimiSlCert* e = c->entry;
    const int t = TypeIndex(e);
    if (e->valueInDirectory) {
        const auto* url = static_cast<const WimiSlBuffer*>(c->args[0]);
        c->storeEntrySize = wimi_sl_cdf_entry_size(e, url->size);
        if (c->storeEntrySize <= app->freeSize[t]) return DirSelect(c, kDirSelected);
        return Failed(c, app->freeBytes[t] < c->storeEntrySize ? WIMI_SL_RES_CERT_NO_ROOM
                                                               : WIMI_SL_RES_CERT_FRAGMENTED);
    }
    return SelectStep(c, kUnusedSpace, sizeof kUnusedSpace, kUnusedSelected, true);
}

std::uint8_t StoreStart(WimiSlContext* c) {
    const WimiSlApp* app = wimi_sl_app_of(c);
    const int t = TypeIndex(c->entry);
    if (app->freeSize[t] == WIMI_SL_FREE_UNKNOWN || app->freeCount[t] == WIMI_SL_FREE_UNKNOWN)
        return DirSelect(c, kDirMeasureSelected);
    return StoreCheck(c);
}

std::uint8_t StoreChoose(WimiSlContext* c) {
    WimiSlApp* app = wimi_sl_app_of(c);
    WimiSlCert* e = c->entry;
    const int t = TypeIndex(e);
    const auto* value = static_cast<const WimiSlBuffer*>(c->args[0]);
    WimiSlUnusedChoice choice{};
    const std::uint8_t r = wimi_sl_unused_choose(c->data.data, c->data.size, value->size, &choice);
    if (r == WIMI_SL_RES_CERT_UNREADABLE || r == WIMI_SL_RES_CERT_NO_ROOM) return Failed(c, r);
    if (r == 0) {
        std::memcpy(e->path, choice.path, choice.pathLength);
        e->pathLength = choice.pathLength;
        e->valueOffset = choice.valueOffset;
        c->storeUsOffset = choice.entryOffset;
        c->storeLengthOffset = choice.lengthOffset;
        c->storeLengthBytes = choice.lengthBytes;
        c->storeRemaining = choice.remaining;
    }
    c->storeEntrySize = wimi_sl_cdf_entry_size(e, 0);
    if (r == 0 && c->storeEntrySize <= app->freeSize[t])
        return SelectStep(c, e->path, e->pathLength, kValueSelected, false);
    return Failed(c, app->freeBytes[t] < c->storeEntrySize ? WIMI_SL_RES_CERT_NO_ROOM : WIMI_SL_RES_CERT_FRAGMENTED);
}

// The chosen unused-space entry rewritten in the file's copy: the length
// left, right-aligned in the length value's bytes, or the entry erased.
std::uint8_t UnusedRewrite(WimiSlContext* c) {
    std::uint8_t* entry = c->data.data + c->storeUsOffset;
    if (c->storeRemaining == 0) {
        entry[0] = 0x00;
        return Write(c, c->storeUsOffset, entry, 1, kUnusedWritten);
    }
    std::uint8_t* value = entry + c->storeLengthOffset;
    std::uint16_t left = c->storeRemaining;
    for (int i = c->storeLengthBytes - 1; i >= 0; --i) {
        value[i] = static_cast<std::uint8_t>(left);
        left = static_cast<std::uint16_t>(left >> 8);
    }
    return Write(c, static_cast<std::uint16_t>(c->storeUsOffset + c->storeLengthOffset), value, c->storeLengthBytes,
                 kUnusedWritten);
}

std::uint8_t DirEntryWrite(WimiSlContext* c) {
    const WimiSlApp* app = wimi_sl_app_of(c);
    WimiSlCert* e = c->entry;
    const int t = TypeIndex(e);
    const std::uint16_t size = app->freeSize[t];
    const auto* value = static_cast<const WimiSlBuffer*>(c->args[0]);
    wim_pemba_free_clear(&c->data.data);
    c->dataCapacity = 0;
    c->data.data = static_cast<std::uint8_t*>(wim_pemba_malloc(size ? size : 1));
    if (!c->data.data) return Failed(c, WIMI_SL_RES_MEMORY);
    c->data.size = size;
    c->dataCapacity = size;
    const std::uint16_t urlLength = e->valueInDirectory ? value->size : 0;
    if (!wimi_sl_cdf_entry_build(e, e->valueInDirectory ? value->data : nullptr, urlLength, c->data.data, size))
        return Failed(c, WIMI_SL_RES_CERT_NO_ROOM);
    if (e->valueInDirectory)
        e->valueOffset = static_cast<std::uint16_t>(app->freeOffset[t] + c->storeEntrySize - urlLength);
    return Write(c, app->freeOffset[t], c->data.data, size, kDirWritten);
}

std::uint8_t StoreStep(WimiSlContext* c) {
    WimiSlApp* app = wimi_sl_app_of(c);
    WimiSlCert* e = c->entry;
    const int t = TypeIndex(e);
    auto* value = static_cast<WimiSlBuffer*>(c->args[0]);
    switch (c->step) {
        case kDirMeasureSelected: return ReadWhole(c, kDirMeasureRead);
        case kDirMeasureRead:
            if (wimi_sl_cdf_scan(app, t, c->data.data, c->data.size) != 0)
                return Failed(c, WIMI_SL_RES_CERT_UNREADABLE);
            return StoreCheck(c);
        case kUnusedSelected: return ReadWhole(c, kUnusedRead);
        case kUnusedRead: return StoreChoose(c);
        case kValueSelected: return Write(c, e->valueOffset, value->data, value->size, kValueWritten);
        case kValueWritten: return SelectStep(c, kUnusedSpace, sizeof kUnusedSpace, kUnusedSelectedAgain, false);
        case kUnusedSelectedAgain: return UnusedRewrite(c);
        case kUnusedWritten: return DirSelect(c, kDirSelected);
        case kDirSelected: return DirEntryWrite(c);
        case kDirWritten: {
            wimi_sl_cert_id_build(c, e, app->freeOffset[t], app->freeDirIndex[t]);
            e->entryOffset = app->freeOffset[t];
            app->freeSize[t] = WIMI_SL_FREE_UNKNOWN;
            app->freeCount[t] = WIMI_SL_FREE_UNKNOWN;
            ++app->certCount;
            return Done(c);
        }
        default: return Failed(c, WIMI_SL_RES_UNEXPECTED);
    }
}

std::uint8_t DeleteStep(WimiSlContext* c) {
    WimiSlApp* app = wimi_sl_app_of(c);
    WimiSlCert* e = c->entry;
    const int t = TypeIndex(e);
    switch (c->step) {
        case kUnusedSelected: return ReadWhole(c, kUnusedRead);
        case kUnusedRead: {
            std::uint16_t at = 0, size = 0;
            const std::uint16_t need = static_cast<std::uint16_t>(e->pathLength + 14);
            const std::uint8_t r = wimi_sl_unused_free_place(c->data.data, c->data.size, need, &at, &size);
            if (r == WIMI_SL_RES_CERT_UNREADABLE) return Failed(c, r);
            if (r != 0) return DirSelect(c, kDirSelected);
            Writer w{c->data.data + at, c->data.data + at + size};
            w.byte(0x30), w.byte(static_cast<std::uint8_t>(e->pathLength + 12));
            w.byte(0x30), w.byte(static_cast<std::uint8_t>(e->pathLength + 10));
            w.byte(0x04), w.byte(e->pathLength), w.bytes(e->path, e->pathLength);
            w.byte(0x02), w.byte(0x02), w.word(e->valueOffset);
            w.byte(0x80), w.byte(0x02), w.word(e->valueLength);
            while (w.at < w.end) w.byte(0xFF);
            return Write(c, at, c->data.data + at, size, kUnusedWritten);
        }
        case kUnusedWritten: return DirSelect(c, kDirSelected);
        case kDirSelected: {
            // One byte 0x00 erases the entry; the byte the write sends
            // stays in the context's buffer until the answer.
            c->storeLengthBytes = 0;
            return Write(c, e->entryOffset, &c->storeLengthBytes, 1, kDirWritten);
        }
        case kDirWritten: {
            app->freeSize[t] = WIMI_SL_FREE_UNKNOWN;
            app->freeCount[t] = WIMI_SL_FREE_UNKNOWN;
            const std::uint8_t index = static_cast<std::uint8_t>(e - c->certs);
            const std::uint8_t count = app->certCount > WIMI_SL_CERTS ? WIMI_SL_CERTS : app->certCount;
            if (index + 1 < count)
                std::memmove(&c->certs[index], &c->certs[index + 1], (count - index - 1) * sizeof(WimiSlCert));
            if (count) app->certCount = static_cast<std::uint8_t>(count - 1);
            return Done(c);
        }
        default: return Failed(c, WIMI_SL_RES_UNEXPECTED);
    }
}

std::uint8_t ReadStep(WimiSlContext* c) {
    if (c->step == kValueSelected) {
        c->step = kValueRead;
        return Sent(c, wimi_sl_read_binary(c, c->storeValueOffset, static_cast<WimiSlBuffer*>(c->args[2])));
    }
    if (c->step == kValueRead) return Done(c);
    return Failed(c, WIMI_SL_RES_UNEXPECTED);
}

std::uint8_t Step(WimiSlContext* c) {
    switch (c->operation) {
        case WIMI_SL_OP_CERT_WRITE: return ReadStep(c);
        case WIMI_SL_OP_CERT_41: return StoreStep(c);
        case WIMI_SL_OP_CERT_49: return DeleteStep(c);
        default: return Failed(c, WIMI_SL_RES_UNEXPECTED);
    }
}

// The operations' first commands (at the start, or when the queue restarts
// a waiting context).
std::uint8_t Begin(WimiSlContext* c) {
    std::uint8_t action = 0;
    switch (c->operation) {
        case WIMI_SL_OP_CERT_WRITE:
            action = SelectStep(c, c->entry->path, c->entry->pathLength, kValueSelected, false);
            break;
        case WIMI_SL_OP_CERT_41: action = StoreStart(c); break;
        case WIMI_SL_OP_CERT_49:
            action = c->entry->valueInDirectory ? DirSelect(c, kDirSelected)
                                                : SelectStep(c, kUnusedSpace, sizeof kUnusedSpace, kUnusedSelected, true);
            break;
        default: return WIMI_SL_FAILED;
    }
    return action == WIMI_SL_ACT_WAIT ? 0 : WIMI_SL_FAILED;
}

// The operation's own arguments are in the context; its first command is
// built afresh (not resumed as a plain selection).
std::uint8_t Restart(WimiSlContext* c) {
    c->resumed = 0;
    return Begin(c);
}

std::uint8_t Enter(WimiSlContext* c, std::uint8_t operation) {
    c->operation = operation;
    c->result = WIMI_SL_RES_OK;
    c->step = 0;
    if (!wimi_sl_queue_enter(c)) return 0;
    // Ended before any command (the space check of a URL, a failed
    // selection start): the caller learns it now, with the context's result.
    return Begin(c) == 0 ? 0 : WIMI_SL_FAILED;
}

bool Given(const WimiSlBuffer* b) { return b && b->data && b->size; }

void CopyField(std::uint8_t* field, std::uint8_t* length, const WimiSlBuffer* from, std::size_t max) {
    *length = 0;
    if (!Given(from) || from->size > max) return;
    std::memcpy(field, from->data, from->size);
    *length = static_cast<std::uint8_t>(from->size);
}

}  // namespace

void wimi_sl_store_install() {
    wimi_sl_store_step_set(Step);
    wimi_sl_restart_set(WIMI_SL_OP_CERT_WRITE, Restart);
    wimi_sl_restart_set(WIMI_SL_OP_CERT_41, Restart);
    wimi_sl_restart_set(WIMI_SL_OP_CERT_49, Restart);
}

// ---- Operations ----

std::uint8_t wimi_sl_cert_read(WimiSlContext* context, std::uint8_t index, WimiSlBuffer* output) {
    if (!context || !context->certs) return WIMI_SL_NO_CONTEXT;
    if (context->operation != WIMI_SL_OP_NONE) return WIMI_SL_BUSY;
    const WimiSlApp* app = wimi_sl_app_of(context);
    if (!app) return WIMI_SL_NO_APPLICATION;
    if (index >= app->certCount || index >= WIMI_SL_CERTS || !output) return WIMI_SL_BAD_ARGUMENT;
    WimiSlCert* e = &context->certs[index];
    output->size = e->valueLength;
    if (!output->data || e->valueLength == 0 || e->pathLength == 0) return WIMI_SL_BAD_ARGUMENT;
    context->entry = e;
    context->storeValueOffset = e->valueOffset;
    context->args[2] = output;
    return Enter(context, WIMI_SL_OP_CERT_WRITE);
}

std::uint8_t wimi_sl_cert_store_ext(WimiSlContext* context, const WimiSlCertStore* request, WimiSlBuffer* value,
                                    std::uint8_t* newIndex) {
    if (!context || !context->certs || !context->keys) return WIMI_SL_NO_CONTEXT;
    if (context->operation != WIMI_SL_OP_NONE) return WIMI_SL_BUSY;
    WimiSlApp* app = wimi_sl_app_of(context);
    if (!app) return WIMI_SL_NO_APPLICATION;
    if (!request || !Given(request->label) || !Given(value) || !newIndex) return WIMI_SL_BAD_ARGUMENT;
    const WimiSlCertStore& r = *request;
    if (!r.authority && (!Given(r.keyId) || !Given(r.issuerKeyHash))) return WIMI_SL_BAD_ARGUMENT;
    if (r.certType != 1 && r.certType != 2) return WIMI_SL_BAD_ARGUMENT;
    if ((Given(r.keyId) && r.keyId->size != kIdMax) || (Given(r.issuerKeyHash) && r.issuerKeyHash->size != kIdMax))
        return WIMI_SL_BAD_ARGUMENT;
    // The label is written with a one-byte length in 32 bytes of the table.
    if (r.label->size > kLabelMax) return WIMI_SL_BAD_ARGUMENT;
    if (app->certCount >= WIMI_SL_CERTS) return WIMI_SL_TABLE_FULL;
    std::uint8_t keyIndex = 0, keyPin = 0;
    if (!r.authority) {
        int found = -1;
        const std::uint8_t keys = app->keyCount > WIMI_SL_KEYS ? WIMI_SL_KEYS : app->keyCount;
        for (std::uint8_t k = 0; k < keys && found < 0; ++k)
            if (context->keys[k].idLength == r.keyId->size &&
                std::memcmp(context->keys[k].id, r.keyId->data, r.keyId->size) == 0)
                found = k;
        if (found < 0) return WIMI_SL_BAD_ARGUMENT;
        keyIndex = static_cast<std::uint8_t>(found);
        keyPin = context->keys[found].pinIndex;
    }
    const int t = r.authority ? 1 : 0;
    // The directory file is the one recorded with the largest free area;
    // without one there is nowhere to write the entry.
    if (app->freeDirPathLength[t] == 0) return WIMI_SL_BAD_ARGUMENT;
    WimiSlCert* e = &context->certs[app->certCount];
    std::memset(e, 0, sizeof *e);
    CopyField(e->keyId, &e->keyIdLength, r.keyId, kIdMax);
    CopyField(e->label, &e->labelLength, r.label, kLabelMax);
    CopyField(e->issuerKeyHash, &e->issuerKeyHashLength, r.issuerKeyHash, kIdMax);
    CopyField(e->issuerHash, &e->issuerHashLength, r.issuerNameHash, kIdMax);
    CopyField(e->subjectHash, &e->subjectHashLength, r.subjectNameHash, kIdMax);
    e->valueInDirectory = r.url ? 1 : 0;
    e->authority = r.authority ? 1 : 0;
    e->certType = r.certType;
    e->valueLength = value->size;
    e->modifiable = 1;
    e->entryOffset = app->freeOffset[t];
    e->keyIndex = keyIndex;
    e->keyPinIndex = keyPin;
    if (r.url) {
        std::memcpy(e->path, app->freeDirPath[t], app->freeDirPathLength[t]);
        e->pathLength = app->freeDirPathLength[t];
    }
    *newIndex = app->certCount;
    context->entry = e;
    context->args[0] = value;
    context->args[1] = newIndex;
    return Enter(context, WIMI_SL_OP_CERT_41);
}

std::uint8_t wimi_sl_cert_delete(WimiSlContext* context, std::uint8_t index) {
    if (!context || !context->certs) return WIMI_SL_NO_CONTEXT;
    if (context->operation != WIMI_SL_OP_NONE) return WIMI_SL_BUSY;
    const WimiSlApp* app = wimi_sl_app_of(context);
    if (!app) return WIMI_SL_NO_APPLICATION;
    if (index >= app->certCount || index >= WIMI_SL_CERTS) return WIMI_SL_BAD_ARGUMENT;
    WimiSlCert* e = &context->certs[index];
    if (!e->modifiable) return WIMI_SL_NOT_MODIFIABLE;
    // The erasure goes to the directory file recorded with the largest free
    // area; an entry of another directory file of its type (its identifier
    // names the file) is refused rather than a byte of that file erased.
    const int t = TypeIndex(e);
    if (app->freeDirPathLength[t] == 0 || e->idLength != 20 || e->id[11] != app->freeDirIndex[t])
        return WIMI_SL_BAD_ARGUMENT;
    context->entry = e;
    return Enter(context, WIMI_SL_OP_CERT_49);
}

// ---- Parsing and building ----

std::uint16_t wimi_sl_cdf_entry_size(const WimiSlCert* entry, std::uint16_t urlLength) {
    if (!entry) return 0;
    return ElementSize(ContentSize(entry, urlLength));
}

bool wimi_sl_cdf_entry_build(const WimiSlCert* e, const std::uint8_t* url, std::uint16_t urlLength,
                             std::uint8_t* out, std::uint16_t size) {
    if (!e || !out) return false;
    if (e->valueInDirectory && urlLength && !url) return false;
    if (wimi_sl_cdf_entry_size(e, urlLength) > size) return false;
    Writer w{out, out + size};
    w.byte(e->certType == 2 ? 0xA3 : 0x30);
    w.length(ContentSize(e, urlLength));
    w.byte(0x30), w.byte(static_cast<std::uint8_t>(e->labelLength + 6));
    w.byte(0x0C), w.byte(e->labelLength), w.bytes(e->label, e->labelLength);
    w.byte(0x03), w.byte(0x02), w.byte(0x06), w.byte(0x40);
    std::uint16_t l = 22;
    if (e->authority) l = static_cast<std::uint16_t>(l + 3);
    if (e->issuerKeyHashLength) l = static_cast<std::uint16_t>(l + 27);
    if (e->issuerHashLength) l = static_cast<std::uint16_t>(l + e->issuerHashLength + 7);
    if (e->subjectHashLength) l = static_cast<std::uint16_t>(l + e->subjectHashLength + 7);
    w.byte(0x30), w.byte(static_cast<std::uint8_t>(l));
    w.byte(0x04), w.byte(0x14);
    std::uint8_t keyId[20] = {};
    std::memcpy(keyId, e->keyId, e->keyIdLength > 20 ? 20 : e->keyIdLength);
    w.bytes(keyId, 20);
    if (e->authority) w.byte(0x01), w.byte(0x01), w.byte(0xFF);
    auto hash = [&w](std::uint8_t kind, const std::uint8_t* h, std::uint8_t n) {
        if (!n) return;
        w.byte(0x30), w.byte(static_cast<std::uint8_t>(n + 5));
        w.byte(0x02), w.byte(0x01), w.byte(kind);
        w.byte(0x04), w.byte(n), w.bytes(h, n);
    };
    hash(5, e->issuerKeyHash, e->issuerKeyHashLength > 20 ? 20 : e->issuerKeyHashLength);
    hash(6, e->issuerHash, e->issuerHashLength > 20 ? 20 : e->issuerHashLength);
    hash(7, e->subjectHash, e->subjectHashLength > 20 ? 20 : e->subjectHashLength);
    if (e->valueInDirectory) {
        const std::uint16_t ia5 = ElementSize(urlLength);
        const std::uint16_t seq = ElementSize(ia5);
        w.byte(0xA1), w.length(seq);
        w.byte(0x30), w.length(ia5);
        w.byte(0x16), w.length(urlLength), w.bytes(url, urlLength);
    } else {
        const std::uint8_t pl = e->pathLength;
        w.byte(0xA1), w.byte(static_cast<std::uint8_t>(pl + 14));
        w.byte(0x30), w.byte(static_cast<std::uint8_t>(pl + 12));
        w.byte(0x30), w.byte(static_cast<std::uint8_t>(pl + 10));
        w.byte(0x04), w.byte(pl), w.bytes(e->path, pl);
        w.byte(0x02), w.byte(0x02), w.word(e->valueOffset);
        w.byte(0x80), w.byte(0x02), w.word(e->valueLength);
    }
    while (w.at < w.end) w.byte(0xFF);
    return w.ok;
}

std::uint8_t wimi_sl_cdf_scan(WimiSlApp* app, int typeIndex, const std::uint8_t* data, std::uint16_t length) {
    if (!app || typeIndex < 0 || typeIndex > 1) return WIMI_SL_RES_CERT_UNREADABLE;
    const int t = typeIndex;
    app->freeSize[t] = app->freeCount[t] = app->freeBytes[t] = 0;
    WimiDerCursor cursor{};
    if (!data || length == 0 || wimi_der_open(&cursor, {data, length}) != WIMI_DER_OK) {
        app->freeSize[t] = app->freeCount[t] = WIMI_SL_FREE_UNKNOWN;
        return WIMI_SL_RES_CERT_UNREADABLE;
    }
    for (;;) {
        const std::uint16_t offset = static_cast<std::uint16_t>(cursor.position - cursor.start);
        std::uint16_t size = 0;
        const int status = wimi_p15_entry_size(&cursor, &size);
        if (status == WIMI_P15_END) return 0;
        if (status == WIMI_P15_SKIP) {
            ++app->freeCount[t];
            app->freeBytes[t] = static_cast<std::uint16_t>(app->freeBytes[t] + size);
            if (size > app->freeSize[t]) {
                app->freeSize[t] = size;
                app->freeOffset[t] = offset;
            }
            continue;
        }
        if (status != WIMI_DER_OK) break;
    }
    app->freeSize[t] = app->freeCount[t] = WIMI_SL_FREE_UNKNOWN;
    return WIMI_SL_RES_CERT_UNREADABLE;
}

std::uint8_t wimi_sl_unused_choose(const std::uint8_t* data, std::uint16_t length, std::uint16_t valueLength,
                                   WimiSlUnusedChoice* out) {
    if (!out) return WIMI_SL_RES_CERT_UNREADABLE;
    std::memset(out, 0, sizeof *out);
    WimiDerCursor cursor{};
    if (!data || length == 0 || wimi_der_open(&cursor, {data, length}) != WIMI_DER_OK)
        return WIMI_SL_RES_CERT_UNREADABLE;
    // The lengths of all entries summed per path, for the answer when
    // none is large enough alone.
    struct Total {
        WimiBuf path;
        std::uint32_t sum;
    };
    std::vector<Total> totals;
    totals.reserve(3);
    for (;;) {
        const std::uint16_t at = static_cast<std::uint16_t>(cursor.position - cursor.start);
        WimiP15Path path{};
        std::uint16_t lengthOffset = 0, lengthBytes = 0;
        const int status = wimi_p15_unused_space_entry_decode(&cursor, &path, &lengthOffset, &lengthBytes);
        if (status == WIMI_P15_END) break;
        if (status == WIMI_P15_SKIP) continue;
        if (status != WIMI_DER_OK) return WIMI_SL_RES_CERT_UNREADABLE;
        // An entry without a usable path or length names nothing to use.
        if (!path.path.data || path.path.length == 0 || path.path.length > WIMI_SL_PATH_MAX ||
            (path.path.length & 1) || lengthBytes == 0 || lengthBytes > 2)
            continue;
        if (path.length >= valueLength && static_cast<std::uint32_t>(path.index) + path.length <= 0xFFFF) {
            std::memcpy(out->path, path.path.data, path.path.length);
            out->pathLength = static_cast<std::uint8_t>(path.path.length);
            out->entryOffset = at;
            out->lengthOffset = lengthOffset;
            out->lengthBytes = static_cast<std::uint8_t>(lengthBytes);
            out->valueOffset = static_cast<std::uint16_t>(path.index + path.length - valueLength);
            out->remaining = static_cast<std::uint16_t>(path.length - valueLength);
            return 0;
        }
        bool known = false;
        for (Total& total : totals) {
            if (total.path.length == path.path.length &&
                std::memcmp(total.path.data, path.path.data, path.path.length) == 0) {
                total.sum += path.length;
                known = true;
                break;
            }
        }
        if (!known) {
            if (totals.size() == totals.capacity()) totals.reserve(totals.capacity() + 5);
            totals.push_back({path.path, path.length});
        }
    }
    for (const Total& total : totals)
        if (total.sum >= valueLength) return WIMI_SL_RES_CERT_FRAGMENTED;
    return WIMI_SL_RES_CERT_NO_ROOM;
}

std::uint8_t wimi_sl_unused_free_place(const std::uint8_t* data, std::uint16_t length, std::uint16_t need,
                                       std::uint16_t* offset, std::uint16_t* size) {
    WimiDerCursor cursor{};
    if (!data || length == 0 || wimi_der_open(&cursor, {data, length}) != WIMI_DER_OK)
        return WIMI_SL_RES_CERT_UNREADABLE;
    bool found = false;
    for (;;) {
        const std::uint16_t at = static_cast<std::uint16_t>(cursor.position - cursor.start);
        WimiP15Path path{};
        std::uint16_t lo = 0, lb = 0;
        const int status = wimi_p15_unused_space_entry_decode(&cursor, &path, &lo, &lb);
        if (status == WIMI_P15_END) break;
        if (status == WIMI_P15_SKIP) {
            if (!found && path.length >= need) {
                found = true;
                if (offset) *offset = at;
                if (size) *size = path.length;
            }
            continue;
        }
        if (status != WIMI_DER_OK) return WIMI_SL_RES_CERT_UNREADABLE;
    }
    return found ? 0 : 1;
}
