// The note records of group 0x33, the settings of group 0x38 and the ports
// through which the store reaches permanent memory.
#include "cldr_store.h"

#include <atomic>
#include <cstring>

#include "os_mem.h"
#include "pmm.h"

namespace {

std::uint8_t PmmRead(std::uint8_t group, std::uint16_t record, std::uint32_t offset, std::int32_t length,
                     void* buffer) {
    return pmm_record_read(group, record, offset, length, buffer);
}
std::uint8_t PmmWritePart(std::uint8_t group, std::uint16_t record, void* data, std::int32_t length) {
    return pmm_record_write_part(group, record, data, length);
}
std::uint8_t PmmCommit(std::uint8_t group, std::uint16_t record) { return pmm_record_commit(group, record); }
std::uint8_t PmmDelete(std::uint8_t group, std::uint16_t record) { return pmm_record_delete(group, record); }
std::uint8_t PmmDiscardOpen(std::uint8_t group) { return pmm_group_discard_open(group); }
std::uint8_t PmmWrite(std::uint8_t group, std::uint16_t record, void* data, std::int32_t length) {
    return pmm_record_write(group, record, data, length);
}

// The initialisers are positional and must follow the member order of CldrStorePorts.
const CldrStorePorts kPmm = {PmmRead,      pmm_record_size_get, pmm_record_alloc,          PmmWritePart,
                             PmmCommit,    PmmDelete,           PmmDiscardOpen,            pmm_group_max_records_get,
                             pmm_record_next, PmmWrite};
std::atomic<const CldrStorePorts*> g_ports{&kPmm};

// Loads the table anew at every call, so a swap halfway through an operation would split it
// between two tables. The acquire pairs with the release in cldr_store_ports_set, which makes the
// new table's contents visible.
const CldrStorePorts& P() { return *g_ports.load(std::memory_order_acquire); }

// A phone memory block holding a copy of `length` bytes; null without memory.
void* BlockCopy(const void* data, std::uint32_t length) {
    // A length of 0 still takes one byte, so that null can only mean a lack of memory.
    void* block = os_block_alloc(length ? length : 1);
    if (block && length) std::memcpy(block, data, length);
    return block;
}

// Reads `length` bytes at `offset` into a new block (null for length 0).
std::uint8_t ReadPiece(std::uint16_t record, std::uint32_t offset, std::uint32_t length, void** out) {
    *out = nullptr;
    // An empty part is a success with a null buffer, the form CldrNoteRecord uses for length 0.
    if (length == 0) return PMM_OK;
    void* block = os_block_alloc(length);
    if (!block) return PMM_NO_SPACE;
    const std::uint8_t st = P().record_read(CLDR_NOTE_GROUP, record, offset, static_cast<std::int32_t>(length), block);
    if (st != PMM_OK) {
        os_block_dealloc(block);
        return st;
    }
    *out = block;
    return PMM_OK;
}

std::uint32_t RecordSizeOf(const CldrNoteHeader& h) {
    return cldr_note_record_size_get(h.text1_length, h.subject_length, h.number_length, h.block_length);
}

}  // namespace

void cldr_store_ports_set(const CldrStorePorts* ports) {
    g_ports.store(ports ? ports : &kPmm, std::memory_order_release);
}
const CldrStorePorts* cldr_store_ports() { return &P(); }
const CldrStorePorts* cldr_store_pmm_ports() { return &kPmm; }

void cldr_store_init(CldrStore* store) {
    std::memset(store, 0, sizeof *store);
    // Zero is a possible record number, so "no reservation" needs -1 after the clearing.
    store->reserved_record = -1;
}

void cldr_note_free(CldrNoteRecord** note) {
    if (!note || !*note) return;
    // The buffers go first, because their pointers live in the block freed last.
    os_block_dealloc((*note)->text1);
    os_block_dealloc((*note)->subject);
    os_block_dealloc((*note)->number);
    os_block_dealloc((*note)->block);
    os_block_dealloc(*note);
    *note = nullptr;
}

std::uint32_t cldr_note_record_size_get(std::uint32_t text1_length, std::uint32_t subject_length,
                                        std::uint32_t number_length, std::uint32_t block_length) {
    // The three texts count two bytes a unit, the block one. Lengths 10, 5 and 0 with a block of 8
    // give 60 + 2 * 15 + 8 = 98.
    return CLDR_NOTE_HEADER_SIZE + 2 * (text1_length + subject_length + number_length) + block_length;
}

std::uint32_t cldr_note_reserve_size_get(std::uint8_t category) {
    return category == 2 ? CLDR_NOTE_RESERVE_SIZE_2 : CLDR_NOTE_RESERVE_SIZE;
}

std::uint8_t cldr_note_read_header(CldrStore*, std::uint16_t record, CldrNoteHeader* header) {
    // Reads straight into the struct, which works because its layout is the stored layout.
    return P().record_read(CLDR_NOTE_GROUP, record, 0, CLDR_NOTE_HEADER_SIZE, header);
}

