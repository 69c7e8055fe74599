// PersistentMemoryClass: reading records by location, along a sort order,
// by key, by field filter and by caller group, and the positional search
// that both the read and the order-list updates use.
#include <cstring>

#include "pb_permem_private.h"
#include "pb_protocol.h"

namespace pb_permem {

namespace {

constexpr std::uint8_t kFlagFilter = 0x01;  // field filter walk
constexpr std::uint8_t kFlagExact = 0x02;   // exact search by the sort key

bool FdnScan(PbPersistentMemory* m, const PbIterator* it) {
    return Id(m) == PB_MEM_FDN && it->order_kind == PB_ORDER_NUMBER && it->mode == PB_WALK_ONE;
}

bool Accepts(std::uint8_t mode, OocWord d) {
    switch (mode) {
    case 1: return d == 0 || d == 1;
    case 2: return d == 2 || d == 3;
    case 3: return d <= 2;
    case 4: return d == 2;
    case 5: return d == 1 || d == 2;
    case 6: return d >= 1 && d <= 4;
    case 7: return d == 3 || d == 4;
    case 8: return d != 2;
    case 255: return true;
    default: return false;
    }
}

// The criteria field of K for a type: {value mode, attribute mode}.
void Criteria(Record* k, std::uint8_t type, std::uint8_t* vmode, std::uint8_t* amode) {
    *vmode = 4;
    *amode = 4;
    for (std::uint8_t i = 0; i < k->count; ++i) {
        Field* f = k->fields[i];
        if (f->type != PB_FT_BYTES3_32) continue;
        std::uint8_t b[3] = {};
        std::uint16_t length = sizeof b;
        Ev(f, FIELD_VALUE_GET, ooc_ptr(b), ooc_ptr(&length));
        if (b[0] != type) continue;
        *vmode = b[1];
        *amode = b[2];
        return;
    }
}

// The field filter of K against the stored record W; *last the last outcome.
bool FieldFilter(PbPersistentMemory* m, Record* k, Record* w, OocWord* last) {
    *last = 5;
    for (std::uint8_t i = 0; i < k->count; ++i) {
        Field* p = k->fields[i];
        if (p->type == PB_FT_BYTES3_32) continue;
        std::uint8_t vmode = 0, amode = 0;
        Criteria(k, p->type, &vmode, &amode);
        const std::uint8_t cmode = (p->type == PB_FT_NUMBER && p->attr[1] != 0) ? PB_FCMP_BY_ATTR2 : 0;
        bool matched = false;
        for (std::uint8_t j = 0; j < w->count && !matched; ++j) {
            Field* h = w->fields[j];
            if (h->type != p->type) continue;
            bool ok = true;
            if (vmode != 255) {
                const OocWord d = Ev(p, FIELD_COMPARE, ooc_ptr(h), ooc_ptr(m->base.compare_mgr), cmode);
                *last = d;
                ok = Accepts(vmode, d);
            }
            if (ok && amode != 255) {
                const std::uint8_t n = pb_field_attr_count_get(p->type);
                for (std::uint8_t a = 1; a <= n && ok; ++a) {
                    if (p->attr[a - 1] == PB_ATTR_UNSET) continue;
                    const OocWord d = Ev(h, FIELD_ATTR_COMPARE, ooc_ptr(p), a);
                    *last = d;
                    ok = Accepts(amode, d);
                }
            }
            matched = ok;
        }
        if (!matched) return false;
    }
    return true;
}


}  // namespace

OocWord positional_search(PbPersistentMemory* m, PbIterator* it, Record* key, Record* w, bool keep_field_id,
                          std::uint8_t* status) {
    *status = PB_STATUS_OK;
    std::uint8_t q = 2;
    for (;;) {
        switch (it->walk_step) {
        case 0: {
            it->search_field_id = it->field_id;
            if (FdnScan(m, it)) {
                it->location = 1;
                it->walk_step = 4;
                break;
            }
            collation_mode_set(m, it->order_kind);
            const OocWord s = Ev(it, PB_ITER_START, 0);
            collation_mode_clear(m);
            if (s == 2) {
                *status = PB_STATUS_NO_MORE;
                it->walk_step = 13;
            } else if (s != 0 || (it->read_flags & (kFlagFilter | kFlagExact))) {
                it->walk_step = 4;
            } else {
                it->walk_step = 13;
            }
            break;
        }
        case 4:
            w->location = it->location;
            w->memory = Id(m);
            it->walk_step = 6;
            if (Ev(m->phys, PB_PHYS_READ, ooc_ptr(w)) == PB_PHYS_PENDING) return PB_MEM_PENDING;
            break;
        case 6: {
            Record* r = nullptr;
            const std::uint8_t st = result_take(m, &r);
            if (st == PB_STATUS_OK && r) {
                Ev(r, RECORD_COPY_TO, ooc_ptr(w));
                w->location = it->location;
                it->walk_step = 3;
            } else {
                *status = PB_STATUS_NO_MORE;
                if (FdnScan(m, it) && it->location < m->base.capacity) {
                    ++it->location;
                    it->walk_step = 4;
                } else {
                    it->walk_step = 13;
                }
            }
            if (r) pb_record_delete(r);
            break;
        }
        case 3: {
            OocWord t = 0;
            if (it->read_flags & kFlagFilter) {
                OocWord d = 5;
                if (FieldFilter(m, key, w, &d)) {
                    it->walk_step = 13;
                    break;
                }
                q = static_cast<std::uint8_t>(d);
                t = Ev(it, PB_ITER_STEP, 1);
            } else {
                PbMemKey k1{key, it->search_field_id}, k2{w, it->field_id};
                q = static_cast<std::uint8_t>(Ev(m, PB_MEM_COMPARE, ooc_ptr(&k1), ooc_ptr(&k2), it->order_kind));
                it->field_id = k2.field_id;
                Ev(it, PB_ITER_SAVE, q);
                const bool after = (it->mode == PB_WALK_ONE || it->mode == PB_WALK_NEXT_WRAP ||
                                    it->mode == PB_WALK_SEARCH_FORWARD)
                                       ? q < 2
                                       : (it->mode == PB_WALK_PREV_WRAP || it->mode == PB_WALK_SEARCH_BACKWARD) && q < 4;
                if (FdnScan(m, it)) {
                    if (q == 2) {
                        *status = PB_STATUS_OK;
                        it->walk_step = 13;
                    } else if (it->location < m->base.capacity) {
                        ++it->location;
                        it->walk_step = 4;
                    } else {
                        *status = PB_STATUS_NO_MORE;
                        it->walk_step = 13;
                    }
                    break;
                }
                t = Ev(it, PB_ITER_STEP, after ? 1 : 0);
            }
            if (t == 2) {
                *status = PB_STATUS_NO_MORE;
                it->walk_step = 13;
            } else if (t == 0 && (it->read_flags & kFlagFilter)) {
                it->walk_step = 4;
            } else if (t == 0 || t == 3) {
                if (it->saved && q != 2) Ev(it, PB_ITER_RESTORE, ooc_ptr(&q));
                if (q == 2) {
                    *status = PB_STATUS_OK;
                } else if (!(it->read_flags & kFlagFilter)) {
                    if (it->mode == PB_WALK_NEXT_WRAP || it->mode == PB_WALK_SEARCH_FORWARD)
                        *status = (q >= 3 || Ev(it, PB_ITER_NEXT, 0)) ? 2 : PB_STATUS_NO_MORE;
                    else if (it->mode == PB_WALK_PREV_WRAP || it->mode == PB_WALK_SEARCH_BACKWARD)
                        *status = (q < 4 || q == 5 || Ev(it, PB_ITER_PREV, 0)) ? 2 : PB_STATUS_NO_MORE;
                    else if (it->mode == PB_WALK_ONE)
                        *status = 2;
                }
                it->walk_step = 13;
            } else {
                it->walk_step = 4;
            }
            break;
        }
        case 13:
        default:
            if (!keep_field_id) it->field_id = it->search_field_id;
            return PB_MEM_DONE;
        }
    }
}

namespace {

// The number check: true when R is rejected.
bool NumberRejected(PbPersistentMemory* m, PbIterator* it, Record* r) {
    if (!(it->read_flags & kFlagExact) || it->order_kind != PB_ORDER_NUMBER) return false;
    auto* f = ooc_as<Field>(Ev(r, RECORD_FIELD_FIND, PB_FT_NUMBER, it->field_id, 0));
    if (!f) return false;
    const ucs2_char* text = pb_field_text(f);
    if (!text) return true;
    if (!m->base.compare_mgr) return text[0] == 0;
    ucs2_char work[PB_CMP_NUMBER_KEY_SIZE] = {};
    if (!Ev(m->base.compare_mgr, PB_CMP_NUMBER_KEY, ooc_ptr(work), ooc_ptr(text)) || work[0] == 0) return true;
    return Ev(m->base.compare_mgr, PB_CMP_HAS_SS_CHARS, ooc_ptr(work)) != 0;
}

std::uint8_t GroupOf(PbPersistentMemory* m, std::uint16_t location) {
    std::uint8_t g = 0;
    if (m->cli_table) Ev(m->cli_table, PB_CLI_GET, location, ooc_ptr(&g));
    return g;
}

bool GroupQualifies(PbPersistentMemory* m, std::uint16_t location, std::uint16_t group, std::uint8_t exclude) {
    if (location == 0 || location > m->base.capacity) return false;
    const bool same = GroupOf(m, location) == group;
    return exclude ? !same : same;
}

// The caller-group walk: true when I stands on a qualifying location.
bool GroupWalk(PbPersistentMemory* m, PbIterator* it, std::uint16_t g, std::uint8_t x) {
    auto test = [&] { return GroupQualifies(m, it->location, g, x); };
    switch (it->mode) {
    case PB_WALK_ONE:
        return test();
    case PB_WALK_FORWARD:
        if (Ev(it, PB_ITER_FIRST) && test()) return true;
        [[fallthrough]];
    case PB_WALK_NEXT_WRAP:
    case PB_WALK_SEARCH_FORWARD:
        if (it->location == PB_ITER_NO_LOCATION) {
            if (!Ev(it, PB_ITER_FIRST)) return false;
            if (test()) return true;
        }
        Ev(it, PB_ITER_CHECK_START);
        for (;;) {
            if (!Ev(it, PB_ITER_NEXT, 1)) return false;
            if (!Ev(it, PB_ITER_CHECK_START)) return false;
            if (test()) return true;
        }
    case PB_WALK_BACKWARD:
        if (Ev(it, PB_ITER_LAST) && test()) return true;
        [[fallthrough]];
    case PB_WALK_PREV_WRAP:
    case PB_WALK_SEARCH_BACKWARD:
        if (it->location == PB_ITER_NO_LOCATION) {
            if (!Ev(it, PB_ITER_LAST)) return false;
            if (test()) return true;
        }
        for (;;) {
            if (!Ev(it, PB_ITER_PREV, 1)) return false;
            if (!Ev(it, PB_ITER_CHECK_START)) return false;
            if (test()) return true;
        }
    default:
        return false;
    }
}

// The position check after the search: true when the record at I's
// location is to be read.
bool PositionCheck(PbPersistentMemory* m, PbIterator* it, std::uint8_t* s) {
    bool read = false;
    if (*s == PB_STATUS_OK || *s == 2) {
        if (*s == 2 && it->mode == PB_WALK_ONE) *s = PB_STATUS_NO_MORE;
        else read = true;
    } else if (it->key_search) {
        OocWord moved = 0;
        if (it->mode == PB_WALK_NEXT_WRAP || it->mode == PB_WALK_SEARCH_FORWARD) moved = Ev(it, PB_ITER_FIRST);
        else if (it->mode == PB_WALK_PREV_WRAP || it->mode == PB_WALK_SEARCH_BACKWARD) moved = Ev(it, PB_ITER_LAST);
        if (moved) {
            *s = 2;
            it->wrapped = 1;
            read = true;
        }
    }
    // A scan of the fixed dialling numbers by number that found nothing
    // ends on the last location: that it is free is no answer to the search.
    if (!read && !FdnScan(m, it)) {
        if (it->location == PB_ITER_NO_LOCATION && (it->order_kind == PB_ORDER_LOCATION || it->mode == PB_WALK_ONE))
            it->location = PB_ITER_NEW_LOCATION;
        if (m->base.used == 0) *s = PB_STATUS_EMPTY;
        else if (it->location != PB_ITER_NO_LOCATION && !location_valid(m, it->location))
            *s = PB_STATUS_LOCATION_INVALID;
        else if (location_valid(m, it->location) && location_free(m, it->location))
            *s = PB_STATUS_LOCATION_FREE;
    }
    if (*s == 2) *s = PB_STATUS_OK;
    return read;
}

}  // namespace

OocWord read_record(void* obj, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    PbPersistentMemory* m = Self(obj);
    auto* cit = ooc_as<PbIterator>(a1);
    auto* k = ooc_as<Record>(a2);
    auto* c = ctx_get<ReadRecordContext>(&ReadRecordContext_Class);
    if (!c) return PB_MEM_DONE;
    if (!cit || !k) {
        c->status = PB_STATUS_BAD_REQUEST;
        c->step = -1;
    }
    if (c->step == 0) {
        if (auto* g = ooc_as<Field>(Ev(k, RECORD_FIELD_FIND, PB_FT_CALLER_GROUP, 0, 0))) {
            c->group = static_cast<std::uint16_t>(g->value);
            c->filter_on = 1;
            c->exclude = static_cast<std::uint8_t>(g->attr[0]);
        } else if (auto* d = ooc_as<Field>(Ev(k, RECORD_FIELD_FIND, PB_FT_DWORD_49, 0, 0))) {
            c->group = d->attr[0];
            c->filter_on = static_cast<std::uint8_t>(d->attr[1]);
            c->exclude = static_cast<std::uint8_t>(d->attr[2]);
        }
        c->iter = ooc_as<PbIterator>(Ev(m, PB_MEM_NEW_ITERATOR));
        c->work = pb_record_new(PB_RECORD_SLOTS, Id(m));
        c->status = PB_STATUS_OK;
        if (!c->iter || !c->work) {
            c->status = PB_STATUS_BAD_REQUEST;
            c->step = -1;
        } else {
            PbIterator* it = c->iter;
            iter_setup(it, cit->order_kind, cit->mode, cit->location, cit->index, 0);
            Ev(it, PB_ITER_SET_KEY, ooc_ptr(k));
            it->walk_step = 0;
            std::uint8_t flags = 0;
            if (k->count >= 1 && c->filter_on == 0) {
                if (cit->mode == PB_WALK_FORWARD || cit->mode == PB_WALK_BACKWARD) flags = kFlagFilter;
                else if ((cit->mode == PB_WALK_NEXT_WRAP || cit->mode == PB_WALK_PREV_WRAP) &&
                         cit->location != PB_ITER_NO_LOCATION)
                    flags = kFlagFilter;
                else if (cit->mode == PB_WALK_ONE && cit->location == PB_ITER_NO_LOCATION)
                    flags = kFlagExact;
            }
            it->read_flags = flags;
            if (NumberRejected(m, it, k)) {
                c->status = PB_STATUS_NO_MORE;
                c->step = 7;
            } else {
                c->step = 4;
            }
        }
    }
    PbIterator* it = c->iter;
    Record* w = c->work;
    while (c->step > 2) {
        switch (c->step) {
        case 4:
            if (c->filter_on == 1 && it->mode < PB_WALK_SEARCH_FORWARD) {
                if (GroupWalk(m, it, c->group, c->exclude)) {
                    c->step = 5;
                } else {
                    c->status = PB_STATUS_NO_MORE;
                    c->step = 7;
                }
            } else {
                std::uint8_t s = PB_STATUS_OK;
                if (positional_search(m, it, k, w, true, &s) == PB_MEM_PENDING) return PB_MEM_PENDING;
                const bool read = PositionCheck(m, it, &s);
                c->status = s;
                c->step = read ? 5 : 7;
            }
            break;
        case 5:
            w->location = it->location;
            w->memory = Id(m);
            c->step = 6;
            if (Ev(m->phys, PB_PHYS_READ, ooc_ptr(w)) == PB_PHYS_PENDING) return PB_MEM_PENDING;
            break;
        case 6: {
            Record* p = nullptr;
            const std::uint8_t pst = result_take(m, &p);
            std::uint16_t ploc = p ? p->location : 0;
            if (p && ploc == 0) ploc = it->location;
            bool again = false;
            if (pst == PB_STATUS_OK && p &&
                (it->mode == PB_WALK_SEARCH_FORWARD || it->mode == PB_WALK_SEARCH_BACKWARD)) {
                PbMemKey k1{k, 0}, k2{p, 0};
                collation_mode_set(m, cit->order_kind);
                const OocWord q = Ev(m, PB_MEM_COMPARE, ooc_ptr(&k1), ooc_ptr(&k2), it->order_kind);
                collation_mode_clear(m);
                if (q == 2 || q == 3) {
                    const bool same = GroupOf(m, ploc) == c->group;
                    if (c->filter_on == 1 && m->cli_table && (c->exclude ? same : !same)) {
                        // Passed over: the walk goes on after it, once
                        // round the memory at most.
                        it->walk_step = 0;
                        again = true;
                        c->step = ++c->passes > m->base.capacity ? 7 : 4;
                        if (c->step == 7) c->status = PB_STATUS_NO_MORE;
                    } else {
                        Ev(p, RECORD_COPY_TO, ooc_ptr(k));
                        k->location = ploc;
                    }
                } else if (cit->location == PB_ITER_NO_LOCATION) {
                    c->status = PB_STATUS_NO_MORE;
                } else {
                    iter_setup(it, cit->order_kind, cit->mode, cit->location, 0, 0);
                    it->walk_step = 0;
                    it->wrapped = 1;
                    it->location = PB_ITER_NO_LOCATION;
                    cit->location = PB_ITER_NO_LOCATION;
                    again = true;
                    c->step = 4;
                }
            } else if (pst == PB_STATUS_OK && p) {
                Ev(p, RECORD_COPY_TO, ooc_ptr(k));
                k->location = ploc;
            } else {
                c->status = PB_STATUS_NO_MORE;
            }
            if (p) pb_record_delete(p);
            if (again) break;
            c->delivered = (pst == PB_STATUS_OK && c->status == PB_STATUS_OK && k->location == ploc) ? 1 : 0;
            if (NumberRejected(m, it, k)) {
                it->walk_step = 0;
                if (it->mode != PB_WALK_ONE) {
                    c->step = 4;
                } else if (Ev(it, PB_ITER_NEXT, 0)) {
                    c->step = 4;
                } else {
                    if (!c->delivered) c->status = PB_STATUS_NO_MORE;
                    c->step = 7;
                }
            } else {
                c->step = 7;
            }
            break;
        }
        case 7:
            it->read_flags = 0;
            iter_setup(cit, it->order_kind, it->mode, it->location, it->index, it->field_id);
            cit->location = it->location;
            cit->wrapped = it->wrapped;
            c->step = 1;
            break;
        default:
            c->step = -1;
            break;
        }
    }
    if (auto* s = ooc_as<std::uint8_t>(a3)) s[1] = c->status;
    ctx_release(&ReadRecordContext_Class);
    return PB_MEM_DONE;
}

}  // namespace pb_permem
