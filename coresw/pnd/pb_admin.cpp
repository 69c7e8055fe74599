// The memory administration requests: a memory's status, the list of
// memories, a memory's field capabilities, getting and setting the sort
// language and the default memory (with the re-sort of every memory that a
// new sort language needs), the factory setting of every memory and the
// reset of a call log's counters.
#include <cstdio>
#include <cstring>

#include "os_mem.h"
#include "pb_collate.h"
#include "pb_permem.h"
#include "pb_req_support.h"
#include "pb_requests.h"

namespace {

using namespace pbreq;

constexpr std::uint8_t kSortLanguageItem = 6;  // the settings item of the sort language
constexpr std::uint16_t kResortCutOff = 100;

// The physical memory that keeps a logical memory's records: the SIM for
// the memories that are SIM lists, else the permanent memory.
PbPhysMem* PhysOf(const PbLogicalMemory* m) {
    return pb_phys_by_id(pb_phys_sim_list(m->id) != 0 ? PB_PHYS_SIM : PB_PHYS_PMM);
}

// ---- Memory status ----

struct MemStatHandler {
    // Stays the first member: the class functions cast the same object pointer to this structure
    // and hand it on to the base class.
    PbHandler base;
    kmf_msg_node* request;
    PbLogicalMemory* memory;
    // Owned by the handler once the memory has filled it in; MemStatFinalise gives it back to the
    // block pool.
    std::uint8_t* status_sb;  // the memory's status sub-block (a memory block)
    std::uint8_t status;
    std::uint8_t memory_id;
};

// MemStatRun itself frees neither the request nor the status block, so both are released here. The
// event then goes on to the base class, which has its own part of the object to finish.
OocWord MemStatFinalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* h = static_cast<MemStatHandler*>(o);
    kmf_msg_node_free(h->request);
    h->request = nullptr;
    if (h->status_sb) os_block_dealloc(h->status_sb);
    h->status_sb = nullptr;
    return ooc_send_super(&PbHandler_Class, o, id, a1, a2, a3);
}

// A sub-block node holding the memory's status sub-block bytes; null when
// the bytes are not a status sub-block.
kmf_sb_node* StatusNode(const std::uint8_t* bytes) {
    // The first byte is the sub-block's id and decides how many bytes are copied, so other ids are
    // turned away before pb_sb_length is asked. The bytes are copied; the block they came from
    // stays with the caller.
    if (!bytes || (bytes[0] != PB_SB_MEMORY_STATUS && bytes[0] != PB_SB_CALL_LOG_INFO)) return nullptr;
    kmf_sb_node* sb = kmf_sb_new(bytes[0]);
    if (sb) std::memcpy(kmf_sb_bytes(sb), bytes, pb_sb_length(bytes[0]));
    return sb;
}