// Checks the record's size against its header before reading the parts. Every failure breaks out
// to one exit, where the half-built note is freed and null returned.
CldrNoteRecord* cldr_note_read_record(CldrStore* store, std::uint16_t record, std::uint8_t* status) {
    std::uint8_t st = PMM_OK;
    CldrNoteRecord* note = nullptr;
    std::uint32_t size = 0;
    do {
        if ((st = P().record_size_get(CLDR_NOTE_GROUP, record, &size)) != PMM_OK) break;
        if (size < CLDR_NOTE_HEADER_SIZE) {
            st = CLDR_RECORD_INCONSISTENT;
            break;
        }
        note = static_cast<CldrNoteRecord*>(os_block_alloc(sizeof(CldrNoteRecord)));
        if (!note) {
            st = PMM_NO_SPACE;
            break;
        }
        // Zeroed so that an early break can free the note: buffers not yet read are null.
        std::memset(note, 0, sizeof *note);
        if ((st = cldr_note_read_header(store, record, &note->header)) != PMM_OK) break;
        const CldrNoteHeader& h = note->header;
        // Without this check wrong lengths could carry the reads below past the record's end.
        // Lengths that add up to 98 are refused for a record of 97 or 99 bytes.
        if (size != RecordSizeOf(h)) {
            st = CLDR_RECORD_INCONSISTENT;
            break;
        }
        // The parts follow each other without gaps. With lengths 10, 5, 0 and 8, text1 lies at 60,
        // subject at 80, number takes nothing and the block starts at 90.
        std::uint32_t offset = CLDR_NOTE_HEADER_SIZE;
        void* piece = nullptr;
        if ((st = ReadPiece(record, offset, 2u * h.text1_length, &piece)) != PMM_OK) break;
        note->text1 = static_cast<ucs2_char*>(piece);
        offset += 2u * h.text1_length;
        if ((st = ReadPiece(record, offset, 2u * h.subject_length, &piece)) != PMM_OK) break;
        note->subject = static_cast<ucs2_char*>(piece);
        offset += 2u * h.subject_length;
        if ((st = ReadPiece(record, offset, 2u * h.number_length, &piece)) != PMM_OK) break;
        note->number = static_cast<ucs2_char*>(piece);
        offset += 2u * h.number_length;
        if ((st = ReadPiece(record, offset, h.block_length, &piece)) != PMM_OK) break;
        note->block = static_cast<std::uint8_t*>(piece);
    } while (false);
    if (st != PMM_OK) cldr_note_free(&note);
    if (status) *status = st;
    return note;
}

// The record is written as a whole, so its old tail is read in behind the new header. The new
// header must keep the old lengths, or cldr_note_read_record will find the record inconsistent.
std::uint8_t cldr_note_write_header(CldrStore*, std::uint16_t record, const CldrNoteHeader* header) {
    std::uint32_t size = 0;
    std::uint8_t st = P().record_size_get(CLDR_NOTE_GROUP, record, &size);
    if (st != PMM_OK) return st;
    if (size < CLDR_NOTE_HEADER_SIZE) return CLDR_RECORD_INCONSISTENT;
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(size));
    if (!block) return PMM_NO_SPACE;
    std::memcpy(block, header, CLDR_NOTE_HEADER_SIZE);
    if (size > CLDR_NOTE_HEADER_SIZE) {
        st = P().record_read(CLDR_NOTE_GROUP, record, CLDR_NOTE_HEADER_SIZE,
                             static_cast<std::int32_t>(size - CLDR_NOTE_HEADER_SIZE), block + CLDR_NOTE_HEADER_SIZE);
        if (st != PMM_OK) {
            os_block_dealloc(block);
            return st;
        }
    }
    // The port takes the block and frees it even on failure, so it is not freed here.
    return P().record_write(CLDR_NOTE_GROUP, record, block, static_cast<std::int32_t>(size));
}

// Keeps at most one open record and reuses it while it is large enough. A reservation of 6062
// bytes also serves a request for 995, but one of 995 is discarded when 6062 are asked for. If the
// new allocation then fails, no reservation is left.
std::uint8_t cldr_note_record_reserve(CldrStore* store, std::uint32_t size) {
    if (store->reserved_record >= 0 && store->reserved_size < size) {
        P().group_discard_open(CLDR_NOTE_GROUP);
        store->reserved_record = -1;
        store->reserved_size = 0;
    }
    if (store->reserved_record >= 0) return PMM_OK;
    std::uint16_t record = 0;
    const std::uint8_t st = P().record_alloc(CLDR_NOTE_GROUP, size, &record);
    if (st != PMM_OK) return st;
    store->reserved_record = static_cast<std::int16_t>(record);
    store->reserved_size = size;
    return PMM_OK;
}

