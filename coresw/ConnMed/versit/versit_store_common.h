// What the vCard and the vCalendar stores do alike: bounded reads of the
// messages they are handed, the template slot at creation, the requester
// of a transfer, a request's Name and an object push's Name and Body, the
// folder listing, and the infrared client PUT of a single object (connect,
// put headers, one put data, disconnect, with cancel and abort). Each store
// supplies its own type, steps and answers.
#pragma once

#include <cstdint>

#include "ooc.h"
#include "versit_buf.h"

// The byte at `index` of an outside message, false past its end (or
// without message).
bool versit_store_byte_at(OocWord payload, std::uint32_t index, std::uint8_t* out);

// The store's template slot at its creation: `slot` when it holds the
// template `name`, otherwise a new template (nested_end, top_level_only)
// built by `build`; -1 (traced for `store`) when there is no slot.
int versit_store_template_slot(int slot, const char* name, std::uint8_t nested_end, std::uint8_t top_level_only,
                               void (*build)(int), const char* store);

// The requester of a transfer: `sender` duplicated into *requester (the one
// held before released); released and cleared.
void versit_store_requester_take(void** requester, OocWord sender);
void versit_store_requester_release(void** requester);

// An object push (0x3616) unpacked: its Body appended to a new buffer of
// `capacity` bytes when its Name is one `acceptable` takes and the Body is
// not empty.
enum class VersitPushTake : std::uint8_t { Taken, Refused, Malformed };
VersitPushTake versit_store_push_take(OocWord payload, bool (*acceptable)(const char*), VersitBuffer* buffer,
                                      std::uint16_t capacity);

// The Name of a request's record as text, to be freed with
// os_block_dealloc; null when the record has none or when `acceptable`
// (unless null) refuses it.
struct ObexStdRec;
char* versit_store_name_of(ObexStdRec* rec, bool (*acceptable)(const char*));

// A store's folder listing: the head (with the parent folder and the
// information log), a line of `ext` entry `index` of `size` bytes and
// MIME type `type` with `label` as its XML text, and the tail.
void versit_store_listing_head(VersitBuffer* b);
void versit_store_listing_line(VersitBuffer* b, std::uint32_t index, const char* ext, std::uint32_t size,
                               const char* type, const char* label);
void versit_store_listing_tail(VersitBuffer* b);

// One store's infrared client PUT: the OBEX server's type of the store, the
// Length of its put request, its step numbers, its state and its answers.
struct VersitIrClient {
    std::uint8_t type;
    std::uint32_t put_length;
    std::uint16_t cancel_key;  // the store's cancel of a send
    std::uint8_t step_connect;
    std::uint8_t step_connect_result;
    std::uint8_t step_put_headers;
    std::uint8_t step_put_data;
    std::uint8_t step_cancel;
    std::uint8_t step_abort_accepted;
    std::uint8_t step_abort_done;
    std::uint8_t step_disconnect;
    std::uint8_t step_disconnect_sent;
    std::uint8_t step_disconnect_done;
    std::uint8_t* session;
    std::uint8_t* step;
    VersitBuffer* buffer;
    // The object as a versit text into *buffer; false when there is none.
    bool (*generate)();
    // The send answered as failed, the requester released, idle.
    void (*send_failed)();
    // The put's result answered (true: sent), the requester released.
    void (*put_answered)(bool sent);
    // The cancel answered from its message, the requester released.
    void (*cancel_answered)(OocWord cancel);
    // On to the disconnect of the session.
    void (*client_end)(void* self);
    // On to the cancel state in the given step.
    void (*ir_cancel)(void* self, OocWord sender, OocWord payload, OocWord key, std::uint8_t step);
    // What the store drops before its abort (or when a cancelled connect
    // comes back).
    void (*drop_for_abort)();
    // What the store drops once the abort is accepted; may be null.
    void (*abort_accepted)();
    // Ports released, session 0, idle.
    void (*finish)();
};

// The send's steps from the connect on (connect, its result, the put
// headers and the put data); false when the step is none of them.
bool versit_ir_put_step(const VersitIrClient& c, void* self, OocWord sender, OocWord payload, OocWord key_word);
// The disconnect's steps; false when the step is none of them.
bool versit_ir_disconnect_step(const VersitIrClient& c, OocWord key_word);
// The cancel's steps (the abort, or the connect it waits for); false when
// the step is none of them.
bool versit_ir_cancel_step(const VersitIrClient& c, OocWord payload, OocWord key_word);