// Step 0 parses the request and acquires the memory for shared use, step 4 asks it for its status,
// and step 5 releases it and answers. Returning a step number while a call is pending lets the
// next run enter at that step. Local variables do not survive this, so whatever a later step needs
// is kept in the handler.
OocWord MemStatRun(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* h = static_cast<MemStatHandler*>(o);
    IHandler* ih = &h->base.base;
    std::int16_t step = ih->step;
    for (;;) {
        switch (step) {
        case 0: {
            h->status = PB_STATUS_OK;
            // Set before the first check, so that each refusal below can simply break and land in
            // step 5 with its status.
            step = 5;
            h->request = pb_request_parse(ih->message);
            if (!h->request) {
                h->status = PB_STATUS_BAD_REQUEST;
                break;
            }
            h->memory_id = h->request->header[PB_HDR_MEMORY];
            // Checked before the memory is acquired, so a request that a reservation shuts out
            // never holds it.
            if (pb_reservation_check(ih->sender, h->memory_id, KeySb(h->request)) != PB_STATUS_OK) {
                h->status = PB_STATUS_RESERVED;
                break;
            }
            PbLogicalMemory* m = nullptr;
            // The handler goes along with the access request, which is what lets
            // pb_handler_release_all give the memory back in step 5.
            h->status = pb_mem_by_id(h->memory_id, PB_ACCESS_ACQUIRE_SHARED, true, &m, &h->base);
            if (h->status != PB_ACCESS_GRANTED || !m) break;
            h->memory = m;
            step = 4;
            break;
        }
        case 4:
            // While the call is pending, step 4 is returned and the same call is made again on the
            // next run. The result addresses point into the handler and not to the stack, because
            // they have to outlive this run.
            if (Call(h->memory, PB_MEM_GET_STATUS, ooc_ptr(&h->status_sb), ooc_ptr(&h->status)) == PB_MEM_PENDING)
                return step;
            step = 5;
            break;
        case 5: {
            // All paths come through here, the refused ones too, and the memory is let go before
            // the answer is sent.
            pb_handler_release_all(&h->base);
            h->memory = nullptr;
            kmf_sb_node* sb = h->status == PB_STATUS_OK ? StatusNode(h->status_sb) : nullptr;
            // An OK from the memory without a recognised sub-block, or with no room for its copy,
            // becomes a refusal, so a positive answer is not built without its status sub-block.
            if (h->status == PB_STATUS_OK && !sb) h->status = PB_STATUS_REFUSED;
            kmf_msg_node* node = h->status == PB_STATUS_OK
                                     ? pb_answer_node(ih->tid, PB_MEMORY_STATUS_RESP)
                                     : pb_status_answer(ih->tid, PB_MEMORY_STATUS_REQ, h->status);
            // Positive and negative answers both name the memory in the header. Appending hands
            // the sub-block to the node; without a node it still belongs to this function and is
            // freed.
            if (node) {
                node->header[PB_HDR_MEMORY] = h->memory_id;
                std::memset(node->header + 4, 0, 4);
                if (sb) kmf_sb_append(node, sb);
            } else if (sb) {
                kmf_sb_free(sb);
            }
            pb_answer_send(pb_handler_requester_proxy(ih), node);
            return SBC_STEP_DONE;
        }
        default: return SBC_STEP_DONE;
        }
    }
}

// ---- Reset call counters ----

struct ResetHandler {
    PbHandler base;
    kmf_msg_node* request;
    PbLogicalMemory* memory;
    std::uint8_t status;
    std::uint8_t which;
};

OocWord ResetFinalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* h = static_cast<ResetHandler*>(o);
    kmf_msg_node_free(h->request);
    h->request = nullptr;
    return ooc_send_super(&PbHandler_Class, o, id, a1, a2, a3);
}

// Uses the same steps as MemStatRun, but takes the memory exclusively because the counters are
// changed. The memory comes from a memory-select sub-block, while the header carries the selector
// of the counters.
OocWord ResetRun(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* h = static_cast<ResetHandler*>(o);
    IHandler* ih = &h->base.base;
    std::int16_t step = ih->step;
    for (;;) {
        switch (step) {
        case 0: {
            step = 5;
            h->request = pb_request_parse(ih->message);
            // A request that cannot be parsed and one without a memory-select sub-block both leave
            // this null and get the same bad-request answer.
            kmf_sb_node* select = h->request ? kmf_sb_find(h->request, PB_SB_MEMORY_SELECT, nullptr) : nullptr;
            if (!select) {
                h->status = PB_STATUS_BAD_REQUEST;
                break;
            }
            h->which = h->request->header[PB_HDR_COUNTER_SELECTOR];
            PbLogicalMemory* m = nullptr;
            h->status = pb_mem_by_id(kmf_sb_bytes(select)[PB_MSEL_MEMORY], PB_ACCESS_ACQUIRE_EXCLUSIVE, true, &m,
                                     &h->base);
            if (h->status != PB_ACCESS_GRANTED || !m) break;
            h->memory = m;
            step = 4;
            break;
        }
        case 4:
            if (Call(h->memory, PB_MEM_RESET_COUNTERS, ooc_ptr(&h->status), h->which) == PB_MEM_PENDING) return step;
            step = 5;
            break;
        case 5:
            pb_handler_release_all(&h->base);
            h->memory = nullptr;
            pb_answer_send(pb_handler_requester_proxy(ih),
                           h->status == PB_STATUS_OK
                               ? pb_answer_node(ih->tid, PB_RESET_CALL_COUNTERS_RESP)
                               : pb_status_answer(ih->tid, PB_RESET_CALL_COUNTERS_REQ, h->status));
            return SBC_STEP_DONE;
        default: return SBC_STEP_DONE;
        }
    }
}

// ---- Set property ----

