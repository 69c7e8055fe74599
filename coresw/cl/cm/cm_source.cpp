#include "cm_source.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cm_commgr.h"
#include "host/fatal.h"
#include "os.h"
#include "os_mem.h"

#define CM_CHECK(expr, text) ((expr) ? true : (::host::assert_report(text, __FILE__, __LINE__), false))

namespace {

struct Lock {
    std::uint8_t id;
    explicit Lock(const CM_Source* s) : id(s->lock) {
        if (id) os_sem_reserve(id);
    }
    ~Lock() {
        if (id) os_sem_release(id);
    }
};

void DefaultRelease(CM_Fragment* f) {
    os_block_dealloc(const_cast<std::uint8_t*>(f->data));
    os_block_dealloc(f);
}

void MessageRelease(CM_Fragment* f) {
    // data points at the payload; offset counts from there.
    CM_KMFMes_Free(const_cast<std::uint8_t*>(f->data));
    os_block_dealloc(f);
}

CM_Fragment* Head(const CM_Source* s) { return s->tail ? s->tail->next : nullptr; }

void Emptied(CM_Source* s) {
    s->tail = nullptr;
    s->queued = 0;
    s->nb_of_fragments = 0;
    s->status = s->status == CM_SOURCE_PASSIVE ? CM_SOURCE_EOF : CM_SOURCE_IDLE;
}

void ApplyPending(CM_Source* s, CM_Fragment* f) {
    if (f && s->pending_read != CM_SOURCE_UNKNOWN) {
        f->read = s->pending_read;
        s->pending_read = CM_SOURCE_UNKNOWN;
    }
}

// Unlinks the head (the caller holds the lock).
CM_Fragment* Unlink(CM_Source* s) {
    CM_Fragment* head = Head(s);
    if (!head) return nullptr;
    CM_CHECK(s->nb_of_fragments > 0, "this->nb_of_fragments > 0");
    s->queued -= head->length;
    --s->nb_of_fragments;
    if (head == s->tail) {
        Emptied(s);
    } else {
        s->tail->next = head->next;
    }
    head->next = nullptr;
    return head;
}

void AskForData(CM_Source* s) {
    const int r = s->data_wanted(s);
    if (r == CM_SOURCE_EOF) {
        CM_Source_EndOfData(s);
    } else {
        CM_CHECK(r == 0, "data-wanted result other than 0 or 5");
    }
}

void Notify(CM_Source* s) {
    if (!s->notify) return;
    if (s->prod_appl) {
        std::uint8_t* m = CM_KMFMes_Alloc(2);
        m[KMF_MESSAGE_ID] = 1;
        CM_ComMgr_SendToAddress(zn_address_make(ZN_DEV_OWN, s->cl.object), s->prod_appl, 0xE1, m);
        return;
    }
    if (s->status == CM_SOURCE_CLOSING) return;
    CM_SourceNotify cb = s->notify;
    s->notify = nullptr;
    cb(s->consumer_data);
}

int DefaultWanted(CM_Source* s) {
    if (!s->tail && s->prod_appl && s->producer_cb) {
        std::uint8_t* m = CM_KMFMes_Alloc(2);
        m[KMF_MESSAGE_ID] = 2;
        ConnLayer_SendWithResource(s->prod_appl, s, 0xE1, m);
    }
    return 0;
}
int DefaultWritten(CM_Source* s) {
    Notify(s);
    return CM_SOURCE_ACTIVE;
}
int DefaultRestart(CM_Source*, std::uint32_t) { return 0; }

void ReleaseRequest(CM_Request* r) {
    if (r->release) r->release(r->data);
    os_block_dealloc(r);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&CM_Source_Class, o, id, a1, a2, a3);
    auto* s = static_cast<CM_Source*>(o);
    s->cl.object = 0;
    s->cl.resource = 0;
    s->cl.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    s->tail = nullptr;
    s->requests = nullptr;
    s->notify = nullptr;
    s->producer_cb = nullptr;
    s->producer_data = s->consumer_data = 0;
    s->prod_appl = nullptr;
    s->queued = 0;
    s->nb_of_fragments = 0;
    s->lock = static_cast<std::uint8_t>(a2);
    s->status = CM_SOURCE_IDLE;
    s->id = a3 ? *ooc_as<const CM_SourceId>(a3) : CM_SourceId{0, CM_SOURCE_NONE};
    s->write_pos = 0;
    s->start_pos = s->total_length = s->pending_read = CM_SOURCE_UNKNOWN;
    s->data_wanted = DefaultWanted;
    s->data_written = DefaultWritten;
    s->restart = DefaultRestart;
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* s = static_cast<CM_Source*>(o);
    CM_Source_Flush(s);
    if (s->cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) {
        if (s->prod_appl) {
            std::uint8_t* m = CM_KMFMes_Alloc(2);
            m[KMF_MESSAGE_ID] = 3;
            auto* producer = static_cast<CM_Source_Producer*>(s->prod_appl);
            producer->source = nullptr;
            s->prod_appl = nullptr;
            ConnLayer_SendWithResource(producer, s, 0xE1, m);
        }
        CM_ComMgr_Unregister(s);
    }
    while (CM_Request* r = s->requests) {
        s->requests = r->link;
        ReleaseRequest(r);
    }
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* s = static_cast<CM_Source*>(o);
    if (a3 == 0xE101) {
        if (s->notify && s->status != CM_SOURCE_CLOSING) {
            CM_SourceNotify cb = s->notify;
            s->notify = nullptr;
            cb(s->consumer_data);
        }
    } else {
        CM_CHECK(false, "unknown message at a source");
    }
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    return 0;
}

