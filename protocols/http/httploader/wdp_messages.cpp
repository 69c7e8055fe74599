#include "wdp_messages.h"

#include <algorithm>
#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"

namespace {

// Sizes of the parts of the messages.
constexpr std::size_t kHandleReqHead = 54;
constexpr std::size_t kBearerItemMax = 116;
constexpr std::size_t kSendAddressPart = 81;  // six, 12, one, 1 + 12, 1 + 48
constexpr std::size_t kIndAddressPart = 93;   // six, 12, one, 1 + 12, 1 + 60

struct Writer {
    std::uint8_t* p;
    std::size_t at;
    void u8(std::uint8_t v) { p[at++] = v; }
    void be16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v >> 8));
        u8(static_cast<std::uint8_t>(v));
    }
    void bytes(const void* b, std::size_t n) {
        if (n) std::memcpy(p + at, b, n);
        at += n;
    }
    void ref(const void* r) { bytes(&r, WDP_REF); }
    // A count byte cut to the limit and that many bytes.
    void counted(std::uint8_t n, const std::uint8_t* b, std::uint8_t limit) {
        n = std::min(n, limit);
        u8(n);
        bytes(b, n);
    }
};

struct Reader {
    const std::uint8_t* p;
    std::size_t length;
    std::size_t at;
    bool ok = true;
    bool has(std::size_t n) {
        if (ok && n <= length - at) return true;
        ok = false;
        return false;
    }
    std::uint8_t u8() { return has(1) ? p[at++] : 0; }
    std::uint16_t be16() {
        const std::uint16_t hi = u8();
        return static_cast<std::uint16_t>(hi << 8 | u8());
    }
    void bytes(void* b, std::size_t n) {
        if (!has(n)) return;
        std::memcpy(b, p + at, n);
        at += n;
    }
    void skip(std::size_t n) {
        if (has(n)) at += n;
    }
    std::uint8_t* ref() {
        std::uint8_t* r = nullptr;
        bytes(&r, WDP_REF);
        return ok ? r : nullptr;
    }
    // Keeps at most `limit` bytes of a counted field, steps over the rest.
    void counted(std::uint8_t* n, std::uint8_t* b, std::uint8_t limit) {
        const std::uint8_t count = u8();
        const std::uint8_t kept = std::min(count, limit);
        bytes(b, kept);
        skip(count - kept);
        *n = ok ? kept : 0;
    }
    wdp_pos end() const { return ok ? p + at : nullptr; }
};

Reader Start(const std::uint8_t* p, std::size_t length, std::uint8_t* tid) {
    Reader r{p, p ? length : 0, 0};
    *tid = r.u8();
    r.u8();  // message id
    return r;
}

// A message of `n` payload bytes with its transaction and message ids.
std::uint8_t* New(std::size_t n, std::uint8_t tid, std::uint8_t id) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!m) return nullptr;
    std::memset(m, 0, n);
    m[0] = tid;
    m[1] = id;
    return m;
}

void SetSize(std::uint8_t* m, std::size_t n) { CM_KMFMes_SetLength(m, static_cast<std::uint16_t>(n)); }

std::uint8_t* CopyOf(const std::uint8_t* p, std::size_t n) {
    auto* c = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n ? n : 1)));
    if (c && n) std::memcpy(c, p, n);
    return c;
}

void FreeData(std::uint8_t** data) {
    if (*data) os_block_dealloc(*data);
    *data = nullptr;
}

void PackItem(Writer& w, const WDP_BearerItem& it) {
    w.u8(it.kind);
    if (it.kind == 1) {
        const std::uint8_t t1 = std::min<std::uint8_t>(it.text1Len, 32), t2 = std::min<std::uint8_t>(it.text2Len, 20);
        w.u8(static_cast<std::uint8_t>(std::min(t1 + t2 + 4, 56)));
        w.bytes(it.bytes, 2);
        w.counted(t1, it.text1, 32);
        w.counted(t2, it.text2, 20);
    } else {
        w.u8(std::min<std::uint8_t>(it.length, kBearerItemMax));
        w.bytes(it.bytes, 12);
        w.counted(it.text1Len, it.text1, 100);
    }
}

