/*
 * Serves one lookup at a time on a tree stored flat, as one status byte per record. Request checks
 * and copies the message, then sends the object one event per stage: work block, move, read.
 * ReadDone builds the answer from the same work block. A non-null work pointer marks the service
 * as busy, so every ending frees the block before it replies. Transaction number, proxy and move
 * parameters are kept outside the block and outlive it.
 */
#include "info_num_service.h"

#include <cstring>

#include "kmf_msg.h"
#include "os_mem.h"
#include "ucs2.h"

namespace {

InfoNumService* Self(void* o) { return static_cast<InfoNumService*>(o); }

// ---- The moves ----

struct Tree {
    const std::uint8_t* table;
    int count;
    std::uint8_t filter;

    // An index outside the table reads as level 0, so the move can probe a neighbour without a
    // range test of its own.
    int Level(int i) const { return i >= 0 && i < count ? table[i] & INFO_NUM_LEVEL_MASK : 0; }
    bool Hidden(int i) const { return i >= 0 && i < count && (table[i] & INFO_NUM_NETWORK) != 0; }
    bool Selectable(int i) const { return !((filter & 1) && Hidden(i)); }
};

// One step of `direction` (+1 or -1) inside the group [first, last],
// wrapping at its ends.
int Step(int g, int direction, int first, int last) {
    g += direction;
    if (g > last) return first;
    if (g < first) return last;
    return g;
}

}  // namespace

std::uint8_t info_num_navigate(const std::uint8_t* table, std::uint8_t count, std::uint8_t* index,
                               std::uint8_t flags, std::uint8_t steps, std::uint8_t filter) {
    const Tree t{table, count, filter};
    const int a = *index;
    if (!table || a >= count) return 1;
    const int c = t.Level(a);

    // The group: the parent before a, the first index after it, and the
    // last index of a's level before a lower level begins.
    int p = 0;
    // The nearest earlier entry one level up is the parent. For level 1, or when none is found, p
    // stays 0.
    if (c > 1) {
        for (int i = a - 1; i >= 0; --i) {
            if (t.Level(i) == c - 1) {
                p = i;
                break;
            }
        }
    }
    const int d = c == 1 ? 0 : p + 1;
    // Deeper entries are passed over and a lower level ends the group. With levels 1 2 3 2 1 and a
    // = 1, p is 0, d is 1 and f becomes 3: the group is records 1 to 3, although record 2 is a
    // child.
    int f = a;
    for (int i = a + 1; i < count; ++i) {
        const int level = t.Level(i);
        if (level != 0 && level < c) break;
        if (level == c) f = i;
    }
    // a may lie before d (a level without its parent): the group then
    // starts at a.
    const int first = d <= a ? d : a;
    // Counts positions, deeper ones included, so that many steps bring h back to g. An entry alone
    // on its level thus finds itself, and a group with nothing selectable ends the search.
    const int round = f - first + 1;

    int g = a;
    const int direction = flags & INFO_NUM_FORWARD ? 1 : flags & INFO_NUM_BACKWARD ? -1 : 0;
    if (direction != 0) {
        for (unsigned s = 0; s < steps; ++s) {
            int h = g;
            bool found = false;
            for (int k = 0; k < round; ++k) {
                h = Step(h, direction, first, f);
                if (t.Selectable(h) && t.Level(h) == c) {
                    found = true;
                    break;
                }
            }
            if (!found) break;
            g = h;
        }
    }

    int e;
    if (flags & INFO_NUM_PARENT) {
        // A parent found by the search is one level higher, so an equal level means p is still its
        // starting value and there is no parent.
        if (t.Level(p) == c) return 1;
        e = p;
    } else {
        e = flags & INFO_NUM_FIRST_CHILD ? g + 1 : g;
    }
    // Past the file: no record there.
    if (e >= count) {
        *index = static_cast<std::uint8_t>(count);
        // Success with an index that no record has; the range test in NavigateRead turns it into a
        // "none" answer.
        return 0;
    }

    if ((flags & INFO_NUM_SKIP_HIDDEN) && filter != 0) {
        if (e == f && t.Hidden(f)) return 1;
        if (t.Hidden(e)) {
            int h = e;
            bool found = false;
            // The search runs forward whatever the direction bits say, and wraps from f to first.
            // It fails as soon as it stands on f and f is hidden; otherwise count + 1 turns bound
            // it.
            for (int k = 0; k < count + 1; ++k) {
                h = h >= f || h < first ? first : h + 1;
                if (h == f && t.Hidden(f)) return 1;
                if (t.Selectable(h) && t.Level(h) == c) {
                    found = true;
                    break;
                }
            }
            if (!found) return 1;
            e = h;
        }
    }
    if (t.Selectable(a) && !t.Selectable(e)) e = a;
    *index = static_cast<std::uint8_t>(e);
    return 0;
}

