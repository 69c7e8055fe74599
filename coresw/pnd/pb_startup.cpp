// What the server does without a client asking: bringing every memory up at
// start (PB_INIT_REQ), finishing an operation a power-off interrupted
// (PB_RECOVER_MEMORY_REQ, PB_RECOVERY_STATE_SET_REQ), following the SIM
// server's list events and the security server's state.
#include <cstdio>
#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "pb_collate.h"
#include "pb_managers.h"
#include "pb_permem.h"
#include "pb_server.h"

namespace {

// Five request handlers run as state machines that keep the memories' access states in step with
// start-up, interrupted operations and the SIM. Start-up walks the memory table, sends the server
// a recovery request for a memory with unfinished work, then asks the security server for its
// state. That answer reaches the security handler, which switches the memories on. SIM indications
// only mark memories as changed; the same handler then initialises the marked ones one after
// another and announces the result. The handlers share the access state of each memory and the
// module data of the server.
constexpr std::uint16_t Key(std::uint8_t id) { return static_cast<std::uint16_t>(PB_RESOURCE << 8 | id); }

// A null message counts as length 0, so the length test before each byte access also covers a
// missing message.
std::uint32_t Length(const std::uint8_t* m) { return m ? kmf_payload_available(m) : 0; }

void Trace(const char* what, void* sender) {
    std::fprintf(stderr, "phonebook: %s from object 0x%X device 0x%X dropped\n", what, pb_requester_get(sender),
                 pb_requester_device(sender));
}

bool InInit(std::uint8_t s) {
    return s == PB_ACCESS_INITIALISING || s == PB_ACCESS_INITIALISED || s == PB_ACCESS_CHANGED_IN_INIT;
}

// Kind 8 for a memory being initialised, else 9: its contents changed.
void MarkChanged(PbLogicalMemory* m) {
    // Lets callers pass the result of pb_mem_find directly, as a table without that memory gives
    // null.
    if (!m) return;
    // The two kinds keep a change that arrives during an initialisation apart from one that
    // arrives outside it. The end of SimRun's list step looks for PB_ACCESS_CHANGED_IN_INIT and
    // then marks the memory changed again, so it is read once more.
    pb_mem_access(m, InInit(m->access) ? PB_ACCESS_CHANGED_DURING_INIT : PB_ACCESS_MARK_CHANGED);
}

// The start-up and recovery requests are the server's to itself; the same
// messages from anybody else are dropped.
bool FromServer(IHandler* ih) {
    // The object number alone does not identify the server, since an object on another device can
    // carry the same number; the device byte must be 0 as well.
    if (pb_requester_get(ih->sender) == PB_SERVER_OBJECT && pb_requester_device(ih->sender) == 0) return true;
    Trace("internal request", ih->sender);
    return false;
}

// Pointers passed as arguments must point into the handler, not to locals of the run: a pending
// operation is called again from a later run with the same addresses.
OocWord Call(PbLogicalMemory* m, std::uint16_t event, OocWord a1 = 0, OocWord a2 = 0, OocWord a3 = 0) {
    return ooc_send(m, event, a1, a2, a3);
}

// ---- Start-up ----

struct InitHandler {
    PbHandler base;
    PbLogicalMemory* memory;
    PbRecoveryState recovery;
    // Table position of the memory being started. It must survive the waits, because state 4 looks
    // the memory up by it and the walk ends when the lookup fails.
    std::uint8_t index;
    std::uint8_t status;
};

// Takes one memory at a time through states 4, 40, 5, 6, 7 and 8, then finishes with 9 and 10.
// With three table entries of which index 1 is not present, index 0 passes all the states, index 1
// only 4 and 40, index 2 all again, and the failed lookup of index 3 leads to state 9.
OocWord InitRun(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* h = static_cast<InitHandler*>(o);
    IHandler* ih = &h->base.base;
    // Transitions inside the loop change only this local copy. A wait returns the state number,
    // and that is where the next run resumes; waiting states are numbered from 4, as a result of 0
    // or 1 would end the handler.
    std::int16_t step = ih->step;
    for (;;) {
        switch (step) {
        case 0: {
            const std::uint8_t* m = ih->message;
            if (!FromServer(ih)) return SBC_STEP_DONE;
            if (Length(m) < 3) return SBC_STEP_DONE;
            // 0xFF, which the server's own start message carries, names no language, so no
            // collation is loaded for it here.
            if (m[PB_HDR_SORT_LANGUAGE] != 0xFF) pb_collate_load(m[PB_HDR_SORT_LANGUAGE]);
            pb_default_memory_load();
            pb_collate_chinese_setup();
            h->index = 0;
            step = 4;
            break;
        }
        case 4: {
            PbLogicalMemory* m = nullptr;
            // PB_MEM_QUERY is granted by every memory whatever its state, so a failed lookup can
            // only mean the end of the table. No handler is passed, so nothing is held or needs
            // releasing.
            if (pb_mem_by_index(h->index, PB_MEM_QUERY, &m) != PB_STATUS_OK || !m) {
                step = 9;
                break;
            }
            h->memory = m;
            // Preset here and not in state 40, which runs again after every wait and would
            // overwrite an answer. Without the preset, PB_STATUS_NOT_PRESENT from the previous
            // memory could still stand and skip this one.
            h->status = PB_STATUS_OK;
            step = 40;
            break;
        }
        case 40: {
            if (Call(h->memory, PB_MEM_INIT, ooc_ptr(&h->status), PB_INIT_REASON_START, 0) == PB_MEM_PENDING) return 40;
            // An absent memory is left before PB_ACCESS_BEGIN_INIT, so it goes through neither the
            // order lists nor the recovery check.
            if (h->status == PB_STATUS_NOT_PRESENT) {
                ++h->index;
                step = 4;
                break;
            }
            pb_mem_access(h->memory, PB_ACCESS_BEGIN_INIT);
            step = 5;
            break;
        }
        case 5:
            if (Call(h->memory, PB_MEM_INIT_ORDER_LISTS, PB_INIT_REASON_START) == PB_MEM_PENDING) return 5;
            // Starts from "nothing to recover", so that a record left by the previous memory
            // cannot trigger a recovery for this one. It is set before state 6 because that state
            // is repeated while the read is pending.
            h->recovery = PbRecoveryState{PB_LOCATION_ANY, PB_RECOVERY_NONE};
            step = 6;
            break;
        case 6:
            if (Call(h->memory, PB_MEM_GET_RECOVERY_STATE, ooc_ptr(&h->recovery)) == PB_MEM_PENDING) return 6;
            step = 7;
            break;
        case 7:
            // The interrupted operation is not finished here. A request naming the memory goes to
            // RecoverRun, the memory is marked not initialised instead of ready, and the walk
            // moves on without waiting for the recovery.
            if (h->recovery.operation != PB_RECOVERY_NONE) {
                if (kmf_msg_node* node = pb_answer_node(0, PB_RECOVER_MEMORY_REQ)) {
                    node->header[PB_HDR_MEMORY] = h->memory->id;
                    pb_self_request_send(node);
                }
                pb_mem_access(h->memory, PB_ACCESS_MARK_NOT_INITIALISED);
                ++h->index;
                step = 4;
            } else {
                step = 8;
            }
            break;
        case 8:
            pb_mem_access(h->memory, PB_ACCESS_MAKE_READY);
            ++h->index;
            step = 4;
            break;
        case 9:
            // No object holds a reservation that the timer would have to watch at this point.
            pb_server_data()->timer_owner = 0;
            step = 10;
            break;
        case 10: {
            // The answer arrives as PB_KEY_SECURITY_RESP and is handled by SecurityRun, which
            // switches the memories on when its status byte is 0. If no buffer can be had, the
            // query is left out and the start-up still ends with the re-sort.
            if (std::uint8_t* q = CM_KMFMes_Alloc(4)) {
                q[0] = 0;
                q[1] = PB_SECURITY_QUERY;
                q[2] = 0;
                q[3] = 0;
                CM_ComMgr_SendToResource(PB_SECURITY_RESOURCE, pb_wiring_server(), q);
            }
            // Comes after the walk, so that the sort is requested once for the whole table and not
            // once per memory.
            pb_resort_trigger();
            return SBC_STEP_DONE;
        }
        default: return SBC_STEP_DONE;
        }
    }
}

// ---- Recovery ----

struct RecoverHandler {
    PbHandler base;
    PbLogicalMemory* memory;
    PbRecoveryState recovery;
    std::uint32_t record_key;
    std::uint8_t status;
};

// The numbers do not give the order: kRecStore runs before kRecOperate. The full path is read,
// store, operate, resort, clear, release, with store and resort used only for operations on a
// whole memory.
constexpr std::int16_t kRecRead = 4, kRecOperate = 5, kRecStore = 6, kRecResort = 11, kRecClear = 12,
                       kRecRelease = 13;

// Repeats or completes the operation named in the memory's recovery record. A write at location 12
// goes through read, operate with 12, clear and release. An erase-all recorded with location 12
// first has its location rewritten to PB_LOCATION_ANY, then goes through operate, resort, clear
// and release.
OocWord RecoverRun(void* o, std::uint16_t, OocWord key, OocWord, OocWord) {
    auto* h = static_cast<RecoverHandler*>(o);
    IHandler* ih = &h->base.base;
    // A second request while a recovery runs is taken by this one.
    if (key == Key(PB_RECOVER_MEMORY_REQ) && ih->step != 0) return ih->step;
    std::int16_t step = ih->step;
    for (;;) {
        switch (step) {
        case 0: {
            const std::uint8_t* m = ih->message;
            if (!FromServer(ih)) return SBC_STEP_DONE;
            if (Length(m) < 4) return SBC_STEP_DONE;
            PbLogicalMemory* mem = nullptr;
            // Looked up without acquiring, since InitRun has just marked the memory not
            // initialised and an access request might be refused. The handler therefore does not
            // hold it, and PbHandler will not release it at the end.
            pb_mem_by_id(m[PB_HDR_MEMORY], 0, false, &mem);
            if (!mem) return SBC_STEP_DONE;
            h->memory = mem;
            // Written straight into the memory instead of being requested. From here on every path
            // has to reach kRecRelease, which gives this state back.
            mem->access = PB_ACCESS_EXCLUSIVE;
            h->recovery = PbRecoveryState{PB_LOCATION_ANY, PB_RECOVERY_NONE};
            step = kRecRead;
            break;
        }
        case kRecRead:
            if (Call(h->memory, PB_MEM_GET_RECOVERY_STATE, ooc_ptr(&h->recovery)) == PB_MEM_PENDING) return kRecRead;
            // A whole-memory operation does not belong to one location. The corrected record is
            // stored before the work starts, so if the recovery itself is interrupted, the next
            // one reads PB_LOCATION_ANY and goes directly to kRecOperate.
            if ((h->recovery.operation == PB_RECOVERY_ERASE_ALL || h->recovery.operation == PB_RECOVERY_RESERVATION) &&
                h->recovery.location != PB_LOCATION_ANY) {
                h->recovery.location = PB_LOCATION_ANY;
                step = kRecStore;
            } else {
                step = kRecOperate;
            }
            break;
        case kRecStore:
            if (Call(h->memory, PB_MEM_SET_RECOVERY_STATE, PB_LOCATION_ANY, h->recovery.operation, 1) ==
                PB_MEM_PENDING)
                return kRecStore;
            step = kRecOperate;
            break;
        // Each case sets the step that follows, but a pending result returns kRecOperate and the
        // local step is lost. The next run then chooses the case again from h->recovery, which
        // stays unchanged during the work.
        case kRecOperate: {
            PbLogicalMemory* m = h->memory;
            OocWord r = PB_MEM_DONE;
            switch (h->recovery.operation) {
            case PB_RECOVERY_WRITE:
                r = Call(m, PB_MEM_RECOVER_WRITE, h->recovery.location, ooc_ptr(&h->status), ooc_ptr(&h->record_key));
                step = kRecClear;
                break;
            case PB_RECOVERY_ERASE:
                r = Call(m, PB_MEM_RECOVER_ERASE, h->recovery.location, ooc_ptr(&h->status), ooc_ptr(&h->record_key));
                step = kRecClear;
                break;
            case PB_RECOVERY_ERASE_ALL:
            case PB_RECOVERY_RESERVATION:
                // Without a location manager there is no whole-memory work to do, so r keeps
                // PB_MEM_DONE and only the record is cleared.
                if (!m->location_mgr) {
                    step = kRecClear;
                    break;
                }
                // The alternative recovery is used only for an interrupted reservation whose
                // location 1 is in use. With location 1 free, or for an erase-all,
                // PB_MEM_RECOVER_ALL is sent.
                if (h->recovery.operation == PB_RECOVERY_RESERVATION &&
                    ooc_send1(m->location_mgr, PB_ELM_IS_FREE, 1) == 0)
                    r = Call(m, PB_MEM_RECOVER_ALL_ALT, ooc_ptr(&h->status));
                else
                    r = Call(m, PB_MEM_RECOVER_ALL, ooc_ptr(&h->status));
                step = kRecResort;
                break;
            case PB_RECOVERY_FACTORY_SET:
                r = Call(m, PB_MEM_FACTORY_SET, ooc_ptr(&h->status), 1);
                step = kRecClear;
                break;
            default:
                // Nothing known to finish: the record stays as it is.
                step = kRecRelease;
                break;
            }
            if (r == PB_MEM_PENDING) return kRecOperate;
            break;
        }
        case kRecResort:
            if (Call(h->memory, PB_MEM_RESORT_ALL, 10, ooc_ptr(&h->status), 0) == PB_MEM_PENDING) return kRecResort;
            step = kRecClear;
            break;
        case kRecClear:
            // The record is cleared only after the operation and any re-sort have ended. Clearing
            // it earlier would lose the note of unfinished work if the power went off in between.
            if (Call(h->memory, PB_MEM_SET_RECOVERY_STATE, PB_LOCATION_ANY, PB_RECOVERY_NONE, 1) == PB_MEM_PENDING)
                return kRecClear;
            step = kRecRelease;
            break;
        case kRecRelease:
            // Ends the exclusive state set in state 0, before the re-sort is requested.
            pb_mem_access(h->memory, PB_ACCESS_RELEASE);
            pb_resort_trigger();
            return SBC_STEP_DONE;
        default: return SBC_STEP_DONE;
        }
    }
}

// ---- Recovery state set by a client ----

struct SetRecoveryHandler {
    PbHandler base;
    // Owned by the handler and freed in SetRecoveryFinalise. It is kept for the whole life of the
    // handler because `ref` points into it.
    kmf_msg_node* request;
    kmf_sb_node* ref;      // the record reference being served
    PbLogicalMemory* memory;
    std::uint8_t every;    // the reference names every memory
    std::uint8_t index;
    std::uint8_t status;
    std::uint8_t operation;
};

// Null when there is no further reference, which makes state 4 go on to the answer.
kmf_sb_node* NextRef(kmf_sb_node* ref) { return ref ? kmf_sb_find_next(ref, PB_SB_RECORD_REF) : nullptr; }

// Serves the record references in order. A reference to one memory goes through states 4 and 6 and
// back to 4; one naming PB_MEM_ALL goes from 4 to 5, then alternates between 6 and 5 with a rising
// index until a lookup is not granted. State 9 answers once the references are used up.
OocWord SetRecoveryRun(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    auto* h = static_cast<SetRecoveryHandler*>(o);
    IHandler* ih = &h->base.base;
    std::int16_t step = ih->step;
    for (;;) {
        switch (step) {
        case 0:
            h->request = pb_request_parse(ih->message);
            if (!h->request) {
                h->status = PB_STATUS_BAD_REQUEST;
                step = 9;
                break;
            }
            // Remains the answer when the request holds no record reference at all; the first
            // reference found replaces it with PB_STATUS_OK.
            h->status = PB_STATUS_END;
            h->operation = h->request->header[PB_HDR_RECOVERY_OP];
            h->ref = kmf_sb_find_first(h->request->first, PB_SB_RECORD_REF);
            step = 4;
            break;
        case 4: {
            if (!h->ref) {
                step = 9;
                break;
            }
            h->status = PB_STATUS_OK;
            const std::uint8_t id = kmf_sb_bytes(h->ref)[PB_REF_MEMORY];
            if (id == PB_MEM_ALL) {
                h->every = 1;
                h->index = 0;
                step = 5;
                break;
            }
            h->every = 0;
            PbLogicalMemory* m = nullptr;
            // Passing the handler makes it hold the granted memory, so the memory is released even
            // if the handler is deleted during a wait. A memory that is not granted is passed over
            // and the next reference is taken.
            if (pb_mem_by_id(id, PB_ACCESS_ACQUIRE_EXCLUSIVE, true, &m, &h->base) != PB_ACCESS_GRANTED || !m) {
                h->ref = NextRef(h->ref);
                break;
            }
            h->memory = m;
            step = 6;
            break;
        }
        case 5: {
            PbLogicalMemory* m = nullptr;
            if (pb_mem_by_index(h->index, PB_ACCESS_ACQUIRE_EXCLUSIVE, &m, &h->base) != PB_ACCESS_GRANTED || !m) {
                h->ref = NextRef(h->ref);
                step = 4;
                break;
            }
            h->memory = m;
            step = 6;
            break;
        }
        case 6: {
            // Read again from the kept request on every run of this state, so a repeated call
            // after a wait gets the same location.
            const std::uint16_t location = pb_get16(kmf_sb_bytes(h->ref) + PB_REF_LOCATION);
            if (Call(h->memory, PB_MEM_SET_RECOVERY_STATE, location, h->operation, 1) == PB_MEM_PENDING) return 6;
            // Released at once and not at the end of the handler. At most one memory is held at a
            // time, which keeps a request for every memory within the PB_HANDLER_HELD_MAX of 4
            // entries.
            pb_handler_release(&h->base, h->memory);
            h->memory = nullptr;
            if (h->every) {
                ++h->index;
                step = 5;
            } else {
                h->ref = NextRef(h->ref);
                step = 4;
            }
            break;
        }
        // Success is answered with the response message alone; any other status goes out as a
        // status answer naming the request. pb_answer_send frees either node.
        case 9: {
            kmf_msg_node* node = h->status == PB_STATUS_OK
                                     ? pb_answer_node(ih->tid, PB_RECOVERY_STATE_SET_RESP)
                                     : pb_status_answer(ih->tid, PB_RECOVERY_STATE_SET_REQ, h->status);
            pb_answer_send(pb_handler_requester_proxy(ih), node);
            return SBC_STEP_DONE;
        }
        default: return SBC_STEP_DONE;
        }
    }
}

OocWord SetRecoveryFinalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* h = static_cast<SetRecoveryHandler*>(o);
    kmf_msg_node_free(h->request);
    h->request = nullptr;
    // The call must be passed on, because the base class releases the memories still held. Naming
    // this handler's own class makes the search start at its base.
    return ooc_send_super(&PbHandlerSetRecoveryState_Class, o, id, a1, a2, a3);
}