void UnpackItem(Reader& r, WDP_BearerItem& it) {
    it.kind = r.u8();
    it.length = r.u8();
    if (it.kind == 1) {
        r.bytes(it.bytes, 2);
        r.counted(&it.text1Len, it.text1, 32);
        r.counted(&it.text2Len, it.text2, 20);
    } else if (it.kind == 2) {
        r.bytes(it.bytes, 12);
        r.counted(&it.text1Len, it.text1, 100);
    } else {
        r.ok = false;
    }
}

}  // namespace

// ---- Handles ----

std::uint8_t* wdp_handle_req_pack(std::uint8_t id, const WDP_HandleReqRecord* r) {
    const std::uint8_t items = std::min(r->itemCount, WDP_BEARER_ITEMS_MAX);
    std::uint8_t* m = New(kHandleReqHead + kBearerItemMax * items, r->tid, id);
    if (!m) return nullptr;
    Writer w{m, 2};
    w.u8(r->mode);
    w.bytes(r->params, 8);
    w.bytes(r->field12, 12);
    w.u8(r->byte23);
    w.counted(r->addressLen, r->address, WDP_ADDRESS_MAX);
    w.counted(r->nameLen, r->name, WDP_HANDLE_NAME_MAX);
    w.u8(items);
    for (std::uint8_t i = 0; i < items; ++i) PackItem(w, r->items[i]);
    return m;
}

wdp_pos wdp_handle_req_unpack(const std::uint8_t* p, std::size_t length, WDP_HandleReqRecord* r) {
    *r = WDP_HandleReqRecord{};
    Reader rd = Start(p, length, &r->tid);
    r->mode = rd.u8();
    rd.bytes(r->params, 8);
    rd.bytes(r->field12, 12);
    r->byte23 = rd.u8();
    rd.counted(&r->addressLen, r->address, WDP_ADDRESS_MAX);
    rd.counted(&r->nameLen, r->name, WDP_HANDLE_NAME_MAX);
    const std::uint8_t count = std::min(rd.u8(), WDP_BEARER_ITEMS_MAX);
    if (rd.ok && count) {
        r->items = static_cast<WDP_BearerItem*>(os_block_alloc(sizeof(WDP_BearerItem) * count));
        if (!r->items) return nullptr;
        std::memset(static_cast<void*>(r->items), 0, sizeof(WDP_BearerItem) * count);
        r->itemCount = count;
        for (std::uint8_t i = 0; i < count && rd.ok; ++i) UnpackItem(rd, r->items[i]);
    }
    if (!rd.ok) wdp_handle_req_free(r);
    return rd.end();
}

void wdp_handle_req_free(WDP_HandleReqRecord* r) {
    if (r->items) os_block_dealloc(r->items);
    r->items = nullptr;
    r->itemCount = 0;
}

namespace {

std::uint8_t* PackHandleResp(std::uint8_t id, const WDP_HandleRespRecord* r, std::uint8_t fixed4) {
    std::uint8_t* m = New(7, r->tid, id);
    if (!m) return nullptr;
    Writer w{m, 2};
    w.u8(r->b2);
    w.u8(r->b3);
    w.u8(fixed4);
    w.be16(r->value);
    return m;
}

wdp_pos UnpackHandleResp(const std::uint8_t* p, std::size_t length, WDP_HandleRespRecord* r) {
    *r = WDP_HandleRespRecord{};
    Reader rd = Start(p, length, &r->tid);
    r->b2 = rd.u8();
    r->b3 = rd.u8();
    r->b4 = rd.u8();
    r->value = rd.be16();
    return rd.end();
}

std::uint8_t* PackRelease(std::uint8_t id, const WDP_HandleReleaseRecord* r) {
    std::uint8_t* m = New(5, r->tid, id);
    if (!m) return nullptr;
    m[2] = r->handle;
    m[3] = r->b3;
    m[4] = r->b4;
    return m;
}

wdp_pos UnpackRelease(const std::uint8_t* p, std::size_t length, WDP_HandleReleaseRecord* r) {
    *r = WDP_HandleReleaseRecord{};
    Reader rd = Start(p, length, &r->tid);
    r->handle = rd.u8();
    r->b3 = rd.u8();
    r->b4 = rd.u8();
    return rd.end();
}

}  // namespace

