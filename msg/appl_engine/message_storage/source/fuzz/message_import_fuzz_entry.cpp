/*
 * Cuts the input into pieces and hands them to one import session, then compares the code each
 * piece was answered with against the session's own state and the number of files in the inbox.
 * The requester only records codes, so the loop can judge them after the call returns. Storage and
 * session live in an inner block, so both are destroyed before the engine heap is compared with
 * the figure taken at entry.
 */
#include "message_import_fuzz_entry.h"

#include <cstdlib>
#include <vector>

#include "engine_heap.h"
#include "fs.h"
#include "message_folder_store.h"
#include "message_import.h"
#include "message_storage.h"
#include "storage_command_port.h"
#include "transaction_manager.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

struct Codes : ImportRequester {
    void import_result(std::uint8_t code) override { got.push_back(code); }
    std::vector<std::uint8_t> got;
};

std::uint32_t InboxCount() {
    std::uint32_t count = 0;
    Check(fs_child_count(FS_INBOX, 0, &count) == FS_OK);
    return count;
}

}  // namespace

int message_import_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const std::uint64_t live = engine_heap_figures_get().live_blocks;
    for (fs_id folder : {FS_INBOX, FS_OUTBOX, FS_SENT, FS_DRAFTS}) fs_folder_clear(folder);
    {
        MessageStorage storage;
        MessageStorage_Init(&storage, new StorageCommandQueue(new MessageFolderStore));
        Folder* inbox = MessageStorage_InboxFolder(&storage);
        Check(inbox != nullptr);
        MessageImportSession session(inbox);
        Codes codes;
        std::size_t at = 0;
        // Six bytes make a piece header. The bytes 05 00 01 01 03 00 announce a total of 5, piece
        // 1 of 1, and 3 data bytes.
        while (data && size - at >= 6) {
            const std::uint32_t total = data[at] | data[at + 1] << 8;
            const std::uint32_t count = data[at + 2];
            const std::uint32_t number = data[at + 3];
            std::size_t length = data[at + 4] | data[at + 5] << 8;
            at += 6;
            if (length > size - at) length = size - at;
            const std::uint32_t before = InboxCount();
            // Cleared before each piece, so a size of 1 afterwards proves that this piece alone
            // was answered, and once.
            codes.got.clear();
            session.piece(&codes, total, count, number, data + at, static_cast<std::uint32_t>(length));
            at += length;
            Check(codes.got.size() == 1);
            const std::uint8_t code = codes.got[0];
            Check(code <= IMPORT_OVERFLOW);
            // This includes IMPORT_STORED: after a finished import, as after a refusal, the
            // session must expect piece 1 again.
            if (code != IMPORT_PIECE_ACCEPTED) {
                Check(session.next_piece() == 1 && session.filled() == 0 && session.total_length() == 0);
            }
            Check(session.filled() <= session.total_length() && session.total_length() <= kImportLimit);
            Check(InboxCount() == before + (code == IMPORT_STORED ? 1 : 0));
            Check(!session.storing());
        }
        Check(storage.transaction_manager()->pending_count() == 0);
    }
    Check(engine_heap_figures_get().live_blocks == live);
    return 0;
}