// ---- SIM indications ----

struct SimHandler {
    PbHandler base;
    PbLogicalMemory* memory;  // the memory being initialised
    // Says that another look at the memories is due. Indications and finished initialisations set
    // it, kSimPick clears it, and a handler that finds it 0 in kSimDecide ends without announcing
    // anything.
    std::uint8_t changed;
    std::uint8_t status;
};

// The numbers do not give the order: each memory goes through decide, pick, init and lists, then
// back to decide; kSimEnd follows when pick finds none left.
constexpr std::int16_t kSimDecide = 4, kSimInit = 5, kSimPick = 6, kSimEnd = 7, kSimLists = 8;

// Only updates options and access states and starts no operation, so it can also be called while
// another memory's initialisation is waiting.
void SimIndication(SimHandler* h, std::uint16_t key, const std::uint8_t* m) {
    if (key == PB_KEY_SIM_CHANGED_IND) {
        MarkChanged(pb_mem_find(PB_MEM_SIM_LIST_13));
        MarkChanged(pb_mem_find(PB_MEM_SIM_LIST_17));
        h->changed = 1;
        return;
    }
    if (Length(m) < 4) return;
    const std::uint8_t id = pb_phys_sim_memory(m[2]);
    // An id of 0 means the list code has no memory here; the handled events then return without
    // setting `changed`.
    PbLogicalMemory* mem = id ? pb_mem_find(id) : nullptr;
    switch (m[3]) {
    case PB_SIM_EVENT_CHANGED:
        if (!mem) return;
        if (id == PB_MEM_SIM) Call(mem, PB_MEM_SET_OPTION, PB_MEM_OPTION_UNAVAILABLE, 0);
        MarkChanged(mem);
        h->changed = 1;
        break;
    case PB_SIM_EVENT_UNAVAILABLE:
        if (!mem || id != PB_MEM_SIM) return;
        // `changed` is not set for this event: losing the SIM leaves nothing to read, so on its
        // own it causes neither an initialisation nor an announcement.
        Call(mem, PB_MEM_SET_OPTION, PB_MEM_OPTION_UNAVAILABLE, 1);
        if (mem->access >= PB_ACCESS_EXCLUSIVE) pb_mem_access(mem, PB_ACCESS_MARK_NOT_INITIALISED);
        break;
    case PB_SIM_EVENT_AVAILABLE:
        if (!mem || id != PB_MEM_SIM) return;
        Call(mem, PB_MEM_SET_OPTION, PB_MEM_OPTION_UNAVAILABLE, 0);
        // Only a memory that is not initialised is marked for reading. If it is already in use,
        // `changed` still leads through kSimPick to the closing re-sort and announcement.
        if (mem->access == PB_ACCESS_NOT_INITIALISED) pb_mem_access(mem, PB_ACCESS_MARK_CHANGED);
        h->changed = 1;
        break;
    default: break;
    }
}