struct PropertyHandler {
    PbHandler base;
    kmf_msg_node* request;
    // Built in step 0, before any re-sorting. It belongs to the handler until kPropAnswer sends
    // it.
    kmf_msg_node* answer;
    std::uint8_t key_sb[8];  // the request's reservation-key sub-block
    PbLogicalMemory* memory;
    // Position in the walk over the memories; kept here so that the walk goes on at the same
    // memory after a pending re-sort.
    std::uint8_t index;
    std::uint8_t language;   // 255 none
    std::uint8_t has_key;
    std::uint8_t answer_wanted;
    std::uint8_t status;     // of the request (a refused value, a missing property)
    std::uint8_t outcome;    // of the load and the re-sort, reported beside it
    std::uint8_t resort_status;
    std::uint16_t requester;
};

// The answer is still set here when a status answer was sent in its place or none was wanted.
// PropertyRun clears the pointer when it sends the node, so it is not freed twice.
OocWord PropertyFinalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* h = static_cast<PropertyHandler*>(o);
    kmf_msg_node_free(h->request);
    kmf_msg_node_free(h->answer);
    h->request = h->answer = nullptr;
    return ooc_send_super(&PbHandler_Class, o, id, a1, a2, a3);
}

// Steps of PropertyRun. kPropNext to kPropRelease are passed once for each memory acquired, and
// kPropAnswer ends the handler.
constexpr std::int16_t kPropNext = 3, kPropCheck = 4, kPropResort = 5, kPropRelease = 6, kPropAnswer = 7;

// State 0: what the request or the settings indication asks. False ends
// the handler (without answer when none is wanted).
bool PropertyPrepare(PropertyHandler* h, std::uint16_t key) {
    IHandler* ih = &h->base.base;
    // 255 stands for no language asked; PropertyRun then goes to the answer without loading or
    // sorting anything.
    h->language = 255;
    h->status = PB_STATUS_OK;
    h->outcome = PB_STATUS_OK;
    h->requester = pb_requester_get(ih->sender);
    if (key == PB_KEY_SETTING_IND) {
        const std::uint8_t* m = ih->message;
        // The length test covers m[3], the last byte read. An indication for another settings item
        // leaves the language at 255, so nothing is re-sorted.
        if (Length(m) >= 4 && m[2] == kSortLanguageItem) h->language = m[3];
        return true;
    }
    // A key holds the resource in its high byte and the message id in its low byte; on resource 3,
    // id 0x12 would give 0x0312.
    if (key != static_cast<std::uint16_t>(PB_RESOURCE << 8 | PB_PROPERTY_SET_REQ)) return false;
    // The server's own re-sort trigger gets no answer.
    h->answer_wanted = h->requester != 0 && h->requester != PB_SERVER_OBJECT;
    h->request = pb_request_parse(ih->message);
    if (!h->request) {
        h->status = PB_STATUS_BAD_REQUEST;
        return true;
    }
    h->answer = pb_answer_node(ih->tid, PB_PROPERTY_SET_RESP);
    if (const std::uint8_t* k = KeySb(h->request)) {
        // The copy serves the reservation check of each memory later on; has_key tells a request
        // without a key from one whose key bytes are zero.
        std::memcpy(h->key_sb, k, sizeof h->key_sb);
        h->has_key = 1;
    }
    // One property is handled per request: when a default-memory sub-block is present, a
    // sort-language sub-block beside it is not looked at.
    if (kmf_sb_node* d = kmf_sb_find(h->request, PB_SB_DEFAULT_MEMORY, nullptr)) {
        if (!pb_default_memory_set(kmf_sb_bytes(d)[PB_SB_VALUE])) h->status = 0;
    } else if (kmf_sb_node* l = kmf_sb_find(h->request, PB_SB_SORT_LANGUAGE, nullptr)) {
        h->language = kmf_sb_bytes(l)[PB_SB_VALUE];
    } else {
        h->status = PB_STATUS_NO_PROPERTY;
    }
    return true;
}