OocWord GetRequest(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto key = static_cast<std::uint32_t>(a1);
    for (CM_Request* r = static_cast<CM_Source*>(o)->requests; r; r = r->link) {
        if (r->key == key) return r->data;
    }
    return 0;
}

OocWord SetRequest(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    auto* s = static_cast<CM_Source*>(o);
    const auto* in = ooc_as<const CM_Request>(a1);
    for (CM_Request** pp = &s->requests; *pp; pp = &(*pp)->link) {
        if ((*pp)->key == in->key) {
            CM_Request* old = *pp;
            *pp = old->link;
            ReleaseRequest(old);
            break;
        }
    }
    auto* r = static_cast<CM_Request*>(os_block_alloc(sizeof(CM_Request)));
    *r = *in;
    r->link = s->requests;
    s->requests = r;
    return 0;
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct},
                            {OOC_FINALIZE, Finalize},
                            {CL_MESSAGE_IN, MessageIn},
                            {CM_SOURCE_GET_REQUEST, GetRequest},
                            {CM_SOURCE_SET_REQUEST, SetRequest},
                            {0, nullptr}};

const OocClass* g_categories[CM_SOURCE_LAST];

struct Parked {
    CM_Source* source;
    CM_SourceId id;
};
Parked** g_parked = nullptr;
unsigned g_parked_slots = 0;

}  // namespace

const OocClass CM_Source_Class = {&CM_Source_Class, &ConnLayer_Class, kEvents, 0, sizeof(CM_Source), "CM_Source"};

CM_Fragment* CM_Fragment_Init(CM_Fragment* memory, const std::uint8_t* data, std::uint32_t length,
                              std::uint32_t offset, CM_FragmentRelease release) {
    CM_Fragment* f = memory ? memory : static_cast<CM_Fragment*>(os_block_alloc(sizeof(CM_Fragment)));
    *f = CM_Fragment{nullptr, data, 0, length, offset, 0, release ? release : DefaultRelease};
    return f;
}

CM_Fragment* CM_Fragment_FromMessage(std::uint8_t* payload, std::uint32_t offset, std::uint32_t length) {
    return CM_Fragment_Init(nullptr, payload, length, offset, MessageRelease);
}

void CM_Fragment_Dealloc(CM_Fragment* f) {
    if (CM_CHECK(f->release != nullptr, "this->Dealloc != NULL")) f->release(f);
}

const std::uint8_t* CM_Fragment_Read(CM_Fragment* f, std::uint32_t n, std::uint32_t* count) {
    *count = 0;
    if (!f || f->read >= f->length) return nullptr;
    const std::uint32_t left = f->length - f->read;
    const std::uint32_t take = n == 0 ? left : std::min(n, left);
    const std::uint8_t* p = f->data + f->offset + f->read;
    f->read += take;
    *count = take;
    return p;
}