// Whether the SIM's contacts (or, without them, its fixed dialling numbers)
// are in a state to be announced.
bool SimAnnounce() {
    PbLogicalMemory* sim = pb_mem_find(PB_MEM_SIM);
    if (sim) {
        const std::uint8_t s = sim->access;
        // Contacts that are about to be read or are being read are not announced yet.
        if (s == PB_ACCESS_CHANGED || InInit(s)) return false;
        if (s == PB_ACCESS_NOT_INITIALISED) {
            PbLogicalMemory* fdn = pb_mem_find(PB_MEM_FDN);
            if (!fdn || fdn->access > PB_ACCESS_EXCLUSIVE) return false;
        }
    }
    return true;
}

// Runs both for new indications and for answers to a pending operation; only the indications enter
// the first block. With the memories at index 2 and 5 changed, the path is decide, pick 2, init,
// lists, decide, pick 5, init, lists, decide, pick none, end.
OocWord SimRun(void* o, std::uint16_t, OocWord key_word, OocWord, OocWord) {
    auto* h = static_cast<SimHandler*>(o);
    IHandler* ih = &h->base.base;
    PbServerData* d = pb_server_data();
    const auto key = static_cast<std::uint16_t>(key_word);
    std::int16_t step = ih->step;
    if (key == PB_KEY_SIM_FILE_IND || key == PB_KEY_SIM_CHANGED_IND) {
        if (!pb_sender_is_server_of(ih->sender, PB_SIM_RESOURCE)) {
            Trace("SIM indication", ih->sender);
            // A dropped message must not disturb work in progress: a fresh handler ends, a waiting
            // one keeps its step.
            return step == 0 ? SBC_STEP_DONE : step;
        }
        SimIndication(h, key, ih->message);
        // The running initialisation goes on when its answer comes.
        if (step == kSimInit || step == kSimLists) return step;
        step = kSimDecide;
    }
    for (;;) {
        switch (step) {
        case kSimInit:
            if (Call(h->memory, PB_MEM_INIT, ooc_ptr(&h->status), PB_INIT_REASON_SIM_READY) == PB_MEM_PENDING)
                return kSimInit;
            step = kSimLists;
            break;
        case kSimLists:
            if (Call(h->memory, PB_MEM_INIT_ORDER_LISTS, PB_INIT_REASON_SIM_READY) == PB_MEM_PENDING) {
                pb_watchdog();
                return kSimLists;
            }
            // An access state altered during the wait decides the outcome. A memory that became
            // unavailable stays not initialised, one changed meanwhile is marked for another
            // round, and only an undisturbed one becomes ready.
            if (h->memory->access != PB_ACCESS_NOT_INITIALISED)
                pb_mem_access(h->memory, h->memory->access == PB_ACCESS_CHANGED_IN_INIT ? PB_ACCESS_MARK_CHANGED
                                                                                        : PB_ACCESS_MAKE_READY);
            d->reinit_running = 0;
            // Forces one more pass through kSimPick, which finds the next changed memory or
            // reaches the announcement. Without it the handler would end in kSimDecide.
            h->changed = 1;
            step = kSimDecide;
            break;
        case kSimDecide:
            // The flag is in the module data and not in the handler, so it allows one
            // initialisation at a time even across several handler objects of this class.
            if (d->reinit_running) return kSimDecide;
            if (!h->changed) return SBC_STEP_DONE;
            step = kSimPick;
            break;
        case kSimPick: {
            h->changed = 0;
            PbLogicalMemory* m = nullptr;
            h->memory = nullptr;
            // Starts from index 0 on every pass, because an indication may have marked a memory
            // with a lower index since the last one.
            for (std::uint8_t i = 0; pb_mem_by_index(i, PB_MEM_QUERY, &m) == PB_STATUS_OK && m; ++i) {
                if (m->access == PB_ACCESS_CHANGED) {
                    h->memory = m;
                    break;
                }
            }
            if (!h->memory) {
                step = kSimEnd;
                break;
            }
            // Requested before PB_MEM_INIT is sent, so that an indication arriving during the wait
            // finds the memory being initialised and MarkChanged picks the matching kind.
            pb_mem_access(h->memory, PB_ACCESS_BEGIN_INIT);
            d->reinit_running = 1;
            h->status = PB_STATUS_OK;
            step = kSimInit;
            break;
        }
        case kSimEnd:
            pb_resort_trigger();
            if (SimAnnounce()) {
                // PB_READY_IND goes out once per activation, as the flag is cleared only on
                // deactivation. PB_SIM_LOADED_IND is sent each time this point is reached.
                if (!d->ready_sent) {
                    pb_indication_send(pb_answer_node(0, PB_READY_IND));
                    d->ready_sent = 1;
                }
                pb_indication_send(pb_answer_node(0, PB_SIM_LOADED_IND));
            }
            return SBC_STEP_DONE;
        default: return SBC_STEP_DONE;
        }
    }
}