std::uint8_t* wdp_handle_ok_resp_pack(std::uint8_t id, const WDP_HandleRespRecord* r) { return PackHandleResp(id, r, 0); }
std::uint8_t* wdp_handle_fail_resp_pack(std::uint8_t id, const WDP_HandleRespRecord* r) { return PackHandleResp(id, r, 1); }
wdp_pos wdp_handle_resp_unpack(const std::uint8_t* p, std::size_t n, WDP_HandleRespRecord* r) {
    return UnpackHandleResp(p, n, r);
}
wdp_pos wdp_handle_fail_resp_unpack(const std::uint8_t* p, std::size_t n, WDP_HandleRespRecord* r) {
    return UnpackHandleResp(p, n, r);
}
std::uint8_t* wdp_handle_release_req_pack(std::uint8_t id, const WDP_HandleReleaseRecord* r) { return PackRelease(id, r); }
std::uint8_t* wdp_handle_release_resp_pack(std::uint8_t id, const WDP_HandleReleaseRecord* r) { return PackRelease(id, r); }
wdp_pos wdp_handle_release_req_unpack(const std::uint8_t* p, std::size_t n, WDP_HandleReleaseRecord* r) {
    return UnpackRelease(p, n, r);
}
wdp_pos wdp_handle_release_resp_unpack(const std::uint8_t* p, std::size_t n, WDP_HandleReleaseRecord* r) {
    return UnpackRelease(p, n, r);
}

// ---- Sending ----

namespace {

void PackSendAddress(Writer& w, const WDP_SendRecord* r) {
    w.bytes(r->six, 6);
    w.bytes(r->field12, 12);
    w.u8(r->byte);
    w.counted(r->addressLen, r->address, WDP_ADDRESS_MAX);
    w.counted(r->nameLen, r->name, WDP_SEND_NAME_MAX);
}

void UnpackSendAddress(Reader& rd, WDP_SendRecord* r) {
    rd.bytes(r->six, 6);
    rd.bytes(r->field12, 12);
    r->byte = rd.u8();
    rd.counted(&r->addressLen, r->address, WDP_ADDRESS_MAX);
    rd.counted(&r->nameLen, r->name, WDP_SEND_NAME_MAX);
}

}  // namespace

std::uint8_t* wdp_unitdata_inline_req_pack(std::uint8_t id, WDP_SendRecord* r) {
    std::uint8_t* m = New(6 + r->dataLength + kSendAddressPart, r->tid, id);
    if (m) {
        Writer w{m, 2};
        w.u8(r->form);
        w.u8(r->byte3);
        w.be16(r->dataLength);
        w.bytes(r->data, r->data ? r->dataLength : 0);
        if (r->form == 0) PackSendAddress(w, r);
        SetSize(m, 6 + r->dataLength + (r->form == 0 ? kSendAddressPart : 0));
    }
    FreeData(&r->data);
    return m;
}

wdp_pos wdp_unitdata_inline_req_unpack(const std::uint8_t* p, std::size_t length, WDP_SendRecord* r) {
    *r = WDP_SendRecord{};
    Reader rd = Start(p, length, &r->tid);
    r->form = rd.u8();
    r->byte3 = rd.u8();
    r->dataLength = rd.be16();
    if (rd.has(r->dataLength)) {
        r->data = CopyOf(p + rd.at, r->dataLength);
        if (!r->data) return nullptr;
        rd.at += r->dataLength;
    }
    if (r->form == 0) UnpackSendAddress(rd, r);
    if (!rd.ok) FreeData(&r->data);
    return rd.end();
}

std::uint8_t* wdp_unitdata_req_pack(std::uint8_t id, const WDP_SendRecord* r) {
    std::uint8_t* m = New(8 + WDP_REF + kSendAddressPart, r->tid, id);
    if (!m) return nullptr;
    Writer w{m, 2};
    w.u8(r->form);
    w.u8(r->byte3);
    w.be16(r->dataLength);
    w.bytes(r->refBytes, 2);
    w.ref(r->data);
    if (r->form == 0) PackSendAddress(w, r);
    SetSize(m, 8 + WDP_REF + (r->form == 0 ? kSendAddressPart : 0));
    return m;
}

