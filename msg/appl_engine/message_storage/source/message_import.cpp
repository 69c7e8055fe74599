/*
 * Gathers the pieces of one message into a single block, checks each against the total and count
 * fixed by piece 1, and on the last piece decodes the block and hands the message to the folder.
 * From then on the answer comes through a listener: the folder calls it, it calls store_ended(),
 * and that reports to the requester. Every other outcome is reported straight from piece(). Any
 * code but IMPORT_PIECE_ACCEPTED drops what was collected, so the sender has to begin again at
 * piece 1.
 */
#include "message_import.h"

#include <cstring>

#include "engine_trace.h"
#include "message_reference.h"
#include "mms_message.h"
#include "mms_pdu.h"
#include "os_mem.h"

MessageImportSession::MessageImportSession(Folder* folder) : folder_(folder) {}

MessageImportSession::~MessageImportSession() {
    reset();
    // The folder's results are dropped from here on.
    delete folder_;
    delete listener_;
}

void MessageImportSession::reset() {
    next_piece_ = 1;
    piece_count_ = 0;
    filled_ = 0;
    total_ = 0;
    if (buffer_) os_block_dealloc(buffer_);
    buffer_ = nullptr;
}

// The reset comes before the call, so the session already expects piece 1 while import_result()
// runs.
void MessageImportSession::report(ImportRequester* requester, std::uint8_t code) {
    if (code != IMPORT_PIECE_ACCEPTED) reset();
    if (requester) requester->import_result(code);
}

void MessageImportSession::piece(ImportRequester* requester, std::uint32_t total_length, std::uint32_t piece_count,
                                 std::uint32_t piece_number, const std::uint8_t* data, std::uint32_t length) {
    if (piece_number != next_piece_) {
        report(requester, IMPORT_WRONG_PIECE);
        return;
    }
    // A total above the limit skips this block, so nothing is allocated for it before the check
    // below refuses it.
    if (piece_number == 1 && total_length <= kImportLimit) {
        if (buffer_) os_block_dealloc(buffer_);
        piece_count_ = piece_count;
        total_ = total_length;
        filled_ = 0;
        buffer_ = static_cast<std::uint8_t*>(os_block_alloc(total_length ? total_length : 1));
        if (!buffer_) {
            engine_debug_printf("MESSAGE IMPORT : no memory for %u bytes\n", unsigned(total_length));
            report(requester, IMPORT_STORE_FAILED);
            return;
        }
    }
    std::uint8_t code = IMPORT_PIECE_ACCEPTED;
    // filled_ never exceeds total_, so the subtraction in the last test cannot wrap, as filled_ +
    // length could. With total_ 100 and filled_ 60, a length of 40 fits and 41 gives
    // IMPORT_OVERFLOW.
    if (total_length > kImportLimit) {
        code = IMPORT_TOO_LONG;
    } else if (total_length != total_) {
        code = IMPORT_OTHER_TOTAL;
    } else if (piece_count != piece_count_) {
        code = IMPORT_OTHER_COUNT;
    } else if (length > total_ - filled_ || (!data && length != 0)) {
        code = IMPORT_OVERFLOW;
    }
    if (code == IMPORT_PIECE_ACCEPTED) {
        if (length) std::memcpy(buffer_ + filled_, data, length);
        filled_ += length;
        // The last piece is known by its number, not by the bytes received. When store_collected()
        // returns true the listener gives the answer, so nothing is reported here.
        if (piece_number == piece_count_) {
            if (store_collected(requester, code)) return;
        } else {
            next_piece_ = piece_number + 1;
        }
    }
    report(requester, code);
}

bool MessageImportSession::store_collected(ImportRequester* requester, std::uint8_t& code) {
    // The decoder takes the block whatever comes of it; only the bytes
    // that arrived are read.
    std::uint8_t* block = buffer_;
    // Given up before decoding, otherwise the reset() in report() would free the block a second
    // time.
    buffer_ = nullptr;
    MmsMessage* message = nullptr;
    const MmsResult decoded = mms_pdu_decode(block, filled_, message);
    if (decoded != MMS_OK || !message) {
        engine_debug_printf("MESSAGE IMPORT : %u bytes are no MMS PDU (%u)\n", unsigned(filled_), unsigned(decoded));
        delete message;
        code = IMPORT_NOT_A_PDU;
        return false;
    }
    auto* listener = new ImportStoreListener(requester, this);
    if (!listener || !folder_) {
        delete listener;
        delete message;
        code = IMPORT_STORE_FAILED;
        return false;
    }
    delete listener_;
    // Registered before the call, so a result that arrives during store_message() finds its
    // listener here and store_ended() can clear it.
    listener_ = listener;
    if (folder_->store_message(listener, message) != 0) {
        // Not submitted: the message went with its command, nothing will
        // be heard of it.
        if (listener_ == listener) {
            listener_ = nullptr;
            delete listener;
        }
        code = IMPORT_STORE_FAILED;
        return false;
    }
    return true;
}

// Called from the listener's own methods, which must touch no member afterwards because the
// listener is deleted here. The requester comes as an argument and so outlives it.
void MessageImportSession::store_ended(ImportStoreListener* listener, ImportRequester* requester,
                                       std::uint8_t code) {
    if (listener_ == listener) listener_ = nullptr;
    delete listener;
    report(requester, code);
}

void ImportStoreListener::stored(MessageReference* reference, MmsMessage* message) {
    delete reference;
    delete message;
    session_->store_ended(this, requester_, IMPORT_STORED);
}

void ImportStoreListener::store_failed(MmsMessage* message, std::uint8_t, std::uint32_t) {
    delete message;
    session_->store_ended(this, requester_, IMPORT_STORE_FAILED);
}