int CM_Fragment_Seek(CM_Fragment* f, std::uint32_t position) {
    if (position < f->position || position - f->position >= f->length) return 0;
    f->read = position - f->position;
    return 1;
}

std::uint32_t CM_Source_Read(CM_Source* s, void* destination, std::uint32_t n) {
    if (s->status == CM_SOURCE_IDLE) AskForData(s);
    auto* out = static_cast<std::uint8_t*>(destination);
    std::uint32_t copied = 0;
    while (copied < n) {
        CM_Fragment* done = nullptr;
        {
            Lock lock(s);
            CM_Fragment* head = Head(s);
            if (!head) break;
            ApplyPending(s, head);
            std::uint32_t count;
            const std::uint8_t* p = CM_Fragment_Read(head, n - copied, &count);
            if (p) std::memcpy(out + copied, p, count);
            copied += count;
            if (head->read >= head->length) done = Unlink(s);
        }
        if (done) CM_Fragment_Dealloc(done);
    }
    return copied;
}

std::uint32_t CM_Source_Peek(CM_Source* s, void* destination, std::uint32_t n) {
    if (!s->tail) AskForData(s);
    auto* out = static_cast<std::uint8_t*>(destination);
    std::uint32_t copied = 0;
    Lock lock(s);
    CM_Fragment* f = Head(s);
    if (!f) return 0;
    ApplyPending(s, f);
    for (;;) {
        const std::uint32_t left = f->length - std::min(f->read, f->length);
        const std::uint32_t take = std::min(left, n - copied);
        std::memcpy(out + copied, f->data + f->offset + f->read, take);
        copied += take;
        if (copied >= n || f == s->tail) break;
        f = f->next;
    }
    return copied;
}

CM_Fragment* CM_Source_GetFragment(CM_Source* s) {
    AskForData(s);
    Lock lock(s);
    CM_Fragment* head = Unlink(s);
    ApplyPending(s, head);
    return head;
}

CM_Fragment* CM_Source_PeekFragment(CM_Source* s) {
    if (!s->tail) AskForData(s);
    Lock lock(s);
    CM_Fragment* head = Head(s);
    if (head) {
        ApplyPending(s, head);
        s->pending_read = head->read;
    }
    return head;
}

int CM_Source_Seek(CM_Source* s, std::uint32_t p) {
    if (s->total_length == CM_SOURCE_UNKNOWN ? p == CM_SOURCE_UNKNOWN : p >= s->total_length) return 3;
    if (s->start_pos == CM_SOURCE_UNKNOWN || p < s->start_pos) return 2;
    bool inside = false;
    std::vector<CM_Fragment*> dropped;
    {
        Lock lock(s);
        CM_Fragment* head = Head(s);
        if (head && head->position <= p && p < s->write_pos) {
            inside = true;
            s->pending_read = CM_SOURCE_UNKNOWN;
            while (!CM_Fragment_Seek(Head(s), p)) {
                if (!CM_CHECK(Head(s)->next != Head(s), "first->next != first")) break;
                dropped.push_back(Unlink(s));
            }
        }
    }
    for (CM_Fragment* f : dropped) CM_Fragment_Dealloc(f);
    if (inside) return 1;
    CM_Source_Flush(s);
    s->status = CM_SOURCE_ACTIVE;
    s->write_pos = p;
    return s->restart(s, p);
}

int CM_Source_Start(CM_Source* s, SimWord consumer_data, CM_SourceNotify notify) {
    HOST_ASSERT(s->status != CM_SOURCE_CLOSING && "this->status != CM_SOURCE_CLOSING");
    if (s->cl.object == 0) return 0;
    if (s->status != CM_SOURCE_ACTIVE && s->status != CM_SOURCE_IDLE) return 0;
    CM_ComMgr_SetReady(s);
    s->consumer_data = consumer_data;
    s->notify = notify;
    return 1;
}