wdp_pos wdp_unitdata_req_unpack(const std::uint8_t* p, std::size_t length, WDP_SendRecord* r) {
    *r = WDP_SendRecord{};
    Reader rd = Start(p, length, &r->tid);
    r->form = rd.u8();
    r->byte3 = rd.u8();
    r->dataLength = rd.be16();
    rd.bytes(r->refBytes, 2);
    r->data = rd.ref();
    if (r->form == 0) UnpackSendAddress(rd, r);
    if (!rd.ok) r->data = nullptr;
    return rd.end();
}

std::uint8_t* wdp_unitdata_ok_resp_pack(std::uint8_t id, const WDP_UnitdataRespRecord* r) {
    std::uint8_t* m = New(5, r->tid, id);
    if (!m) return nullptr;
    Writer w{m, 2};
    w.u8(r->handle);
    w.be16(r->value);
    return m;
}

wdp_pos wdp_unitdata_ok_resp_unpack(const std::uint8_t* p, std::size_t length, WDP_UnitdataRespRecord* r) {
    *r = WDP_UnitdataRespRecord{};
    Reader rd = Start(p, length, &r->tid);
    r->handle = rd.u8();
    r->value = rd.be16();
    return rd.end();
}

std::uint8_t* wdp_unitdata_fail_resp_pack(std::uint8_t id, const WDP_UnitdataRespRecord* r) {
    std::uint8_t* m = New(5, r->tid, id);
    if (!m) return nullptr;
    m[2] = r->handle;
    m[3] = r->status;
    m[4] = r->status == 8 ? r->extra : 0;
    return m;
}

wdp_pos wdp_unitdata_fail_resp_unpack(const std::uint8_t* p, std::size_t length, WDP_UnitdataRespRecord* r) {
    *r = WDP_UnitdataRespRecord{};
    Reader rd = Start(p, length, &r->tid);
    r->handle = rd.u8();
    r->status = rd.u8();
    r->extra = rd.u8();
    return rd.end();
}

std::uint8_t* wdp_unitdata_sent_ind_pack(std::uint8_t id, const WDP_SentIndRecord* r) {
    std::uint8_t* m = New(7, r->tid, id);
    if (!m) return nullptr;
    Writer w{m, 2};
    w.u8(r->handle);
    w.be16(r->requestValue);
    w.be16(r->bearerValue);
    return m;
}

wdp_pos wdp_unitdata_sent_ind_unpack(const std::uint8_t* p, std::size_t length, WDP_SentIndRecord* r) {
    *r = WDP_SentIndRecord{};
    Reader rd = Start(p, length, &r->tid);
    r->handle = rd.u8();
    r->requestValue = rd.be16();
    r->bearerValue = rd.be16();
    return rd.end();
}

std::uint8_t* wdp_unitdata_error_ind_pack(std::uint8_t id, const WDP_ErrorIndRecord* r) {
    std::uint8_t* m = New(94, r->tid, id);
    if (!m) return nullptr;
    Writer w{m, 2};
    w.u8(r->handle);
    w.u8(2);
    w.be16(r->value);
    w.u8(r->cause);
    w.counted(r->count, r->bytes, WDP_ERROR_BYTES_MAX);
    return m;
}

wdp_pos wdp_unitdata_error_ind_unpack(const std::uint8_t* p, std::size_t length, WDP_ErrorIndRecord* r) {
    *r = WDP_ErrorIndRecord{};
    Reader rd = Start(p, length, &r->tid);
    r->handle = rd.u8();
    r->b3 = rd.u8();
    r->value = rd.be16();
    r->cause = rd.u8();
    rd.counted(&r->count, r->bytes, WDP_ERROR_BYTES_MAX);
    return rd.end();
}

// ---- Received data ----

namespace {

void PackIndAddress(Writer& w, const WDP_UnitdataRecord* r) {
    w.bytes(r->six, 6);
    w.bytes(r->field12, 12);
    w.u8(r->byte);
    w.counted(r->addressLen, r->address, WDP_ADDRESS_MAX);
    w.counted(r->extraLen, r->extra, WDP_EXTRA_MAX);
}

void UnpackIndAddress(Reader& rd, WDP_UnitdataRecord* r) {
    rd.bytes(r->six, 6);
    rd.bytes(r->field12, 12);
    r->byte = rd.u8();
    rd.counted(&r->addressLen, r->address, WDP_ADDRESS_MAX);
    rd.counted(&r->extraLen, r->extra, WDP_EXTRA_MAX);
}

}  // namespace

