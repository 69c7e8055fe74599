// Re-sorting an order list: the quick-sort and insertion-sort passes and
// the comparison step machine they share.
#include "pb_resort.h"

#include <cstring>

#include "isbc.h"
#include "kmf_msg.h"
#include "kmf_params.h"
#include "mtc.h"
#include "pb_collate.h"
#include "pb_memif.h"
#include "pb_protocol.h"

namespace {

unsigned long g_comparisons = 0;
unsigned long g_steps = 0;

// Comparison steps.
enum : std::uint16_t {
    kCmpIdle = 0,
    kCmpBegin,
    kCmpReadA,
    kCmpCollectA,
    kCmpReadB,
    kCmpCollectB,
    kCmpRecords,
};

enum class Step { kDone, kWait, kFailed };

std::uint16_t Count(OrderList* l) { return static_cast<std::uint16_t>(ooc_send0(l, PB_OL_COUNT)); }

void Swap(OrderList* l, std::uint16_t a, std::uint16_t b) {
    if (a != b) ooc_send2(l, PB_OL_SWAP, a, b);
}

// Reads the entry at `index` with its key (keyed lists).
void ReadEntry(OrderList* l, OocHandler reader, bool keyed, std::uint16_t index, PbOlEntryBuffer* out) {
    std::memset(out, 0, sizeof *out);
    if (reader) reader(l, PB_OL_READ, index, ooc_ptr(out), 0);
    if (keyed) {
        out->key[0] = 0;
        ooc_send(l, PB_OL_KEY_READ, out->location, index, ooc_ptr(out->key));
        out->key[PB_OL_KEY_MAX] = 0;
    }
}

bool ChineseKind(std::uint8_t kind) { return kind == PB_ORDER_NAME_CN_PINYIN || kind == PB_ORDER_NAME_CN_STROKES; }

void ModeSet(CompareMgr* c, std::uint8_t kind) {
    if (!c || !ChineseKind(kind) || !pb_collate_chinese_available()) return;
    c->mode = kind == PB_ORDER_NAME_CN_PINYIN ? PB_CMP_MODE_PINYIN : PB_CMP_MODE_STROKES;
}

void ModeClear(CompareMgr* c) {
    if (c) c->mode = PB_CMP_MODE_NONE;
}

std::uint8_t KeyLength(const ucs2_char* k, std::uint8_t width) {
    std::uint8_t n = 0;
    while (n < width && k[n]) ++n;
    return n;
}

// Compares the operands' keys; true when that decided the comparison.
bool CompareKeys(PbResortCompare* c, const PbResortMemory* mem, OrderList* l) {
    const std::uint8_t width = l->key_width < PB_OL_KEY_MAX ? l->key_width : PB_OL_KEY_MAX;
    ucs2_char ka[PB_OL_KEY_MAX + 1] = {}, kb[PB_OL_KEY_MAX + 1] = {};
    const std::uint8_t a = KeyLength(c->a->key, width), b = KeyLength(c->b->key, width);
    std::memcpy(ka, c->a->key, a * sizeof(ucs2_char));
    std::memcpy(kb, c->b->key, b * sizeof(ucs2_char));
    CompareMgr* cm = mem->compare;
    if (!cm) return false;
    ooc_send1(cm, ChineseKind(l->kind) ? PB_CMP_STRICT_ON : PB_CMP_STRICT_OFF, 0);
    ModeSet(cm, l->kind);
    std::uint8_t r = static_cast<std::uint8_t>(ooc_send(cm, PB_CMP_COMPARE, ooc_ptr(ka), ooc_ptr(kb), l->kind));
    ModeClear(cm);
    if (r != PB_CMP_EQUAL) {
        c->result = r;
        return true;
    }
    if (!c->insertion) return a != 0 && a < width;
    if (a != 0 && a < width && a == b) return true;
    if (a < b) {
        c->result = PB_CMP_PREFIX;
        return b < width;
    }
    if (b < a) {
        c->result = PB_CMP_LONGER;
        return a < width;
    }
    return false;
}

// The record held for `location`, or null.
Record* Held(PbResortCompare* c, std::uint16_t location) {
    for (Record* r : c->records)
        if (r && r->location == location) return r;
    return nullptr;
}

// Keeps a record just read: in a free slot, else in place of one that is
// not the other operand's.
void Keep(PbResortCompare* c, Record* r, std::uint16_t other) {
    for (Record*& s : c->records)
        if (!s) {
            s = r;
            return;
        }
    for (Record*& s : c->records)
        if (s->location != other) {
            pb_record_delete(s);
            s = r;
            return;
        }
    pb_record_delete(c->records[0]);
    c->records[0] = r;
}

void DropRecords(PbResortCompare* c) {
    for (Record*& s : c->records) {
        if (s) pb_record_delete(s);
        s = nullptr;
    }
}

// Starts a read of `location`; PB_PHYS_PENDING or PB_PHYS_DONE.
OocWord StartRead(const PbResortMemory* mem, Record* work, std::uint16_t location) {
    work->location = location;
    work->memory = mem->id;
    return ooc_send1(mem->phys, PB_PHYS_READ, ooc_ptr(work));
}

// Takes the read's result; false with *status on a failure.
bool Collect(PbResortCompare* c, const PbResortMemory* mem, std::uint16_t location, std::uint16_t other,
             std::uint8_t* status) {
    auto* res = ooc_as<PbPhysResult>(ooc_send0(mem->phys, PB_PHYS_RESULT_GET));
    if (!res || (res->status == PB_STATUS_OK && !res->record)) {
        *status = PB_RESORT_NO_RESULT;
        return false;
    }
    Record* r = res->record;
    res->record = nullptr;
    if (res->status != PB_STATUS_OK) {
        if (r) pb_record_delete(r);
        *status = res->status;
        return false;
    }
    r->location = location;
    Keep(c, r, other);
    return true;
}

// Runs the comparison of the operands from its current step.
Step RunCompare(PbResortCompare* c, const PbResortMemory* mem, OrderList* l, Record* work, std::uint8_t* status) {
    for (;;) {
        switch (c->state) {
        case kCmpBegin:
            ++g_comparisons;
            if (c->keyed && CompareKeys(c, mem, l)) {
                c->state = kCmpIdle;
                return Step::kDone;
            }
            c->state = kCmpReadA;
            break;
        case kCmpReadA:
            if (Held(c, c->a->location)) {
                c->state = kCmpReadB;
                break;
            }
            c->state = kCmpCollectA;
            if (StartRead(mem, work, c->a->location) == PB_PHYS_PENDING) return Step::kWait;
            break;
        case kCmpCollectA:
            if (!Collect(c, mem, c->a->location, c->b->location, status)) {
                c->state = kCmpIdle;
                return Step::kFailed;
            }
            c->state = kCmpReadB;
            break;
        case kCmpReadB:
            if (Held(c, c->b->location)) {
                c->state = kCmpRecords;
                break;
            }
            c->state = kCmpCollectB;
            if (StartRead(mem, work, c->b->location) == PB_PHYS_PENDING) return Step::kWait;
            break;
        case kCmpCollectB:
            if (!Collect(c, mem, c->b->location, c->a->location, status)) {
                c->state = kCmpIdle;
                return Step::kFailed;
            }
            c->state = kCmpRecords;
            break;
        case kCmpRecords: {
            PbMemKey kb{Held(c, c->b->location), c->b->subfield};
            PbMemKey ka{Held(c, c->a->location), c->a->subfield};
            ModeSet(mem->compare, l->kind);
            c->result = static_cast<std::uint8_t>(ooc_send(mem->memory, PB_MEM_COMPARE, ooc_ptr(&kb), ooc_ptr(&ka), l->kind));
            ModeClear(mem->compare);
            c->state = kCmpIdle;
            return Step::kDone;
        }
        default:
            return Step::kDone;
        }
    }
}

// Counts a scan or placing step; true when this step gives the processor
// back first (the request is on its way, the caller answers WAIT).
bool YieldDue(std::uint8_t* counter, std::uint8_t* yielded, const PbResortMemory* mem) {
    if (*yielded) {
        *yielded = 0;
        return false;
    }
    ++g_steps;
    if (++*counter <= PB_RESORT_SLICE) return false;
    *counter = 0;
    *yielded = 1;
    mtc_idle_task_alive_set();
    kmf_msg_node* n = kmf_msg_node_new(PB_CONTINUE_REQ);
    std::uint8_t* payload = nullptr;
    if (n && kmf_msg_build(n, &payload) && payload) {
        if (mem->server)
            sbc_request_send_link(mem->server, PB_RESORT_OWN_RESOURCE, payload, nullptr);
        else
            CM_KMFMes_Free(payload);
    }
    if (n) kmf_msg_node_free(n);
    return true;
}

bool Supported(std::uint8_t kind) {
    return kind == PB_ORDER_NAME || kind == PB_ORDER_NAME_CN_PINYIN || kind == PB_ORDER_NAME_CN_STROKES;
}

// ---- Quick-sort pass ----

enum : std::int16_t {
    kQStart = 0,
    kQFinished = 1,
    kQMedian = 4,
    kQCompare = 9,
    kQScanUp = 11,
    kQScanDown = 12,
    kQPlace = 13,
    kQRecurse = 14,
    kQEnd = 15,
    kQMissing = -1,
};

void QStartCompare(PerMem_Resort_Context_Quick* q, std::int16_t back) {
    q->cmp.return_state = static_cast<std::uint16_t>(back);
    q->cmp.state = kCmpBegin;
    q->state = kQCompare;
}

void QEnd(PerMem_Resort_Context_Quick* q) {
    DropRecords(&q->cmp);
    if (q->work) pb_record_delete(q->work);
    q->work = nullptr;
}

// ---- Insertion-sort pass ----

enum : std::int16_t {
    kIStart = 0,
    kIFinished = 1,
    kIOuter = 4,
    kIPlacing = 5,
    kICompare = 7,
    kIStore = 11,
    kICollect = 12,
    kIMissing = -1,
};

void IStartCompare(PerMem_Resort_Context_Insertion* c, std::int16_t back) {
    c->cmp.return_state = static_cast<std::uint16_t>(back);
    c->cmp.state = kCmpBegin;
    c->state = kICompare;
}

// Moves the element at `from` to `to` (to <= from); the entries between move
// up by one.
void MoveDown(OrderList* l, std::uint16_t from, std::uint16_t to) {
    for (std::uint16_t k = from; k > to; --k) Swap(l, static_cast<std::uint16_t>(k - 1), k);
}

}  // namespace