// ---- Security state ----

void SwitchOn() {
    PbLogicalMemory* m = nullptr;
    for (std::uint8_t i = 0; pb_mem_by_index(i, PB_ACCESS_NONE_5, &m) == PB_STATUS_OK && m; ++i)
        Call(m, PB_MEM_SET_OPTION, PB_MEM_OPTION_ON, 1);
}

// Completes in a single run and never waits, so it needs no fields beyond those of PbHandler.
OocWord SecurityRun(void* o, std::uint16_t, OocWord key_word, OocWord, OocWord) {
    auto* h = static_cast<PbHandler*>(o);
    IHandler* ih = &h->base;
    const auto key = static_cast<std::uint16_t>(key_word);
    const std::uint8_t* m = ih->message;
    if (!pb_sender_is_server_of(ih->sender, PB_SECURITY_RESOURCE)) {
        Trace("security state", ih->sender);
        return SBC_STEP_DONE;
    }
    const std::uint32_t n = Length(m);
    // Seven bytes cover the highest index read below, m[6].
    if (key == PB_KEY_SECURITY_IND && n >= 7) {
        switch (m[2]) {
        case 2:
            if (m[6] == 0) SwitchOn();
            break;
        case 3:
            if (m[3] == 1) SwitchOn();
            break;
        case 5:
            // This test comes before those on m[6]: with m[5] at 0x12 the memories are switched on
            // and the default memory setting is left alone, whatever m[6] holds.
            if (m[5] == 0x12) {
                SwitchOn();
            } else if (m[6] == 0) {
                SwitchOn();
                pb_default_memory_set(PB_MEM_PHONE_AND_SIM);
            } else if (m[6] == 3) {
                pb_default_memory_set(PB_MEM_SIM);
            } else if (m[6] == 2) {
                pb_default_memory_set(PB_MEM_PHONE_AND_SIM);
            }
            break;
        default: break;
        }
    } else if (key == PB_KEY_SECURITY_RESP && n >= 5) {
        if (m[4] == 0) SwitchOn();
    }
    return SBC_STEP_DONE;
}