// Loads the collation table of the new language, then re-sorts the memories one after the other,
// holding only one exclusively at a time. The table must be in place first, since kPropCheck
// compares the language in use with the requested one before each re-sort. The answer goes out
// after the last memory.
OocWord PropertyRun(void* o, std::uint16_t, OocWord key_word, OocWord, OocWord) {
    auto* h = static_cast<PropertyHandler*>(o);
    IHandler* ih = &h->base.base;
    std::int16_t step = ih->step;
    for (;;) {
        switch (step) {
        case 0: {
            if (!PropertyPrepare(h, static_cast<std::uint16_t>(key_word))) return SBC_STEP_DONE;
            step = kPropAnswer;
            // Covers a request that failed and one that only set the default memory (language
            // 255). Language 0 also ends here, and with both statuses OK it is answered as a
            // success.
            if (h->status != PB_STATUS_OK || h->language == 0 || h->language == 255) break;
            // Read before the load, as it is needed to put the old table back when the load fails.
            const std::uint8_t previous = pb_collate_language();
            if (pb_collate_load(h->language) != h->language) {
                // No table for the language: the old one stays in use and
                // nothing is re-sorted.
                if (previous != 0) pb_collate_load(previous);
                h->outcome = PB_STATUS_NO_PROPERTY;
                break;
            }
            h->index = 0;
            step = kPropNext;
            break;
        }
        case kPropNext: {
            // The next memory that can be held exclusively.
            PbLogicalMemory* m = nullptr;
            std::uint8_t s = PB_STATUS_OK;
            // The index lives in the handler, so the search goes on behind the last memory
            // treated. A memory that is not granted is passed over, and only PB_STATUS_END stops
            // the walk.
            for (;; ++h->index) {
                s = pb_mem_by_index(h->index, PB_ACCESS_ACQUIRE_EXCLUSIVE, &m, &h->base);
                if (s == PB_STATUS_END || (s == PB_ACCESS_GRANTED && m)) break;
            }
            if (s == PB_STATUS_END) {
                // The indication belongs to no request and therefore carries transaction id 0. It
                // goes out once after the whole walk, even if a memory reported a failure, but not
                // before the server has announced that it is ready.
                if (pb_server_data()->ready_sent) pb_indication_send(pb_answer_node(0, PB_ORDER_CHANGED_IND));
                step = kPropAnswer;
                break;
            }
            h->memory = m;
            step = kPropCheck;
            break;
        }
        case kPropCheck:
            // Another request changed the language meanwhile: it re-sorts.
            if (pb_collate_language() != h->language) {
                // This way out bypasses kPropRelease, so the memory just acquired has to be given
                // back here.
                pb_handler_release_all(&h->base);
                h->memory = nullptr;
                step = kPropAnswer;
                break;
            }
            step = kPropResort;
            break;
        case kPropResort:
            // A memory whose reservation shuts this requester out keeps its old order, and that
            // does not count as a failure in the outcome.
            if (pb_reservation_check_requester(h->requester, h->memory->id, h->has_key ? h->key_sb : nullptr) ==
                PB_STATUS_OK) {
                if (Call(h->memory, PB_MEM_RESORT_ALL, kResortCutOff, ooc_ptr(&h->resort_status), 1) ==
                    PB_MEM_PENDING)
                    return step;
                // The first failure is reported once every memory had its turn.
                if (h->resort_status != PB_STATUS_OK && h->outcome == PB_STATUS_OK) h->outcome = h->resort_status;
            }
            step = kPropRelease;
            break;
        case kPropRelease:
            // Releases this one memory before the next is acquired. The index moves on only here;
            // without that, kPropNext would pick the same memory again.
            pb_handler_release(&h->base, h->memory);
            h->memory = nullptr;
            ++h->index;
            step = kPropNext;
            break;
        case kPropAnswer: {
            if (!h->answer_wanted) return SBC_STEP_DONE;
            // A failure of the request itself takes precedence over one from the load or the
            // re-sort.
            const std::uint8_t s = h->status != PB_STATUS_OK ? h->status : h->outcome;
            kmf_msg_node* node = nullptr;
            if (s == PB_STATUS_OK && h->answer) {
                // Sending hands the node over, so the pointer is cleared to keep PropertyFinalise
                // from freeing it. If the node could not be built in step 0, a status answer is
                // sent even when the status is OK.
                node = h->answer;
                h->answer = nullptr;
            } else {
                node = pb_status_answer(ih->tid, PB_PROPERTY_SET_REQ, s);
            }
            pb_answer_send(pb_handler_requester_proxy(ih), node);
            return SBC_STEP_DONE;
        }
        default: return SBC_STEP_DONE;
        }
    }
}

// ---- Factory setting ----

