/*
 * Runs card work (open, store, delete) as operations kept in one shared list, where each entry
 * ties a handle and callback to an operation record and its card session. A starting function
 * builds session, record and entry in that order, then asks the card layer to begin; a failed
 * start is unwound before the status is returned. Later results arrive through OpenResult and
 * Event, which answer the entry's callback if it has one and then end the entry. Key lookup and
 * reference building finish within the call and add no entry. The two status functions at the end
 * turn card layer codes into WIM statuses.
 */
#include "wim_card_ops.h"

#include <cstring>

#include "SimTrace.h"
#include "host/fatal.h"
#include "wim_pemba.h"
#include "wimi_wm.h"

namespace {

// Room for a count byte, a kind byte and 20 bytes of content; the length checks in KeyFind and
// ObjectRef derive from it.
constexpr std::uint8_t kReferenceSize = 22;
// Kind byte at offset 1 of a reference: 2 when a path follows, 13 when a key index and identifier
// follow.
constexpr std::uint8_t kCardPath = 2;
constexpr std::uint8_t kCardKey = 13;
constexpr std::uint8_t kCardFailure = 5;
constexpr std::uint8_t kCardGone = 6;
constexpr std::uint8_t kCardDenied = 4;

// Gives the address of the list head rather than the head itself, so that adding an entry can
// change which one is first.
WimiOpEntry** List() { return wimi_card_operations(); }

// Declared ahead because the owner table below needs both addresses before the functions are
// defined.
std::uint8_t Event(std::uint8_t code, WimiOpEntry* entry);
void OpenResult(std::uint8_t handle, std::uint8_t status, std::uint16_t length, std::uint8_t* data);

// The card path reports the open's answers and the ends of writes and
// deletes here.
const WimiCardOwner kOwner = {OpenResult, Event};
// Called at the start of an open, a store and a delete, before any session exists, so that their
// results already have somewhere to go.
void Own() { wimi_card_owner_set(&kOwner); }

WimiCardOp* OpOf(const WimiOpEntry* entry) { return entry ? static_cast<WimiCardOp*>(entry->record) : nullptr; }

// The callback is kept in the entry as a plain pointer, so it must have been stored from a
// WimCardCallback. An entry without one, such as the open made by ChannelResult, is passed over
// silently.
void Answer(const WimiOpEntry* entry, std::uint8_t status) {
    if (entry && entry->callback) reinterpret_cast<WimCardCallback>(entry->callback)(entry->handle, 0, status);
}

// What a start made goes again: the entry (with the record and its session)
// when there is one, else the record and the session.
void Undo(WimiOpEntry* entry, WimiCardOp* op, WimiCardSession* session) {
    // Once an entry exists it owns record and session; freeing those separately as well would
    // release them twice.
    if (entry) {
        wimi_card_op_end(entry);
        return;
    }
    if (op) {
        // Detaches the session first, since it is freed on its own below and must not be reached
        // through the record.
        op->session = nullptr;
        wimi_card_op_free(op);
    }
    // Must accept null: CertSave and CertDelete come here with no session when its allocation
    // failed.
    wimi_card_session_free(session);
}

// Returns 1 for a code it knows and 0 for others. With 1 the entry has been ended and the caller
// must not use it again; with 0 it is untouched.
std::uint8_t Event(std::uint8_t code, WimiOpEntry* entry) {
    switch (code) {
        case WIM_CARD_EV_FINISHED:
        case WIM_CARD_EV_FINISHED2:
            if (WimiCardOp* op = OpOf(entry)) {
                // Works on a copy, so the record keeps its old timer id when setting the timer
                // fails.
                std::uint8_t timer = op->timerId;
                if (wimi_card_op_timer_set(nullptr, 0, WIM_CARD_FINISHED_TIME, &timer) == WIM_STATUS_OK)
                    op->timerId = timer;
            }
            Answer(entry, WIM_STATUS_OK);
            break;
        case WIM_CARD_EV_READY:
            // The interface's state is its own: it became ready at its start.
            break;
        case WIM_CARD_EV_FAILED:
        case WIM_CARD_EV_FAILED2: {
            const WimiCardOp* op = OpOf(entry);
            Answer(entry, wim_card_error_status(op && op->session ? op->session->error : 0));
            break;
        }
        // Ends the entry without answering its callback.
        case WIM_CARD_EV_ENDED:
            break;
        default:
            return 0;
    }
    // Comes last because the answer above still reads the entry's handle, callback and session
    // error.
    if (entry) wimi_card_op_end(entry);
    return 1;
}

// Result 0 starts an open on the slot, 1 closes the slot and returns the close's status, and
// another value, say 7, is handed back as it came.
std::uint8_t ChannelResult(std::uint8_t handle, std::uint8_t slot, std::uint8_t result) {
    if (result == 1) return wimi_card_slot_close(slot);
    if (result != 0) return result;
    Own();
    WimiCardSession* session = wimi_card_session_new();
    if (!session) return WIM_STATUS_NO_MEMORY;
    WimiCardOp* op = wimi_card_op_new();
    if (!op) {
        Undo(nullptr, nullptr, session);
        return WIM_STATUS_NO_MEMORY;
    }
    op->type = WIM_CARD_OP_OPEN;
    op->session = session;
    // OpenResult finds the open again by this handle. No callback is stored, so its answers there
    // go nowhere.
    WimiOpEntry* entry = wimi_op_list_add(List(), handle, op, nullptr);
    if (!entry) {
        Undo(nullptr, op, session);
        return WIM_STATUS_NO_MEMORY;
    }
    const std::uint8_t status = wimi_card_app_open(session, slot);
    if (status != 0) {
        Undo(entry, op, session);
        return status;
    }
    // OK means the open has been started; how it ends is decided in OpenResult.
    return WIM_STATUS_OK;
}

void Noop() {}

// Moves a buffer out of its record. The field becomes null, so freeing the record later cannot
// free the buffer its new holder owns.
std::uint8_t* Take(std::uint8_t** field) {
    std::uint8_t* p = *field;
    *field = nullptr;
    return p;
}

// Returns pending once both the write and its timer are running, and the callback then brings the
// result. The request's buffers are moved out only after the object is selected and may be
// changed; on earlier failures they are still in the request.
std::uint8_t CertSave(std::uint8_t handle, WimCertSaveRecord* request, WimCardCallback callback) {
    if (!request || !request->data || !request->reference || !request->label) return WIM_STATUS_BAD_ARGUMENT;
    Own();
    std::uint8_t* path = nullptr;
    std::uint16_t pathLength = 0;
    std::uint8_t status = wimi_ref_to_path(request->reference, &path, &pathLength);
    if (status != WIM_STATUS_OK) {
        wim_pemba_free(path);
        return status;
    }
    WimiCardSession* session = wimi_card_session_new();
    WimiCardOp* op = session ? wimi_card_op_new() : nullptr;
    auto* params = op ? static_cast<WimiCardStoreParams*>(wim_pemba_calloc(sizeof(WimiCardStoreParams))) : nullptr;
    WimiOpEntry* entry = nullptr;
    // Null parameters stand for any of the three allocations failing, as each is tried only if the
    // one before succeeded.
    if (!params) {
        status = WIM_STATUS_NO_MEMORY;
    } else {
        op->type = WIM_CARD_OP_STORE;
        op->session = session;
        op->params = params;
        std::uint8_t allowed = 0;
        if (wimi_card_object_select(session, path, pathLength) != 0) {
            status = kCardFailure;
        } else if (wimi_card_object_change_check(session->objectSlot, &allowed) != 0 || !allowed) {
            status = kCardDenied;
        } else {
            params->labelLength = request->labelLength;
            params->label = Take(&request->label);
            params->keyIdHash = Take(&request->keyIdHash);
            params->keyHash = Take(&request->keyHash);
            // The subject's hash goes to hashB and the issuer's to hashA, the reverse of
            // alphabetical order; swapping them would mix up the two.
            params->hashB = Take(&request->subjectHash);
            params->hashA = Take(&request->issuerHash);
            params->certLength = request->length;
            params->cert = Take(&request->data);
            // Type 4 is written as 1; other types pass unchanged, so 2 stays 2.
            params->certType = request->type == 4 ? 1 : request->type;
            params->flagsZero = request->flags == 0 ? 1 : 0;
            entry = wimi_op_list_add(List(), handle, op, reinterpret_cast<void*>(callback));
            status = entry ? wim_card_start_status(wimi_card_cert_write_start(session, params))
                           : WIM_STATUS_NO_MEMORY;
            if (status == WIM_STATUS_OK) {
                std::uint8_t timer = 0;
                // Set after the write has started; if it fails, the status is no longer OK and the
                // whole operation is undone below.
                status = wimi_card_op_timer_set(path, pathLength, WIM_CARD_STORE_TIME, &timer);
                if (status == WIM_STATUS_OK) {
                    op->timerId = timer;
                    status = WIM_STATUS_PENDING;
                }
            }
        }
    }
    wim_pemba_free(path);
    // Anything but pending is unwound here, and the caller learns of it from the return value.
    if (status != WIM_STATUS_PENDING) Undo(entry, op, session);
    return status;
}

std::uint8_t CertDelete(std::uint8_t handle, std::uint8_t* reference, WimCardCallback callback) {
    if (!reference) return WIM_STATUS_BAD_ARGUMENT;
    Own();
    std::uint8_t* path = nullptr;
    std::uint16_t pathLength = 0;
    std::uint8_t status = wimi_ref_to_path(reference, &path, &pathLength);
    // The reference is consumed as soon as the path is derived, on success and failure alike, so
    // callers must not touch it afterwards.
    wim_pemba_free(reference);
    if (status != WIM_STATUS_OK) {
        wim_pemba_free(path);
        return status;
    }
    WimiCardSession* session = wimi_card_session_new();
    WimiCardOp* op = session ? wimi_card_op_new() : nullptr;
    WimiOpEntry* entry = nullptr;
    if (!op) {
        status = WIM_STATUS_NO_MEMORY;
    } else {
        op->type = WIM_CARD_OP_DELETE;
        op->session = session;
        std::uint8_t allowed = 0;
        std::uint8_t index = 255;
        // Index 255 means no index, so a failed selection and a selected object without an index
        // both give not found.
        if (wimi_card_object_select(session, path, pathLength) != 0 ||
            (index = wimi_card_object_index_get(session)) == 255) {
            status = WIM_STATUS_NOT_FOUND;
        } else if (wimi_card_object_change_check(session->objectSlot, &allowed) != 0 || !allowed) {
            status = kCardDenied;
        } else {
            // Kept in the record because OpResume needs it to start the delete again.
            op->objectIndex = index;
            entry = wimi_op_list_add(List(), handle, op, reinterpret_cast<void*>(callback));
            status = entry ? wim_card_start_status(wimi_card_object_delete_start(session, index))
                           : WIM_STATUS_NO_MEMORY;
            if (status == WIM_STATUS_OK) {
                std::uint8_t timer = 0;
                status = wimi_card_op_timer_set(path, pathLength, WIM_CARD_STORE_TIME, &timer);
                if (status == WIM_STATUS_OK) {
                    op->timerId = timer;
                    status = WIM_STATUS_PENDING;
                }
            }
        }
    }
    wim_pemba_free(path);
    if (status != WIM_STATUS_PENDING) Undo(entry, op, session);
    return status;
}

// Flags and reference are written only on success, and the caller then owns the reference. The
// application holding the key must be selected before its info and flags are read by index.
std::uint8_t KeyFind(const std::uint8_t* keyIdHash, std::uint16_t* flags, std::uint8_t** reference) {
    if (const std::uint8_t state = wimi_interface_state(); state != WIM_STATUS_OK) return state;
    if (!keyIdHash || !flags || !reference) return WIM_STATUS_BAD_ARGUMENT;
    std::uint8_t count = 0, appSlot = 0, index = 0;
    std::uint8_t status = wimi_card_key_find_by_id(keyIdHash, &count, &appSlot, &index);
    if (status != 0) return wim_card_start_status(status);
    if (count == 0) return WIM_STATUS_NOT_FOUND;
    if ((status = wimi_card_app_select(appSlot)) != 0) return wim_card_start_status(status);
    const std::uint8_t* identifier = nullptr;
    std::uint8_t idLength = 0;
    if ((status = wimi_card_key_info_get(index, &identifier, &idLength)) != 0) return wim_card_start_status(status);
    std::uint16_t keyFlags = 0;
    if ((status = wimi_card_key_flags_get(index, &keyFlags)) != 0) return wim_card_start_status(status);
    // Byte 0 counts the index and the identifier. A card key's identifier
    // has up to 20 bytes, the reference room for 19 after the index: the
    // key is named by its index, and its identifier's first 19 bytes go in
    // (a 20-byte identifier, the usual SHA-1 one, is not refused).
    if (idLength > kReferenceSize - 2 || (idLength && !identifier)) return WIM_STATUS_MALFORMED;
    auto* out = static_cast<std::uint8_t*>(wim_pemba_calloc(kReferenceSize));
    if (!out) return WIM_STATUS_NO_MEMORY;
    // An 8-byte identifier gives 9 here, then 13, the index, and the identifier in bytes 3 to 10.
    out[0] = static_cast<std::uint8_t>(idLength + 1);
    out[1] = kCardKey;
    out[2] = index;
    const std::uint8_t room = kReferenceSize - 3;
    if (idLength) std::memcpy(out + 3, identifier, idLength < room ? idLength : room);
    *reference = out;
    *flags = keyFlags;
    return WIM_STATUS_OK;
}

std::uint8_t ObjectRef(const std::uint8_t* reference, std::uint8_t** cardReference) {
    if (!reference || !cardReference) return WIM_STATUS_BAD_ARGUMENT;
    std::uint8_t* path = nullptr;
    std::uint16_t length = 0;
    std::uint8_t status = wimi_ref_to_path(reference, &path, &length);
    // At most 20 path bytes fit after the two leading bytes. A 6-byte path becomes 6, 2, then the
    // path in bytes 2 to 7.
    if (status == WIM_STATUS_OK && length > kReferenceSize - 2) status = WIM_STATUS_BAD_ARGUMENT;
    if (status == WIM_STATUS_OK) {
        auto* out = static_cast<std::uint8_t*>(wim_pemba_calloc(kReferenceSize));
        if (!out) {
            status = WIM_STATUS_NO_MEMORY;
        } else {
            out[0] = static_cast<std::uint8_t>(length);
            out[1] = kCardPath;
            if (length) std::memcpy(out + 2, path, length);
            *cardReference = out;
        }
    }
    wim_pemba_free(path);
    return status;
}

// Acts on a store or delete not yet marked active; others are left alone with OK. A nonzero hold
// ends the operation without starting it. A failed start also ends it, and is reported by the
// returned status, not the callback.
std::uint8_t OpResume(WimiOpEntry* entry, std::uint8_t hold) {
    WimiCardOp* op = OpOf(entry);
    if (!op || (op->type != WIM_CARD_OP_STORE && op->type != WIM_CARD_OP_DELETE) || op->active != 0)
        return WIM_STATUS_OK;
    std::uint8_t result = 0;
    if (!hold) {
        result = op->type == WIM_CARD_OP_STORE ? wimi_card_cert_write_start(op->session, op->params)
                                               : wimi_card_object_delete_start(op->session, op->objectIndex);
        if (result == 0) {
            op->active = 1;
            return WIM_STATUS_OK;
        }
    }
    wimi_card_op_end(entry);
    return hold ? WIM_STATUS_OK : wim_card_start_status(result);
}

// Finds the operation's type by comparing session pointers along the list; 0 means no session or
// no match.
std::uint8_t OpTypeGet(const WimiCardSession* session) {
    if (!session) return 0;
    for (WimiOpEntry* e = *List(); e; e = e->next)
        if (const WimiCardOp* op = OpOf(e); op && op->session == session) return op->type;
    return 0;
}

void OpenResult(std::uint8_t handle, std::uint8_t status, std::uint16_t length, std::uint8_t* data) {
    WimiOpEntry* entry = wimi_op_list_find(*List(), handle);
    WimiCardOp* op = OpOf(entry);
    if (!op) {
        SimDebugPrintf("WIM card: open result for handle %u without an operation", handle);
        return;
    }
    // Status 5 is passed on as 0, so the card layer treats it as success and judges the data
    // itself.
    const std::uint8_t result = wimi_card_continue(op->session, status == 5 ? 0 : status, data, length);
    // The open has further steps to go, so the entry stays for the next result.
    if (result == 1) return;
    if (result == 16) {
        Answer(entry, kCardFailure);
        wimi_card_op_end(entry);
        return;
    }
    // Results other than 1 and 16 also drop the WIM context, which the 16 branch leaves in place.
    Answer(entry, kCardGone);
    wimi_card_wim_context_drop();
    wimi_card_op_end(entry);
}

}  // namespace