bool CM_Source_IsEOF(const CM_Source* s) { return s->status == CM_SOURCE_EOF; }
std::uint8_t CM_Source_GetStatus(const CM_Source* s) { return s->status; }
void CM_Source_SetStatus(CM_Source* s, std::uint8_t status) { s->status = status; }
std::uint32_t CM_Source_GetLength(const CM_Source* s) { return s->total_length; }
void CM_Source_SetLength(CM_Source* s, std::uint32_t length) { s->total_length = length; }
void CM_Source_SetStartPos(CM_Source* s, std::uint32_t position) { s->start_pos = position; }

void CM_Source_Flush(CM_Source* s) {
    CM_Fragment* list;
    {
        Lock lock(s);
        list = s->tail ? s->tail->next : nullptr;
        if (s->tail) s->tail->next = nullptr;
        if (s->tail || s->nb_of_fragments) Emptied(s);
        s->pending_read = CM_SOURCE_UNKNOWN;
    }
    while (list) {
        CM_Fragment* next = list->next;
        CM_Fragment_Dealloc(list);
        list = next;
    }
}

std::uint8_t CM_Source_Write(CM_Source* s, CM_Fragment* f) {
    CM_CHECK(s->status != CM_SOURCE_EOF, "this->status != CM_SOURCE_EOF");
    CM_CHECK(s->status != CM_SOURCE_PASSIVE, "this->status != CM_SOURCE_PASSIVE");
    if (s->status == CM_SOURCE_CLOSING) {
        CM_Fragment_Dealloc(f);
        return CM_SOURCE_CLOSING;
    }
    {
        Lock lock(s);
        s->queued += f->length;
        f->position = s->write_pos;
        s->write_pos += f->length;
        ++s->nb_of_fragments;
        if (!s->tail) {
            f->next = f;
        } else {
            f->next = s->tail->next;
            s->tail->next = f;
        }
        s->tail = f;
    }
    const int status = s->data_written(s);
    if (s->status != CM_SOURCE_CLOSING) s->status = static_cast<std::uint8_t>(status);
    return s->status;
}

void CM_Source_EndOfData(CM_Source* s) {
    s->status = s->tail && s->status != CM_SOURCE_CLOSING ? CM_SOURCE_PASSIVE : CM_SOURCE_EOF;
    Notify(s);
}

// The consumer closes: queued data is dropped and further writes are
// refused (4). The producer answers by ending the data, which reaches the
// completion callback through the one-shot notify path; a producer that has
// already finished completes the close at once.
void CM_Source_Close(CM_Source* s, SimWord consumer_data, CM_SourceNotify done) {
    if (!CM_CHECK(s->status != CM_SOURCE_CLOSING, "this->status != CM_SOURCE_CLOSING")) return;
    const bool finished = s->status == CM_SOURCE_PASSIVE || s->status == CM_SOURCE_EOF;
    CM_Source_Flush(s);
    s->notify = nullptr;
    if (finished) {
        s->status = CM_SOURCE_EOF;
        if (done) done(consumer_data);
        return;
    }
    s->status = CM_SOURCE_CLOSING;
    s->consumer_data = consumer_data;
    s->notify = done;
}

void CM_Source_PostRequest(CM_Source* s, std::uint32_t key, SimWord data) {
    CM_Request r{key, data, nullptr, nullptr, nullptr};
    if (os_block_known(reinterpret_cast<void*>(data))) r.release = [](SimWord d) { os_block_dealloc(reinterpret_cast<void*>(d)); };
    ooc_send1(s, CM_SOURCE_SET_REQUEST, ooc_ptr(&r));
}

SimWord CM_Source_GetRequest(CM_Source* s, std::uint32_t key) { return ooc_send1(s, CM_SOURCE_GET_REQUEST, key); }

void CM_Source_RegisterCategory(std::uint32_t category, const OocClass* cls) {
    HOST_ASSERT(category < CM_SOURCE_LAST && "category < CM_SOURCE_LAST");
    g_categories[category] = cls;
}