void pb_resort_quick_init(PerMem_Resort_Context_Quick* ctx) { *ctx = PerMem_Resort_Context_Quick{}; }
void pb_resort_insertion_init(PerMem_Resort_Context_Insertion* ctx) { *ctx = PerMem_Resort_Context_Insertion{}; }

unsigned long pb_resort_comparisons() { return g_comparisons; }
unsigned long pb_resort_steps() { return g_steps; }
void pb_resort_counters_reset() {
    g_comparisons = 0;
    g_steps = 0;
}

OocWord pb_resort_quick(PerMem_Resort_Context_Quick* q, const PbResortMemory* mem, OrderList* list,
                        std::uint16_t cutoff, std::uint8_t* status) {
    PbResortCompare* c = &q->cmp;
    std::uint8_t failure = PB_RESORT_OK;
    for (;;) {
        switch (q->state) {
        case kQStart:
            q->work = pb_record_new(PB_RECORD_SLOTS, mem->id);
            ooc_send1(list, PB_OL_SET_SORT_STATE, PB_OL_UNSORTED);
            q->cutoff = Supported(list->kind) && cutoff > 9 ? cutoff : PB_RESORT_CUTOFF;
            q->status = PB_RESORT_OK;
            if (Count(list) <= q->cutoff) {
                q->state = kQEnd;
                break;
            }
            q->low = 1;
            q->high = Count(list);
            q->depth = 0;
            q->entry_reader = ooc_method_find(list, PB_OL_READ);
            c->keyed = ooc_send0(list, PB_OL_HAS_KEYS) != 0;
            c->insertion = 0;
            c->a = &q->entry_a;
            c->b = &q->entry_b;
            q->median_step = 0;
            q->state = kQMedian;
            break;
        case kQMedian: {
            const bool keyed = c->keyed;
            switch (q->median_step) {
            case 0: {  // partition set-up, then low against low + 1
                DropRecords(c);
                const auto m = static_cast<std::uint16_t>((q->low + q->high) / 2);
                Swap(list, static_cast<std::uint16_t>(q->low + 1), m);
                q->i = q->low;
                q->j = static_cast<std::uint16_t>(q->low + 1);
                ReadEntry(list, q->entry_reader, keyed, q->i, &q->entry_a);
                ReadEntry(list, q->entry_reader, keyed, q->j, &q->entry_b);
                q->median_step = 1;
                QStartCompare(q, kQMedian);
                break;
            }
            case 1:  // low + 1 against high
                if (c->result > PB_CMP_EQUAL) Swap(list, q->low, static_cast<std::uint16_t>(q->low + 1));
                ReadEntry(list, q->entry_reader, keyed, q->low, &q->entry_c);
                q->i = static_cast<std::uint16_t>(q->low + 1);
                q->j = q->high;
                ReadEntry(list, q->entry_reader, keyed, q->i, &q->entry_a);
                ReadEntry(list, q->entry_reader, keyed, q->j, &q->entry_b);
                q->median_step = 2;
                QStartCompare(q, kQMedian);
                break;
            case 2:  // when that exchanged: low against the new low + 1
                q->exchanged = c->result > PB_CMP_EQUAL;
                if (q->exchanged) {
                    Swap(list, static_cast<std::uint16_t>(q->low + 1), q->high);
                    q->i = q->low;
                    q->j = static_cast<std::uint16_t>(q->low + 1);
                    q->entry_a = q->entry_c;
                    ReadEntry(list, q->entry_reader, keyed, q->j, &q->entry_b);
                    q->median_step = 3;
                    QStartCompare(q, kQMedian);
                    break;
                }
                q->median_step = 4;
                break;
            case 3:
                if (c->result > PB_CMP_EQUAL) Swap(list, q->low, static_cast<std::uint16_t>(q->low + 1));
                q->median_step = 4;
                break;
            default:  // the median at low + 1 is the pivot
                q->i = static_cast<std::uint16_t>(q->low + 1);
                q->j = q->high;
                ReadEntry(list, q->entry_reader, keyed, q->i, &q->entry_a);
                q->median_step = 0;
                q->yielded = 0;
                q->state = kQScanUp;
                q->awaiting = 0;
                break;
            }
            break;
        }
        case kQCompare: {
            const Step s = RunCompare(c, mem, list, q->work, &failure);
            if (s == Step::kWait) {
                *status = q->status;
                return PB_RESORT_WAIT;
            }
            if (s == Step::kFailed) {
                q->status = failure;
                q->state = failure == PB_RESORT_NO_RESULT ? kQMissing : kQEnd;
                if (q->state == kQMissing) QEnd(q);
                break;
            }
            q->state = static_cast<std::int16_t>(c->return_state);
            break;
        }
        case kQScanUp:
            if (q->awaiting) {  // a comparison came back
                q->awaiting = 0;
                if (c->result < PB_CMP_EQUAL) {  // the entry lies after the pivot
                    q->state = kQScanDown;
                    break;
                }
            }
            if (YieldDue(&q->step_counter, &q->yielded, mem)) {
                *status = q->status;
                return PB_RESORT_WAIT;
            }
            ++q->i;
            if (q->i >= q->high) {
                q->i = q->high;
                q->state = kQScanDown;
                break;
            }
            ReadEntry(list, q->entry_reader, c->keyed, q->i, &q->entry_b);
            q->awaiting = 1;
            QStartCompare(q, kQScanUp);
            break;
        case kQScanDown:
            if (q->awaiting) {
                q->awaiting = 0;
                if (c->result > PB_CMP_EQUAL) {  // the entry lies before the pivot
                    q->state = kQPlace;
                    break;
                }
            }
            if (YieldDue(&q->step_counter, &q->yielded, mem)) {
                *status = q->status;
                return PB_RESORT_WAIT;
            }
            --q->j;
            if (q->j <= q->low + 1) {
                q->j = static_cast<std::uint16_t>(q->low + 1);
                q->state = kQPlace;
                break;
            }
            ReadEntry(list, q->entry_reader, c->keyed, q->j, &q->entry_b);
            q->awaiting = 1;
            QStartCompare(q, kQScanDown);
            break;
        case kQPlace:
            if (q->i < q->j) {
                Swap(list, q->i, q->j);
                q->state = kQScanUp;
                break;
            }
            Swap(list, static_cast<std::uint16_t>(q->low + 1), q->j);
            q->state = kQRecurse;
            break;
        case kQRecurse: {
            const std::uint16_t left = static_cast<std::uint16_t>(q->j - q->low);
            const std::uint16_t right = static_cast<std::uint16_t>(q->high - q->j);
            const bool room = q->depth + 2 <= 20;  // ten pairs
            bool next = false;
            if (right < left) {
                if (left > q->cutoff && right > q->cutoff && room) {
                    q->stack[q->depth++] = q->low;
                    q->stack[q->depth++] = static_cast<std::uint16_t>(q->j - 1);
                    q->low = static_cast<std::uint16_t>(q->j + 1);
                    next = true;
                } else if (left > q->cutoff) {
                    q->high = static_cast<std::uint16_t>(q->j - 1);
                    next = true;
                }
            } else {
                if (left > q->cutoff && right > q->cutoff && room) {
                    q->stack[q->depth++] = static_cast<std::uint16_t>(q->j + 1);
                    q->stack[q->depth++] = q->high;
                    q->high = static_cast<std::uint16_t>(q->j - 1);
                    next = true;
                } else if (right > q->cutoff) {
                    q->low = static_cast<std::uint16_t>(q->j + 1);
                    next = true;
                }
            }
            if (!next) {
                if (q->depth < 2) {
                    q->state = kQEnd;
                    break;
                }
                q->high = q->stack[--q->depth];
                q->low = q->stack[--q->depth];
            }
            q->median_step = 0;
            q->state = kQMedian;
            break;
        }
        case kQEnd:
            QEnd(q);
            q->state = kQFinished;
            break;
        case kQFinished:
        case kQMissing:
        default:
            *status = q->status;
            return PB_RESORT_DONE;
        }
    }
}