namespace {

// ---- Replies ----

void SendReply(InfoNumService* s, std::uint8_t* answer, std::uint16_t length) {
    // The field is emptied before the send, so the proxy is handed over once and no later reply
    // reuses it.
    void* proxy = s->requester;
    s->requester = nullptr;
    sim_srv_answer_send(&s->base, proxy, answer, length);
}

std::uint8_t* NoneAnswer(std::uint8_t transaction) {
    std::uint8_t* a = CM_KMFMes_Alloc(INFO_NUM_NONE_SIZE);
    if (!a) return nullptr;
    std::memset(a, 0, INFO_NUM_NONE_SIZE);
    a[0] = transaction;
    a[1] = INFO_NUM_REPLY;
    a[2] = INFO_NUM_SERVICE_TYPE;
    a[3] = INFO_NUM_NONE;
    return a;
}

// "None" to a requester at once, the request freed.
void RefuseNow(InfoNumService* s, void* proxy, std::uint8_t* request) {
    // The transaction number is read before the request is freed; an empty request gives 0. The
    // service's own requester and work are left alone, as they may belong to a request still
    // waiting for its record.
    const std::uint32_t n = kmf_payload_available(request);
    std::uint8_t* a = NoneAnswer(n > 0 ? request[0] : 0);
    CM_KMFMes_Free(request);
    sim_srv_answer_send(&s->base, proxy, a, INFO_NUM_NONE_SIZE);
}

// "None" to the request being served; its work records freed.
void EndNone(InfoNumService* s) {
    // Frees first, so the service is idle before the reply leaves. The transaction number is not
    // in the work block and survives.
    ooc_send0(s, INFO_NUM_SERVICE_WORK_FREE);
    SendReply(s, NoneAnswer(s->transaction), INFO_NUM_NONE_SIZE);
}

// 8-bit characters of the card to UCS-2 through the code table; the count
// taken ends at a zero character.
std::uint8_t Convert(const std::uint8_t* bytes, std::uint8_t length, ucs2_char* out) {
    // length must not exceed INFO_NUM_NAME_MAX, and out needs length + 1 places; ReadDone limits
    // both lengths before it calls.
    char text[INFO_NUM_NAME_MAX + 1];
    std::memcpy(text, bytes, length);
    text[length] = 0;
    ucs2_from_ascii(out, text, length);
    out[length] = 0;
    return static_cast<std::uint8_t>(ucs2_strlen(out));
}

// ---- Events ----

// 0x34B3 (storage or none, value, server), sent to the class.
OocWord Create(void*, std::uint16_t, OocWord storage, OocWord value, OocWord server) {
    auto* s = ooc_as<InfoNumService>(storage);
    if (!s) s = static_cast<InfoNumService*>(os_block_alloc(sizeof(InfoNumService)));
    if (!s) return 0;
    std::memset(s, 0, sizeof *s);
    s->base.cls = &InfoNumService_Class;
    s->base.server = ooc_as<SIM_Server>(server);
    s->base.queue = ooc_as<ReqMsgQueue>(value);
    return ooc_ptr(s);
}

OocWord WorkNew(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InfoNumService* s = Self(o);
    if (!s->work) s->work = static_cast<InfoNumWork*>(os_block_alloc(sizeof(InfoNumWork)));
    if (s->work) std::memset(s->work, 0, sizeof *s->work);
    return ooc_ptr(s->work);
}

OocWord WorkFree(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InfoNumService* s = Self(o);
    if (s->work) os_block_dealloc(s->work);
    s->work = nullptr;
    return 0;
}

// 0x34B6: the move of the request being served, on the server's table.
OocWord Navigate(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InfoNumService* s = Self(o);
    // params holds request bytes 2 to 7, so params[2] is byte 4, the index, which the move
    // overwrites with its result; flags, steps and filter follow it.
    return info_num_navigate(sim_srv_info_num_table(), sim_srv_info_num_count(), &s->params[2], s->params[3],
                             s->params[4], s->params[5]);
}

// 0x34B2: the move, then the read of the record it gives.
OocWord NavigateRead(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    InfoNumService* s = Self(o);
    s->nav_failed = static_cast<std::uint8_t>(ooc_send0(s, INFO_NUM_SERVICE_NAVIGATE) != 0);
    const std::uint8_t index = s->params[2];
    if (index >= sim_srv_info_num_count()) {
        EndNone(s);
        return 0;
    }
    InfoNumRead& r = s->work->read;
    r.record = static_cast<std::uint16_t>(index + 1);
    r.name_max = r.name_length = INFO_NUM_NAME_MAX;
    r.number_max = r.number_length = INFO_NUM_NUMBER_MAX;
    std::memset(r.name, 0, sizeof r.name);
    std::memset(r.number, 0, sizeof r.number);
    // A refused read frees the block that r refers to, so r must not be used after this line.
    // Otherwise the block stays until the read-done event.
    if (!sim_srv_info_num_read(r.record, &r.name_length, r.name, &r.number_length, r.number)) EndNone(s);
    return 0;
}

// 0x34B1 (requester proxy, request).
OocWord Request(void* o, std::uint16_t, OocWord proxy_word, OocWord request_word, OocWord) {
    InfoNumService* s = Self(o);
    void* proxy = ooc_as<void>(proxy_word);
    auto* request = ooc_as<std::uint8_t>(request_word);
    if (!request) {
        if (proxy) ooc_send0(proxy, CL_RELEASE);
        return 0;
    }
    const std::uint32_t n = kmf_payload_available(request);
    // The order matters: the length is tested before byte 4 is read, and the work block is made
    // last, so that a refusal for one of the other reasons leaves no new block behind.
    if (s->work || n < INFO_NUM_REQUEST_SIZE || request[4] >= sim_srv_info_num_count() ||
        !ooc_send0(s, INFO_NUM_SERVICE_WORK_NEW)) {
        RefuseNow(s, proxy, request);
        return 0;
    }
    s->requester = proxy;
    s->transaction = request[0];
    // Two bytes skipped and six copied are exactly the 8 that the length test assured.
    std::memcpy(s->params, request + 2, sizeof s->params);
    CM_KMFMes_Free(request);
    ooc_send0(s, INFO_NUM_SERVICE_NAVIGATE_READ);
    return 0;
}

// 0x34B7 (0x0729, read status): the record read; the answer.
OocWord ReadDone(void* o, std::uint16_t, OocWord, OocWord status, OocWord) {
    InfoNumService* s = Self(o);
    if (!s->work) return 0;
    const InfoNumRead& r = s->work->read;
    const std::uint8_t count = sim_srv_info_num_count();
    const std::uint8_t* table = sim_srv_info_num_table();
    // Record 0 would wrap to a huge unsigned value and fail the range test. The index is tested
    // against the table as it is now, not as it was when the request came.
    const unsigned index = r.record - 1u;
    if (static_cast<std::uint8_t>(status) != UI_SIM_INF_NBR_READ_OK || s->nav_failed || !table || index >= count) {
        EndNone(s);
        return 0;
    }
    InfoNumReply& e = s->work->reply;
    e.index = static_cast<std::uint8_t>(index);
    e.premium = table[index] & INFO_NUM_PREMIUM ? 1 : 0;
    e.network = table[index] & INFO_NUM_NETWORK ? 1 : 0;
    // Whatever lengths the upper layer wrote: at most the buffers.
    const std::uint8_t name = r.name_length < INFO_NUM_NAME_MAX ? r.name_length : INFO_NUM_NAME_MAX;
    e.name_length = Convert(r.name, name, e.name);
    std::uint8_t number = r.number_length < INFO_NUM_NUMBER_MAX ? r.number_length : INFO_NUM_NUMBER_MAX;
    // A first byte of 0xFF marks an unused field, so the number becomes empty. Without the cast a
    // signed char would compare as -1 and miss it.
    if (number > 0 && static_cast<std::uint8_t>(r.number[0]) == 0xFF) number = 0;
    e.number_length = Convert(reinterpret_cast<const std::uint8_t*>(r.number), number, e.number);

    // Two bytes a character: a name of 4 and a number of 3 make 9 + 8 + 6 = 23. The longest answer
    // is 9 + 60 + 30 = 99.
    const auto length = static_cast<std::uint16_t>(9 + 2 * e.name_length + 2 * e.number_length);
    std::uint8_t* a = CM_KMFMes_Alloc(length);
    if (a) {
        a[0] = s->transaction;
        a[1] = INFO_NUM_REPLY;
        a[2] = INFO_NUM_SERVICE_TYPE;
        a[3] = INFO_NUM_FOUND;
        a[4] = e.index;
        a[5] = e.premium;
        a[6] = e.network;
        a[7] = e.name_length;
        a[8] = e.number_length;
        sim_srv_ucs2_put_be(a + 9, e.name, e.name_length);
        sim_srv_ucs2_put_be(a + 9 + 2 * e.name_length, e.number, e.number_length);
    }
    // e and r lie in the block freed here, so the message has to be complete before this line.
    ooc_send0(s, INFO_NUM_SERVICE_WORK_FREE);
    SendReply(s, a, length);
    return 0;
}

// 0x34B8 (0x0728, the report's cause): the server's indication.
OocWord FileReport(void* o, std::uint16_t, OocWord, OocWord cause, OocWord) {
    InfoNumService* s = Self(o);
    std::uint8_t status = 0, type = 0;
    sim_srv_status_lookup(SIM_STATUS_CTX_CAUSE, static_cast<std::uint8_t>(cause), &status, &type);
    sim_srv_status_ind(&s->base, type, status);
    return 0;
}

// The zero entry ends the table. The 8 in the class record below equals the entries before it and
// has to follow when one is added.
const OocEvent kEvents[] = {
    {INFO_NUM_SERVICE_CREATE, Create},         {INFO_NUM_SERVICE_REQUEST, Request},
    {INFO_NUM_SERVICE_WORK_NEW, WorkNew},      {INFO_NUM_SERVICE_WORK_FREE, WorkFree},
    {INFO_NUM_SERVICE_NAVIGATE_READ, NavigateRead}, {INFO_NUM_SERVICE_READ_DONE, ReadDone},
    {INFO_NUM_SERVICE_FILE_REPORT, FileReport}, {INFO_NUM_SERVICE_NAVIGATE, Navigate},
    {0, nullptr},
};

}  // namespace

const OocClass InfoNumService_Class = {&InfoNumService_Class, &Service_Class, kEvents, 8, sizeof(InfoNumService),
                                       "InfoNumService"};

void info_num_service_install() { sim_srv_service_install(SimSrvSlot::InfoNumService, &InfoNumService_Class); }