struct FactoryHandler {
    PbHandler base;
    kmf_msg_node* request;
    PbLogicalMemory* memory;
    std::uint8_t level;
    std::uint8_t index;
    std::uint8_t answer_wanted;
    std::uint8_t status;
};

OocWord FactoryFinalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* h = static_cast<FactoryHandler*>(o);
    kmf_msg_node_free(h->request);
    h->request = nullptr;
    return ooc_send_super(&PbHandler_Class, o, id, a1, a2, a3);
}

// Steps of FactoryRun. kFacSet to kFacStep are passed for each memory; setting the recovery state,
// the factory setting and clearing the state are separate steps, so a pending call resumes without
// repeating those already finished.
constexpr std::int16_t kFacNext = 3, kFacSet = 4, kFacRun = 5, kFacClear = 7, kFacStep = 8, kFacAnswer = 9;

// Tells whether the recovery state is set around the factory setting. At level 1 only the caller
// groups get it; at levels 2 and 3 each memory does. It reads h->memory, so it may be asked only
// from kFacSet to kFacClear.
bool Bracketed(const FactoryHandler* h) { return !(h->level == 1 && h->memory->id != PB_MEM_CALLER_GROUPS); }

// Started either by the factory indication, which gets no answer, or by a client's request, which
// does. It first sets the default memory back and then walks the memories by index, finishing one
// before it looks up the next.
OocWord FactoryRun(void* o, std::uint16_t, OocWord key_word, OocWord, OocWord) {
    auto* h = static_cast<FactoryHandler*>(o);
    IHandler* ih = &h->base.base;
    const auto key = static_cast<std::uint16_t>(key_word);
    std::int16_t step = ih->step;
    for (;;) {
        switch (step) {
        case 0: {
            const std::uint8_t* m = ih->message;
            h->status = PB_STATUS_OK;
            step = kFacAnswer;
            if (key == PB_KEY_FACTORY_IND) {
                // The length test covers m[2]. An indication yields only level 1 or 3: a 2 in that
                // byte, or a message too short to hold it, gives 3.
                h->level = Length(m) >= 3 && m[2] == 1 ? 1 : 3;
            } else if (key == static_cast<std::uint16_t>(PB_RESOURCE << 8 | PB_FACTORY_SET_REQ)) {
                h->answer_wanted = 1;
                h->request = pb_request_parse(m);
                if (!h->request) {
                    h->status = PB_STATUS_BAD_REQUEST;
                    break;
                }
                h->level = h->request->header[PB_HDR_FACTORY_LEVEL];
            } else {
                return SBC_STEP_DONE;
            }
            // Matters for requests, whose level comes unchanged from the header: 0 or 4, for
            // example, is refused before anything has been altered.
            if (h->level == 0 || h->level > 3) {
                h->status = PB_STATUS_NO_PROPERTY;
                break;
            }
            // Comes before the walk, so if the default memory is refused, no memory has been
            // reset.
            if (!pb_default_memory_set(PB_MEM_PHONE_AND_SIM)) {
                h->status = PB_STATUS_REFUSED;
                break;
            }
            h->index = 0;
            step = kFacNext;
            break;
        }
        case kFacNext: {
            PbLogicalMemory* m = nullptr;
            // A query only looks the memory up: no handler is passed and no access is acquired,
            // which is why this handler has no release step.
            h->status = pb_mem_by_index(h->index, PB_MEM_QUERY, &m);
            // Any status but granted ends the walk. PB_STATUS_END is the regular end and counts as
            // success in kFacAnswer; another status goes into the answer.
            if (h->status != PB_ACCESS_GRANTED || !m) {
                step = kFacAnswer;
                break;
            }
            h->memory = m;
            step = kFacSet;
            break;
        }
        case kFacSet:
            if (Bracketed(h) && Call(h->memory, PB_MEM_SET_RECOVERY_STATE, PB_LOCATION_ANY, PB_RECOVERY_FACTORY_SET,
                                     0) == PB_MEM_PENDING)
                return step;
            step = kFacRun;
            break;
        case kFacRun: {
            // Level 1 uses the preserving form; levels 2 and 3 both use the full one.
            const OocWord r = h->level == 1 ? Call(h->memory, PB_MEM_FACTORY_SET_PRESERVE, ooc_ptr(&h->status))
                                            : Call(h->memory, PB_MEM_FACTORY_SET, ooc_ptr(&h->status), 0);
            // Stricter than the other steps: any result but PB_MEM_DONE, not just a pending one,
            // keeps this step and repeats the call on the next run.
            if (r != PB_MEM_DONE) return step;
            step = kFacClear;
            break;
        }
        case kFacClear:
            if (Bracketed(h) &&
                Call(h->memory, PB_MEM_SET_RECOVERY_STATE, PB_LOCATION_ANY, PB_RECOVERY_NONE, 0) == PB_MEM_PENDING)
                return step;
            step = kFacStep;
            break;
        case kFacStep:
            h->memory = nullptr;
            ++h->index;
            step = kFacNext;
            break;
        case kFacAnswer:
            if (h->answer_wanted) {
                const bool ok = h->status == PB_STATUS_OK || h->status == PB_STATUS_END;
                pb_answer_send(pb_handler_requester_proxy(ih),
                               ok ? pb_answer_node(ih->tid, PB_FACTORY_SET_RESP)
                                  : pb_status_answer(ih->tid, PB_FACTORY_SET_REQ, h->status));
            }
            return SBC_STEP_DONE;
        default: return SBC_STEP_DONE;
        }
    }
}

