// The vCalendar messages under arbitrary received payloads. The first input
// byte selects a format; the rest is a KMF message's payload whose length
// field is set to those bytes, in a block with room to spare behind it (so
// that a read past the length would find bytes). The unpack either takes
// the payload (it holds the fixed part and every part its lengths claim) or
// leaves the record zeroed; what it took packs again into the same bytes,
// the bytes the format does not carry aside, its texts are terminated, and
// the record frees without leaks.
#include "vcs_cal_msg_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "kmf_msg.h"
#include "vcs_cal_msg.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

template <typename T>
bool Zero(const T& record) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i)
        if (p[i]) return false;
    return true;
}

// Fills a record with bytes that are no record's: the unpack sets every one.
template <typename T>
void Garble(T* record) {
    std::memset(static_cast<void*>(record), 0xA5, sizeof *record);
}

bool Terminated(const ucs2_char* text, std::uint32_t length) {
    return length == 0 ? text == nullptr : text != nullptr && text[length] == 0;
}

// The packed message equals the input over its length, bytes at `skip`
// aside (the input's own there are not carried).
void SameBytes(std::uint8_t* again, const std::uint8_t* in, std::uint32_t length, std::vector<std::uint32_t> skip) {
    Check(again != nullptr && CM_KMFMes_GetLength(again) == length);
    std::vector<std::uint8_t> expected(in, in + length);
    for (std::uint32_t at : skip) expected[at] = again[at];
    Check(std::memcmp(again, expected.data(), length) == 0);
    CM_KMFMes_Free(again);
}

void Status(const std::uint8_t* m, std::uint32_t n) {
    SrvvcsStatus r{7, 7, 7};
    if (!srvvcs_status_msg_unpack(m, &r)) {
        Check(n < SRVVCS_STATUS_MSG_SIZE && Zero(r));
        return;
    }
    Check(n >= SRVVCS_STATUS_MSG_SIZE);
    SameBytes(srvvcs_status_msg_pack(r.id, &r), m, SRVVCS_STATUS_MSG_SIZE, {});
}

void Note(const std::uint8_t* m, std::uint32_t n) {
    SrvvcsNote* r = srvvcs_note_msg_new();
    Check(r != nullptr);
    Garble(r);
    if (!srvvcs_note_msg_unpack(m, r)) {
        Check(Zero(*r));
        srvvcs_obj_msg_free(&r);
        return;
    }
    const std::uint32_t length = srvvcs_note_msg_length(r);
    Check(length <= n);
    Check(Terminated(r->text1, r->length1) && Terminated(r->text2, r->length2) && Terminated(r->text3, r->length3));
    const std::uint32_t block = length - (r->sms ? SRVVCS_SMS_BLOCK_SIZE + r->sms->recipient_length : r->link ? 4 : 0);
    std::vector<std::uint32_t> skip;
    if (r->sms) {
        Check(r->block == 1 && r->kind == SRVVCS_KIND_SMS && !r->link);
        skip = {block + 41, block + 42, block + 43};
        const std::uint8_t bytes = r->sms->recipient_length;
        Check(bytes == 0 ? r->sms->recipient == nullptr : r->sms->recipient[bytes / 2] == 0);
        if (bytes % 2) skip.push_back(length - 1);  // no whole unit
    } else if (r->link) {
        Check(r->block == 1 && r->kind == SRVVCS_KIND_INFRARED_LINK);
        skip = {block + 2, block + 3};
    } else {
        Check(r->block != 1 || (r->kind != SRVVCS_KIND_SMS && r->kind != SRVVCS_KIND_INFRARED_LINK));
    }
    SameBytes(srvvcs_note_msg_pack(r->id, r), m, length, skip);
    srvvcs_obj_msg_free(&r);
    Check(r == nullptr);
}

void Reply(const std::uint8_t* m, std::uint32_t n) {
    SrvvcsNoteReply* r = srvvcs_obj_reply_new();
    Check(r != nullptr);
    Garble(r);
    if (!srvvcs_note_reply_unpack(m, r)) {
        Check(Zero(*r));
        srvvcs_obj_reply_free(&r);
        return;
    }
    const std::uint32_t length = srvvcs_note_reply_length(r);
    Check(length <= n);
    Check(Terminated(r->text1, r->length1) && Terminated(r->text2, r->length2) && Terminated(r->text3, r->length3));
    SameBytes(srvvcs_note_reply_pack(r->id, r), m, length, {});
    srvvcs_obj_reply_free(&r);
    Check(r == nullptr);
}

void Data(const std::uint8_t* m, std::uint32_t n) {
    SrvvcsData* r = srvvcs_data_msg_new();
    Check(r != nullptr);
    Garble(r);
    if (!srvvcs_data_msg_unpack(m, r)) {
        Check(Zero(*r));
        srvvcs_data_msg_free(&r);
        return;
    }
    const std::uint32_t length = SRVVCS_DATA_HEAD_SIZE + r->length;
    Check(length <= n && (r->length == 0) == (r->data == nullptr));
    std::vector<std::uint32_t> skip = {5, 6, 7};
    if (r->kind == 0) skip.push_back(4);  // goes as 3
    std::uint8_t* again = srvvcs_data_msg_pack(r->id, r);
    Check(again != nullptr && (r->kind != 0 || again[4] == SRVVCS_DATA_KIND_DEFAULT));
    SameBytes(again, m, length, skip);
    srvvcs_data_msg_free(&r);
    Check(r == nullptr);
}

}  // namespace

int vcs_cal_msg_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 60000) return 0;
    const auto n = static_cast<std::uint32_t>(size - 1);
    // Room behind the payload, filled with bytes a reader past the length
    // would take for more of the message.
    constexpr std::uint32_t kSpare = 64;
    std::uint8_t* m = CM_KMFMes_Alloc(n + kSpare);
    if (!m) return 0;
    if (n) std::memcpy(m, data + 1, n);
    std::memset(m + n, 0x01, kSpare);
    CM_KMFMes_SetLength(m, static_cast<std::uint16_t>(n));
    switch (data[0] % 4) {
    case 0: Status(m, n); break;
    case 1: Note(m, n); break;
    case 2: Reply(m, n); break;
    default: Data(m, n); break;
    }
    CM_KMFMes_Free(m);
    return 0;
}