const OocEvent kInitEvents[] = {{IHANDLER_RUN, InitRun}, {0, nullptr}};
const OocEvent kRecoverEvents[] = {{IHANDLER_RUN, RecoverRun}, {0, nullptr}};
// The count in the class record must match the entries before the {0, nullptr} end mark: 2 here, 1
// for the other handlers.
const OocEvent kSetRecoveryEvents[] = {{IHANDLER_RUN, SetRecoveryRun}, {OOC_FINALIZE, SetRecoveryFinalise},
                                       {0, nullptr}};
const OocEvent kSimEvents[] = {{IHANDLER_RUN, SimRun}, {0, nullptr}};
const OocEvent kSecurityEvents[] = {{IHANDLER_RUN, SecurityRun}, {0, nullptr}};

}  // namespace

// The size given must be that of the handler's own struct, whose first member is the PbHandler
// base, so that its extra fields have room in the instance.
const OocClass PbHandlerInit_Class = {&PbHandlerInit_Class, &PbHandler_Class, kInitEvents, 1, sizeof(InitHandler),
                                      "PbHandlerInit"};
const OocClass PbHandlerRecoverMemory_Class = {&PbHandlerRecoverMemory_Class, &PbHandler_Class, kRecoverEvents, 1,
                                               sizeof(RecoverHandler), "PbHandlerRecoverMemory"};
const OocClass PbHandlerSetRecoveryState_Class = {&PbHandlerSetRecoveryState_Class, &PbHandler_Class,
                                                  kSetRecoveryEvents, 2, sizeof(SetRecoveryHandler),
                                                  "PbHandlerSetRecoveryState"};
const OocClass PbHandlerSimInd_Class = {&PbHandlerSimInd_Class, &PbHandler_Class, kSimEvents, 1, sizeof(SimHandler),
                                        "PbHandlerSimInd"};
const OocClass PbHandlerSecurityLevel_Class = {&PbHandlerSecurityLevel_Class, &PbHandler_Class, kSecurityEvents, 1,
                                               sizeof(PbHandler), "PbHandlerSecurityLevel"};