// The entry with id 0 ends each table. The finalise functions pass their event on to
// PbHandler_Class themselves.
const OocEvent kMemStatEvents[] = {{IHANDLER_RUN, MemStatRun}, {OOC_FINALIZE, MemStatFinalise}, {0, nullptr}};
const OocEvent kResetEvents[] = {{IHANDLER_RUN, ResetRun}, {OOC_FINALIZE, ResetFinalise}, {0, nullptr}};
const OocEvent kPropertyEvents[] = {{IHANDLER_RUN, PropertyRun}, {OOC_FINALIZE, PropertyFinalise}, {0, nullptr}};
const OocEvent kFactoryEvents[] = {{IHANDLER_RUN, FactoryRun}, {OOC_FINALIZE, FactoryFinalise}, {0, nullptr}};

// ---- Plain functions ----

kmf_sb_node* ByteSb(std::uint8_t id, std::uint8_t value) {
    kmf_sb_node* sb = kmf_sb_new(id);
    if (sb) kmf_sb_bytes(sb)[PB_SB_VALUE] = value;
    return sb;
}

// Takes over the sub-block in either case: it is appended, or freed when there is no node. Both
// arguments may be null, so callers can chain it to a constructor without checking for a failed
// allocation.
void Append(kmf_msg_node* node, kmf_sb_node* sb) {
    if (node && sb) kmf_sb_append(node, sb);
    else if (sb) kmf_sb_free(sb);
}

kmf_sb_node* MemoryInfo(std::uint8_t physical, std::uint8_t memory, std::uint8_t available) {
    kmf_sb_node* sb = kmf_sb_new(PB_SB_MEMORY_INFO);
    if (!sb) return nullptr;
    std::uint8_t* b = kmf_sb_bytes(sb);
    b[PB_MSEL_PHYSICAL] = physical;
    b[PB_MSEL_MEMORY] = memory;
    b[PB_MINFO_AVAILABLE] = available;
    return sb;
}

// Works on the raw message, so that a request the parser rejects can still be answered under its
// own transaction id; an empty message gives 0.
std::uint8_t Tid(const std::uint8_t* m) { return Length(m) >= 1 ? m[PB_HDR_TRANSACTION] : 0; }

bool IsTextType(std::uint8_t type) {
    return type == PB_FT_EMAIL || type == PB_FT_POSTAL_ADDRESS || type == PB_FT_NOTE || type == PB_FT_URL;
}

}  // namespace

const OocClass PbHandlerMemStat_Class = {&PbHandlerMemStat_Class, &PbHandler_Class, kMemStatEvents, 2,
                                         sizeof(MemStatHandler), "PbHandlerMemStat"};
const OocClass PbHandlerResetCallCtrs_Class = {&PbHandlerResetCallCtrs_Class, &PbHandler_Class, kResetEvents, 2,
                                               sizeof(ResetHandler), "PbHandlerResetCallCtrs"};
const OocClass PbHandlerPropertySet_Class = {&PbHandlerPropertySet_Class, &PbHandler_Class, kPropertyEvents, 2,
                                             sizeof(PropertyHandler), "PbHandlerPropertySet"};