// Maps codes returned directly by card layer calls; 169 becomes 10, for example. Codes outside 0
// and 162 to 172 are reported as an assertion and give not supported.
std::uint8_t wim_card_start_status(std::uint8_t s) {
    switch (s) {
        case 0: return WIM_STATUS_OK;
        case 164: case 166: return WIM_STATUS_BAD_ARGUMENT;
        case 165: return WIM_STATUS_NOT_FOUND;
        case 167: return 27;
        case 169: case 170: return 10;
        case 172: return 9;
        case 162: case 163: case 168: case 171: return kCardGone;
        default:
            host::assert_report("0", __FILE__, __LINE__);
            return WIM_STATUS_NOT_SUPPORTED;
    }
}

std::uint8_t wim_card_error_status(std::uint8_t e) {
    switch (e) {
        case 0: return WIM_STATUS_OK;
        case 2: return kCardFailure;
        case 20: case 39: case 40: return 10;
        case 32: return 2;
        case 33: return 3;
        case 35: return 4;
        case 36: return WIM_STATUS_NOT_FOUND;
        default:
            // Codes 12, 24 to 28, 34 and everything from 42 up are treated as unexpected. The
            // remaining unlisted ones, such as 1 or 41, mean the card is gone.
            if (e == 12 || (e >= 24 && e <= 28) || e == 34 || e >= 42) {
                host::assert_report("0", __FILE__, __LINE__);
                return WIM_STATUS_NOT_SUPPORTED;
            }
            return kCardGone;
    }
}

// Filled by position, so the order must follow the structure's fields.
const WimCardOps wim_card_ops = {Event, ChannelResult, Noop, CertSave, CertDelete, KeyFind, ObjectRef, OpResume};
const WimCardCoreOps wim_card_core_ops = {OpTypeGet, OpenResult};