CM_Source* CM_Source_Create(const CM_SourceId* id) {
    if (id->category == CM_SOURCE_NONE) return nullptr;
    HOST_ASSERT(id->category < CM_SOURCE_LAST && "id->category < CM_SOURCE_LAST");
    if (id->category == CM_SOURCE_PARKED) {
        const unsigned slot = id->number & 0xFF;
        if (slot >= g_parked_slots || !g_parked[slot]) return nullptr;
        Parked* p = g_parked[slot];
        g_parked[slot] = nullptr;
        CM_Source* s = p->source;
        if (p->id.number & 0x80000000u) {
            const std::uint16_t objId = CM_ComMgr_Register(s, 0, 0);
            CM_CHECK(objId != 0, "objId != 0");
            CM_ComMgr_SetReady(s);
        }
        os_block_dealloc(p);
        return s;
    }
    const OocClass* cls = g_categories[id->category];
    return cls ? static_cast<CM_Source*>(ooc_new(cls, nullptr, 0, ooc_ptr(id))) : nullptr;
}

void CM_Source_ParkedTableFree() {
    if (g_parked) os_block_dealloc(g_parked);
    g_parked = nullptr;
    g_parked_slots = 0;
}

const CM_SourceId* CM_Source_Park(CM_Source* s) {
    unsigned slot = 0;
    for (;;) {
        while (slot < g_parked_slots && g_parked[slot]) ++slot;
        if (slot < g_parked_slots) break;
        auto** grown = static_cast<Parked**>(os_block_alloc((g_parked_slots + 8) * sizeof(Parked*)));
        std::memset(grown, 0, (g_parked_slots + 8) * sizeof(Parked*));
        if (g_parked) std::memcpy(grown, g_parked, g_parked_slots * sizeof(Parked*));
        os_block_dealloc(g_parked);
        g_parked = grown;
        g_parked_slots += 8;
    }
    auto* p = static_cast<Parked*>(os_block_alloc(sizeof(Parked)));
    p->source = s;
    p->id = {slot | ZN_DEV_OWN << 8, CM_SOURCE_PARKED};
    s->notify = nullptr;
    if (s->cl.app_index != COMMMGR_NOT_REGISTERED_INDEX) {
        CM_ComMgr_Unregister(s);
        p->id.number |= 0x80000000u;
    }
    g_parked[slot] = p;
    return &p->id;
}

namespace {

OocWord ProducerConstruct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&CM_Source_Producer_Class, o, id, a1, a2, a3);
    auto* p = static_cast<CM_Source_Producer*>(o);
    p->source = ooc_as<CM_Source>(a3);
    const std::uint16_t obj_id = CM_ComMgr_Register(o, 0, 0);
    CM_CHECK(obj_id != 0, "obj_id");
    if (obj_id != 0) CM_ComMgr_SetReady(o);
    p->address = zn_address_make(ZN_DEV_OWN, obj_id);
    return ooc_ptr(o);
}

OocWord ProducerMessageIn(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    auto* p = static_cast<CM_Source_Producer*>(o);
    CM_KMFMes_Free(ooc_as<std::uint8_t>(a2));
    if (a3 == 0xE102) {
        CM_Source* s = p->source;
        if (s && s->producer_cb && s->producer_cb(s->producer_data) == CM_SOURCE_EOF) CM_Source_EndOfData(s);
    } else if (a3 == 0xE103) {
        ooc_send0(o, OOC_DELETE);
    } else {
        CM_CHECK(false, "unknown message at a source producer");
    }
    return 0;
}

const OocEvent kProducerEvents[] = {
    {OOC_CONSTRUCT, ProducerConstruct}, {CL_MESSAGE_IN, ProducerMessageIn}, {0, nullptr}};

}  // namespace

const OocClass CM_Source_Producer_Class = {&CM_Source_Producer_Class, &ConnLayer_Class, kProducerEvents, 0,
                                           sizeof(CM_Source_Producer), "CM_Source_Producer"};

CM_Source_Producer* CM_Source_MakeProducer(CM_Source* s) {
    auto* p = static_cast<CM_Source_Producer*>(ooc_new(&CM_Source_Producer_Class, nullptr, 0, ooc_ptr(s)));
    s->prod_appl = p;
    return p;
}

void CM_Source_SetProducer(CM_Source* s, int (*callback)(SimWord), SimWord producer_data) {
    HOST_ASSERT(s->prod_appl != nullptr && "this->prod_appl != NULL");
    s->producer_cb = callback;
    s->producer_data = producer_data;
}