const OocClass PbHandlerFactorySet_Class = {&PbHandlerFactorySet_Class, &PbHandler_Class, kFactoryEvents, 2,
                                            sizeof(FactoryHandler), "PbHandlerFactorySet"};

// Works without a handler object, since queries acquire nothing and never have to wait. If the
// first memory-select sub-block asks for all memories, the existing ones are listed; otherwise
// each sub-block gets one entry, in the order of the request.
OocWord pb_list_memories(void* proxy, std::uint8_t* message, std::uint16_t) {
    const std::uint8_t tid = Tid(message);
    kmf_msg_node* request = pb_request_parse(message);
    kmf_sb_node* first = request ? kmf_sb_find(request, PB_SB_MEMORY_SELECT, nullptr) : nullptr;
    if (!first) {
        kmf_msg_node_free(request);
        pb_answer_send(proxy, pb_status_answer(tid, PB_LIST_MEMORIES_REQ, PB_STATUS_BAD_REQUEST));
        return 0;
    }
    kmf_msg_node* node = pb_answer_node(tid, PB_LIST_MEMORIES_RESP);
    const std::uint8_t* fb = kmf_sb_bytes(first);
    if (fb[PB_MSEL_MEMORY] == PB_MEM_ALL) {
        const std::uint8_t p = fb[PB_MSEL_PHYSICAL];
        // 0 and 0xFF both stand for every physical memory. The requested value is echoed in the
        // entries: with 0xFF, each listed memory carries 0xFF and not the memory it really lies
        // on.
        const bool any = p == 0 || p == 0xFF;
        PbPhysMem* wanted = any ? nullptr : pb_phys_by_id(p);
        PbLogicalMemory* m = nullptr;
        for (std::uint8_t i = 0; pb_mem_by_index(i, PB_MEM_QUERY, &m) != PB_STATUS_END; ++i) {
            if (!m) continue;
            if (any || (wanted && PhysOf(m) == wanted)) Append(node, MemoryInfo(p, m->id, PB_MEMORY_AVAILABLE));
        }
    } else {
        for (kmf_sb_node* s = first; s; s = kmf_sb_find_next(s, PB_SB_MEMORY_SELECT)) {
            const std::uint8_t* b = kmf_sb_bytes(s);
            PbLogicalMemory* m = nullptr;
            const std::uint8_t r = pb_mem_by_id(b[PB_MSEL_MEMORY], PB_MEM_QUERY, true, &m);
            // A switched-off memory is still reported as available; any other refusal makes it not
            // available.
            const bool available = r == PB_ACCESS_GRANTED || r == PB_STATUS_SWITCHED_OFF;
            Append(node, MemoryInfo(b[PB_MSEL_PHYSICAL], b[PB_MSEL_MEMORY],
                                    available ? PB_MEMORY_AVAILABLE : PB_MEMORY_NOT_AVAILABLE));
        }
    }
    // Freed only now, because the sub-block pointers used above lead into the request.
    kmf_msg_node_free(request);
    pb_answer_send(proxy, node);
    return 0;
}

OocWord pb_property_get(void* proxy, std::uint8_t* message, std::uint16_t) {
    const std::uint8_t tid = Tid(message);
    kmf_msg_node* request = pb_request_parse(message);
    if (!request) {
        pb_answer_send(proxy, pb_status_answer(tid, PB_PROPERTY_GET_REQ, PB_STATUS_BAD_REQUEST));
        return 0;
    }
    // Copied out because the request is freed on the next line.
    const std::uint8_t property = request->header[PB_HDR_PROPERTY];
    kmf_msg_node_free(request);
    if (property != PB_SB_SORT_LANGUAGE && property != PB_SB_DEFAULT_MEMORY && property != PB_MEM_ALL) {
        pb_answer_send(proxy, pb_status_answer(tid, PB_PROPERTY_GET_REQ, PB_STATUS_NO_PROPERTY));
        return 0;
    }
    kmf_msg_node* node = pb_answer_node(tid, PB_PROPERTY_GET_RESP);
    // Each condition excludes only the other property. PB_MEM_ALL therefore passes both and yields
    // the default memory followed by the sort language, while a single property yields just its
    // own sub-block.
    if (property != PB_SB_SORT_LANGUAGE) Append(node, ByteSb(PB_SB_DEFAULT_MEMORY, pb_default_memory_get()));
    if (property != PB_SB_DEFAULT_MEMORY) Append(node, ByteSb(PB_SB_SORT_LANGUAGE, pb_collate_language()));
    pb_answer_send(proxy, node);
    return 0;
}