OocWord pb_resort_insertion(PerMem_Resort_Context_Insertion* x, const PbResortMemory* mem, OrderList* list,
                            std::uint8_t* status) {
    PbResortCompare* c = &x->cmp;
    PbPhysMem* store = mem->store ? mem->store : mem->phys;
    std::uint8_t failure = PB_RESORT_OK;
    for (;;) {
        switch (x->state) {
        case kIStart:
            x->work = pb_record_new(PB_RECORD_SLOTS, mem->id);
            x->status = PB_RESORT_OK;
            if (Count(list) < 2) {
                x->state = kIStore;
                break;
            }
            x->i = 1;
            x->entry_reader = ooc_method_find(list, PB_OL_READ);
            c->keyed = ooc_send0(list, PB_OL_HAS_KEYS) != 0;
            c->insertion = 1;
            c->a = &x->entry_x;
            c->b = &x->entry_y;
            x->x_known = 0;
            x->awaiting = 0;
            x->state = kIOuter;
            break;
        case kIOuter:
            if (x->awaiting) {
                x->awaiting = 0;
                if (c->result <= PB_CMP_EQUAL) {  // in order: Y is the next left neighbour
                    x->entry_x = x->entry_y;
                    x->x_known = 1;
                } else {
                    x->entry_z = x->entry_x;
                    x->entry_x = x->entry_y;
                    x->j = static_cast<std::uint16_t>(x->i - 1);
                    x->state = kIPlacing;
                    break;
                }
            }
            if (YieldDue(&x->step_counter, &x->yielded, mem)) {
                *status = x->status;
                return PB_RESORT_WAIT;
            }
            ++x->i;
            if (x->i > Count(list)) {
                x->state = kIStore;
                break;
            }
            if (!x->x_known) ReadEntry(list, x->entry_reader, c->keyed, static_cast<std::uint16_t>(x->i - 1), &x->entry_x);
            ReadEntry(list, x->entry_reader, c->keyed, x->i, &x->entry_y);
            x->awaiting = 1;
            IStartCompare(x, kIOuter);
            break;
        case kIPlacing: {
            std::uint16_t place = 0;
            if (x->awaiting) {
                x->awaiting = 0;
                if (c->result >= PB_CMP_EQUAL) place = static_cast<std::uint16_t>(x->j + 1);
            }
            if (!place) {
                if (YieldDue(&x->step_counter, &x->yielded, mem)) {
                    *status = x->status;
                    return PB_RESORT_WAIT;
                }
                --x->j;
                if (x->j == 0) {
                    place = 1;
                } else {
                    ReadEntry(list, x->entry_reader, c->keyed, x->j, &x->entry_y);
                    x->awaiting = 1;
                    IStartCompare(x, kIPlacing);
                    break;
                }
            }
            MoveDown(list, x->i, place);
            x->entry_x = x->entry_z;  // the left neighbour, now at i
            x->x_known = 1;
            x->state = kIOuter;
            break;
        }
        case kICompare: {
            const Step s = RunCompare(c, mem, list, x->work, &failure);
            if (s == Step::kWait) {
                *status = x->status;
                return PB_RESORT_WAIT;
            }
            if (s == Step::kFailed) {
                x->status = failure;
                if (failure == PB_RESORT_NO_RESULT) {
                    DropRecords(c);
                    if (x->work) pb_record_delete(x->work);
                    x->work = nullptr;
                    x->state = kIMissing;
                } else {
                    x->state = kIStore;
                }
                break;
            }
            x->state = static_cast<std::int16_t>(c->return_state);
            break;
        }
        case kIStore: {
            DropRecords(c);
            if (x->work) pb_record_delete(x->work);
            x->work = nullptr;
            ooc_send1(list, PB_OL_SET_SORT_STATE, pb_collate_language());
            x->state = kICollect;
            if (ooc_send(list, PB_OL_STORE, ooc_ptr(store), mem->id, 1) == PB_PHYS_PENDING) {
                *status = x->status;
                return PB_RESORT_WAIT;
            }
            break;
        }
        case kICollect:
            ooc_send(list, PB_OL_STORE, ooc_ptr(store), mem->id, 0);
            x->state = kIFinished;
            break;
        case kIFinished:
        case kIMissing:
        default:
            *status = x->status;
            return PB_RESORT_DONE;
        }
    }
}