// Writes the parts in the order cldr_note_read_record expects: header, text1, subject, number,
// block. On success the reservation fields stay as they were.
std::uint8_t cldr_note_record_commit(CldrStore* store, std::uint16_t record, CldrNoteRecord* note) {
    if (!note) return PMM_RANGE;
    const CldrNoteHeader& h = note->header;
    struct Piece {
        void* data;
        std::uint32_t length;
    };
    // The port frees each block it is given, and the header lies inside the note's own block, so
    // it goes as a copy. All lengths are taken here because h refers into the note, which is freed
    // below.
    Piece pieces[5] = {{BlockCopy(&h, CLDR_NOTE_HEADER_SIZE), CLDR_NOTE_HEADER_SIZE},
                       {note->text1, 2u * h.text1_length},
                       {note->subject, 2u * h.subject_length},
                       {note->number, 2u * h.number_length},
                       {note->block, h.block_length}};
    // The buffers now belong to the pieces.
    note->text1 = note->subject = note->number = nullptr;
    // With its pointers cleared, freeing the note releases only the record itself and not the
    // buffers still to be written.
    note->block = nullptr;
    cldr_note_free(&note);
    std::uint8_t st = pieces[0].data ? PMM_OK : PMM_NO_SPACE;
    bool written = false;
    // The loop goes on after a failure, since the remaining buffers must still be freed.
    for (Piece& piece : pieces) {
        if (st == PMM_OK && piece.length > 0) {
            // A length without a buffer is an error; skipping the part would shift the ones after
            // it.
            if (!piece.data) {
                st = PMM_RANGE;
            } else {
                st = P().record_write_part(CLDR_NOTE_GROUP, record, piece.data, static_cast<std::int32_t>(piece.length));
                // Cleared even when the write failed, or the block would be freed twice below.
                piece.data = nullptr;  // taken by the port
                if (st == PMM_OK) written = true;
            }
        }
        os_block_dealloc(piece.data);
    }
    if (st == PMM_OK) st = P().record_commit(CLDR_NOTE_GROUP, record);
    // If no piece was written, the open record is still empty and the reservation can stay.
    if (st != PMM_OK && written && store->reserved_record == static_cast<std::int16_t>(record)) {
        // Pieces already in the open record would stand before the next
        // note's: the reservation is made anew, of the same size.
        const std::uint32_t size = store->reserved_size;
        P().group_discard_open(CLDR_NOTE_GROUP);
        store->reserved_record = -1;
        store->reserved_size = 0;
        // The result is ignored: on failure reserved_record stays -1 and the caller still gets the
        // first error.
        cldr_note_record_reserve(store, size);
    }
    return st;
}

std::uint8_t cldr_note_record_delete(CldrStore*, std::uint16_t record) {
    return P().record_delete(CLDR_NOTE_GROUP, record);
}

// ---- Settings ----

namespace {

std::uint8_t SettingWrite(std::uint16_t record, const void* data, std::uint32_t length) {
    // The write port frees its block, while callers pass local variables or store fields, so a
    // copy is handed over.
    void* block = BlockCopy(data, length);
    if (!block) return PMM_NO_SPACE;
    return P().record_write(CLDR_SETTINGS_GROUP, record, block, static_cast<std::int32_t>(length));
}

}  // namespace

std::uint8_t srvcldr_note_id_store(CldrStore* store) {
    return SettingWrite(CLDR_SETTING_NOTE_ID, &store->note_id_counter, sizeof store->note_id_counter);
}

std::uint8_t srvcldr_note_id_next(CldrStore* store) {
    // The highest id is 0xFFFFFFF0: 0xFFFFFFEF advances to it, and the next step gives 1, so 0 is
    // not handed out. The counter stays advanced in memory even when storing it fails.
    store->note_id_counter = store->note_id_counter < 0xFFFFFFF0u ? store->note_id_counter + 1 : 1;
    return srvcldr_note_id_store(store);
}

// Loads the id counter and creates settings that cannot be read with their defaults. Failed
// default writes are not reported; the next load tries again.
void srvcldr_settings_load(CldrStore* store) {
    std::uint32_t counter = 0;
    if (P().record_read(CLDR_SETTINGS_GROUP, CLDR_SETTING_NOTE_ID, 0, sizeof counter, &counter) == PMM_OK) {
        store->note_id_counter = counter;
    } else {
        // Any failed read restarts the counter, so the next id is 1.
        store->note_id_counter = 0;
        srvcldr_note_id_store(store);
    }
    store->reserved_record = -1;
    store->reserved_size = 0;
    std::uint8_t byte = 0;
    // The byte only shows whether the record can be read; its value is not kept in the store.
    if (P().record_read(CLDR_SETTINGS_GROUP, CLDR_SETTING_WEEK_START, 0, 1, &byte) != PMM_OK) {
        const std::uint8_t week_start = 4;
        SettingWrite(CLDR_SETTING_WEEK_START, &week_start, 1);
    }
    if (P().record_read(CLDR_SETTINGS_GROUP, CLDR_SETTING_AUTO_DELETE, 0, 1, &byte) != PMM_OK) {
        const std::uint8_t never = 0;
        SettingWrite(CLDR_SETTING_AUTO_DELETE, &never, 1);
    }
}