// Acquires the memory for shared use without a handler, so no release_all stands behind it and the
// function has to release the memory itself once it has read the field list and the limits.
OocWord pb_field_info(void* proxy, std::uint8_t* message, std::uint16_t) {
    const std::uint8_t tid = Tid(message);
    kmf_msg_node* request = pb_request_parse(message);
    if (!request) {
        pb_answer_send(proxy, pb_status_answer(tid, PB_FIELD_INFO_REQ, PB_STATUS_BAD_REQUEST));
        return 0;
    }
    const std::uint8_t id = request->header[PB_HDR_INFO_MEMORY];
    kmf_msg_node_free(request);
    PbLogicalMemory* m = nullptr;
    const std::uint8_t s = pb_mem_by_id(id, PB_ACCESS_ACQUIRE_SHARED, true, &m);
    if (s != PB_ACCESS_GRANTED || !m) {
        // Granted access without a memory cannot be reported as a failure, so it is turned into
        // PB_STATUS_END.
        kmf_msg_node* failed = pb_status_answer(tid, PB_FIELD_INFO_REQ, s == PB_ACCESS_GRANTED ? PB_STATUS_END : s);
        if (failed) failed->header[PB_HDR_INFO_MEMORY] = id;
        pb_answer_send(proxy, failed);
        return 0;
    }
    kmf_msg_node* node = pb_answer_node(tid, PB_FIELD_INFO_RESP);
    if (node) node->header[PB_HDR_INFO_MEMORY] = id;
    std::uint8_t count = 0;
    auto* info = ooc_as<PbFieldInfo>(ooc_send1(m, PB_MEM_GET_FIELD_INFO, ooc_ptr(&count)));
    std::uint16_t name_limit = 0, number_limit = 0;
    pb_phys_sim_limits(m->id, &name_limit, &number_limit);
    for (std::uint8_t i = 0; info && i < count; ++i) {
        const PbFieldInfo& d = info[i];
        kmf_sb_node* sb = kmf_sb_new(PB_SB_FIELD_CAPABILITY);
        if (!sb) continue;
        std::uint8_t* b = kmf_sb_bytes(sb);
        std::uint16_t size = d.max_size;
        // A limit of 0 means none applies, and the size from the field list stands. SIM limits
        // count characters, the answer counts bytes at two per character: a name limit of 14 is
        // reported as 28.
        if (d.type == PB_FT_NAME && name_limit != 0) size = static_cast<std::uint16_t>(name_limit * 2);
        if (d.type == PB_FT_NUMBER && number_limit != 0) size = static_cast<std::uint16_t>(number_limit * 2);
        b[PB_FCAP_TYPE] = d.type;
        b[PB_FCAP_KIND] = d.kind;
        pb_put16(b + PB_FCAP_MAX_SIZE, size);
        b[PB_FCAP_SUMMARY] = d.flag;
        b[PB_FCAP_MOST] = d.max_count;
        b[PB_FCAP_TEXT] = IsTextType(d.type) ? 1 : 0;
        Append(node, sb);
    }
    if (kmf_sb_node* codes = kmf_sb_new(PB_SB_CODE_LIST)) {
        std::uint8_t* b = kmf_sb_bytes(codes);
        // The count byte has to match the number of codes written after it: five for a memory kept
        // in the permanent memory, one for a SIM list.
        if (PhysOf(m) == pb_phys_by_id(PB_PHYS_PMM)) {
            const std::uint8_t five[5] = {2, 3, 4, 6, 10};
            b[PB_CODES_COUNT] = 5;
            std::memcpy(b + PB_CODES_FIRST, five, sizeof five);
        } else {
            b[PB_CODES_COUNT] = 1;
            b[PB_CODES_FIRST] = 10;
        }
        Append(node, codes);
    }
    // Follows the last use of m. The field list is a block of its own that this function has to
    // free, and it is null when the memory gave none.
    pb_mem_access(m, PB_ACCESS_RELEASE);
    if (info) os_block_dealloc(info);
    pb_answer_send(proxy, node);
    return 0;
}