std::uint8_t* wdp_unitdata_inline_ind_pack(std::uint8_t id, WDP_UnitdataRecord* r) {
    std::uint8_t* m = New(10 + r->dataLength + kIndAddressPart, 0, id);
    if (m) {
        Writer w{m, 2};
        w.u8(r->handle);
        w.bytes(r->port, 2);
        w.u8(r->truncated);
        w.u8(r->coding);
        w.be16(r->dataLength);
        w.bytes(r->data, r->data ? r->dataLength : 0);
        w.u8(r->hasAddress);
        if (r->hasAddress) PackIndAddress(w, r);
        SetSize(m, 10 + r->dataLength + (r->hasAddress ? kIndAddressPart : 0));
    }
    FreeData(&r->data);
    return m;
}

wdp_pos wdp_unitdata_inline_ind_unpack(const std::uint8_t* p, std::size_t length, WDP_UnitdataRecord* r) {
    *r = WDP_UnitdataRecord{};
    Reader rd = Start(p, length, &r->tid);
    r->handle = rd.u8();
    rd.bytes(r->port, 2);
    r->truncated = rd.u8();
    r->coding = rd.u8();
    r->dataLength = rd.be16();
    if (rd.has(r->dataLength)) {
        r->data = CopyOf(p + rd.at, r->dataLength);
        if (!r->data) return nullptr;
        rd.at += r->dataLength;
    }
    r->hasAddress = rd.u8();
    if (r->hasAddress) UnpackIndAddress(rd, r);
    if (!rd.ok) FreeData(&r->data);
    return rd.end();
}

std::uint8_t* wdp_unitdata_ind_pack(std::uint8_t id, const WDP_UnitdataRecord* r) {
    std::uint8_t* m = New(10 + WDP_REF + kIndAddressPart, 0, id);
    if (!m) return nullptr;
    Writer w{m, 2};
    w.u8(r->handle);
    w.bytes(r->port, 2);
    w.u8(r->coding);
    w.be16(r->dataLength);
    w.ref(r->data);
    w.u8(r->truncated);
    w.u8(r->hasAddress);
    if (r->hasAddress) PackIndAddress(w, r);
    SetSize(m, 10 + WDP_REF + (r->hasAddress ? kIndAddressPart : 0));
    return m;
}

wdp_pos wdp_unitdata_ind_unpack(const std::uint8_t* p, std::size_t length, WDP_UnitdataRecord* r) {
    *r = WDP_UnitdataRecord{};
    Reader rd = Start(p, length, &r->tid);
    r->handle = rd.u8();
    rd.bytes(r->port, 2);
    r->coding = rd.u8();
    r->dataLength = rd.be16();
    r->data = rd.ref();
    r->truncated = rd.u8();
    r->hasAddress = rd.u8();
    if (r->hasAddress) UnpackIndAddress(rd, r);
    if (!rd.ok) r->data = nullptr;
    return rd.end();
}

// ---- Marks and addresses ----

namespace {

std::uint8_t* PackMarkResp(std::uint8_t id, const WDP_HandleMarkRecord* r) {
    std::uint8_t* m = New(5, r->tid, id);
    if (!m) return nullptr;
    m[2] = r->state;
    m[3] = r->handle;
    m[4] = r->status;
    return m;
}

wdp_pos UnpackMarkResp(const std::uint8_t* p, std::size_t length, WDP_HandleMarkRecord* r) {
    *r = WDP_HandleMarkRecord{};
    Reader rd = Start(p, length, &r->tid);
    r->state = rd.u8();
    r->handle = rd.u8();
    r->status = rd.u8();
    return rd.end();
}

}  // namespace

std::uint8_t* wdp_handle_mark_req_pack(std::uint8_t id, const WDP_HandleMarkRecord* r) {
    std::uint8_t* m = New(4, r->tid, id);
    if (!m) return nullptr;
    m[2] = r->handle;
    m[3] = r->value;
    return m;
}

wdp_pos wdp_handle_mark_req_unpack(const std::uint8_t* p, std::size_t length, WDP_HandleMarkRecord* r) {
    *r = WDP_HandleMarkRecord{};
    Reader rd = Start(p, length, &r->tid);
    r->handle = rd.u8();
    r->value = rd.u8();
    return rd.end();
}

std::uint8_t* wdp_handle_mark_resp_pack(std::uint8_t id, const WDP_HandleMarkRecord* r) { return PackMarkResp(id, r); }
wdp_pos wdp_handle_mark_resp_unpack(const std::uint8_t* p, std::size_t n, WDP_HandleMarkRecord* r) {
    return UnpackMarkResp(p, n, r);
}

std::uint8_t* wdp_short_req_build(std::uint8_t id, const WDP_HandleMarkRecord* r) {
    std::uint8_t* m = New(3, r->tid, id);
    if (m) m[2] = r->handle;
    return m;
}

wdp_pos wdp_handle_unmark_req_unpack(const std::uint8_t* p, std::size_t length, WDP_HandleMarkRecord* r) {
    *r = WDP_HandleMarkRecord{};
    Reader rd = Start(p, length, &r->tid);
    r->handle = rd.u8();
    return rd.end();
}

std::uint8_t* wdp_handle_unmark_resp_pack(std::uint8_t id, const WDP_HandleMarkRecord* r) { return PackMarkResp(id, r); }
wdp_pos wdp_handle_unmark_resp_unpack(const std::uint8_t* p, std::size_t n, WDP_HandleMarkRecord* r) {
    return UnpackMarkResp(p, n, r);
}

std::uint8_t* wdp_handle_address_req_pack(std::uint8_t id, const WDP_HandleAddressRecord* r) {
    const std::size_t size = r->kind == 0x28 ? 22 : (r->kind == 0x29 || r->kind == 0x2A) ? 8 : 4;
    std::uint8_t* m = New(size, r->tid, id);
    if (!m) return nullptr;
    Writer w{m, 2};
    w.u8(r->handle);
    w.u8(r->kind);
    if (r->kind == 0x28) {
        w.be16(r->value);
        w.u8(r->b6);
        w.u8(r->b7);
        const std::uint8_t n = std::min(r->addressLen, WDP_ADDRESS_MAX);
        w.u8(n);
        w.u8(r->b9);
        w.bytes(r->address, n);
    } else if (r->kind == 0x29) {
        w.be16(r->value);
        w.u8(r->b6);
    } else if (r->kind == 0x2A) {
        w.u8(r->b6);
    }
    return m;
}

wdp_pos wdp_handle_address_req_unpack(const std::uint8_t* p, std::size_t length, WDP_HandleAddressRecord* r) {
    *r = WDP_HandleAddressRecord{};
    Reader rd = Start(p, length, &r->tid);
    r->handle = rd.u8();
    r->kind = rd.u8();
    if (r->kind == 0x28) {
        r->value = rd.be16();
        r->b6 = rd.u8();
        r->b7 = rd.u8();
        const std::uint8_t count = rd.u8();
        r->b9 = rd.u8();
        r->addressLen = std::min(count, WDP_ADDRESS_MAX);
        rd.bytes(r->address, r->addressLen);
        rd.skip(count - r->addressLen);
        if (!rd.ok) r->addressLen = 0;
    } else if (r->kind == 0x29) {
        r->value = rd.be16();
        r->b6 = rd.u8();
    } else if (r->kind == 0x2A) {
        r->b6 = rd.u8();
    }
    return rd.end();
}

std::uint8_t* wdp_handle_address_resp_pack(std::uint8_t id, const WDP_HandleAddressRecord* r) {
    std::uint8_t* m = New(4, r->tid, id);
    if (!m) return nullptr;
    m[2] = r->handle;
    m[3] = r->status;
    return m;
}

wdp_pos wdp_handle_address_resp_unpack(const std::uint8_t* p, std::size_t length, WDP_HandleAddressRecord* r) {
    *r = WDP_HandleAddressRecord{};
    Reader rd = Start(p, length, &r->tid);
    r->handle = rd.u8();
    r->status = rd.u8();
    return rd.end();
}
