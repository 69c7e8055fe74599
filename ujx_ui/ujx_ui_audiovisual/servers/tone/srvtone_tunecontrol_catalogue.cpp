// The catalogue requests of resource 0x1F: list, get, save, delete, save
// and read in parts, answered to their sender.
#include <cstring>
#include <vector>

#include "SimTrace.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"
#include "srvtone.h"
#include "srvtone_catalogue.h"
#include "srvtone_tunecontrol_basic.h"
#include "text.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Both ends of the stored range count, hence the + 1. BuildCatalogue sizes its list with this, so
// it must match the loop there that appends the stored ids.
constexpr std::size_t kStoredCount = SRVTONE_TONE_STORED_LAST - SRVTONE_TONE_STORED_FIRST + 1;
constexpr std::uint32_t kRecordMax = PMM_RECORD_MAX_LENGTH;

// Save-part details.
enum : std::uint8_t {
    // Also goes out with SRVTONE_ERR_PARAMETER when a request is too short or its lengths do not
    // fit, so the detail means something only once the status is known.
    kPartWritten = 0,
    kPartFirstOffset = 1,
    kPartNextFirstFree = 2,
    kPartNotOpen = 3,
    kPartNextName = 4,
    // Type "none" has two details: this one when the request left the choice of id to the server,
    // kPartTypeNone when it named a stored id.
    kPartFreeTypeNone = 5,
    kPartNoFreeId = 6,
    kPartIdRange = 7,
    kPartTypeNone = 8,
    kPartCreateFull = 9,
    kPartCreateFailed = 10,
    kPartWriteFull = 11,
    kPartWriteFailed = 12,
    kPartCommitFailed = 13,
    kPartSizeMismatch = 15,
};

// Null means that ValidData falls back to StructuralCheck. It is looked up at every save, so a
// change counts from the next request on.
SrvtoneSequenceCheck g_sequence_check = nullptr;

// Requests and answers carry 16-bit values high byte first: 0x01, 0x2C reads as 300. Two readable
// bytes are required, so each caller checks the size beforehand. Stored records use the opposite
// order.
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}
// This overload appends and grows the buffer, while the pointer one overwrites bytes that must
// already exist.
void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}

bool IsStored(std::uint16_t id) { return id >= SRVTONE_TONE_STORED_FIRST && id <= SRVTONE_TONE_STORED_LAST; }
// Record numbers in the stored group start at 0. An id below the stored range would wrap to a
// large number, so callers establish that the id is stored before coming here.
std::uint16_t StoredRecord(std::uint16_t id) { return static_cast<std::uint16_t>(id - SRVTONE_TONE_STORED_FIRST); }
// Applied to list filters and to both ways of saving, so a record is written with type 1 and a
// filter for the alias finds it.
std::uint8_t TypeAsRead(std::uint8_t type) { return type == SRVTONE_TYPE_AS_ONE ? 1 : type; }

// The structural check that stands in for the duration check.
std::uint32_t StructuralCheck(const std::uint8_t* data, std::uint32_t length, int) {
    // The length test comes first because an empty sequence has no header byte to look at. Returns
    // 1 or 0 in the place of a duration, and ValidData only asks whether the result is nonzero.
    if (length == 0 || (data[0] != SRVTONE_SEQ_HEADER && data[0] != SRVTONE_SEQ_HEADER_WAIT)) return 0;
    // The header byte selects the command set: the stop command is refused in a waiting sequence,
    // the wait-note and take-note commands are refused in any other.
    const bool waits = data[0] == SRVTONE_SEQ_HEADER_WAIT;
    const ToneSequence s{data, length};
    std::uint32_t at = 1;
    for (;;) {
        if (at >= length) return 0;
        const std::uint8_t code = data[at];
        // The end code must be the very last byte. In a sequence of 10 bytes it is accepted at
        // position 9; at position 7 the two bytes behind it make the whole sequence invalid.
        if (code == SRVTONE_SEQ_END) return at == length - 1 ? 1 : 0;
        if (code == 3 || (code >= 19 && code < SRVTONE_SEQ_NOTE)) return 0;
        if (code == SRVTONE_SEQ_STOP && waits) return 0;
        if ((code == SRVTONE_SEQ_WAIT_NOTE || code == SRVTONE_SEQ_TAKE_NOTE) && !waits) return 0;
        // The step depends on the command at this position. A negative result is refused, and so
        // is one that stays in place, since the loop would otherwise look at the same code
        // forever.
        const long next = srvtone_seq_next_in(s, at);
        if (next < 0 || static_cast<std::uint32_t>(next) == at) return 0;
        at = static_cast<std::uint32_t>(next);
    }
}

bool ValidData(const std::uint8_t* data, std::uint32_t length) {
    // A standard MIDI file is recognised by its chunk tag alone and skips the sequence check. The
    // length is tested first because memcmp reads four bytes.
    if (length >= 4 && std::memcmp(data, "MThd", 4) == 0) return true;
    if (length == 0) return false;
    const SrvtoneSequenceCheck check = g_sequence_check ? g_sequence_check : StructuralCheck;
    return check(data, length, 1) != 0;
}

// Sends `answer` (its bytes) to the sender as the response of `server`.
void Answer(void* server, void* sender, const std::uint8_t* bytes, std::size_t size) {
    // The answer is copied into a message of its own, so callers may pass a stack array or a
    // vector about to be destroyed. Without memory the sender gets no answer, only the trace tells
    // of it.
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(size));
    if (!m) {
        SimTraceWrite("srvtone: no memory for a catalogue answer");
        return;
    }
    std::memcpy(m, bytes, size);
    ConnLayer_SendResponse(sender, server, m);
}
void Answer(void* server, void* sender, const Bytes& b) { Answer(server, sender, b.data(), b.size()); }

// Needs a size of at least 3. Save answers use 4 and leave the last byte zero; the delete and
// failed get answers use 3.
void StatusAnswer(void* server, void* sender, std::uint8_t tid, std::uint8_t id, std::uint8_t status,
                  std::size_t size) {
    Bytes b(size, 0);
    b[0] = tid;
    b[1] = id;
    b[2] = status;
    Answer(server, sender, b);
}

// A stored id is free when it has no record at all: one that a save in
// parts is writing is taken.
bool StoredFree(std::uint16_t id) {
    // A read of zero bytes with no destination fetches nothing and serves only for its status. Any
    // status other than PMM_MISSING counts as taken, errors included.
    return pmm_record_read(SRVTONE_STORED_GROUP, StoredRecord(id), 0, 0, nullptr) == PMM_MISSING;
}

// The first free stored id, 0 when there is none.
std::uint16_t FirstFreeStored() {
    // The lowest free id wins, so the id of a deleted tune is given out again before higher ones.
    for (std::uint16_t id = SRVTONE_TONE_STORED_FIRST; id <= SRVTONE_TONE_STORED_LAST; ++id)
        if (StoredFree(id)) return id;
    return 0;
}

// In these languages List shows built-in tones under a running number instead of their own names.
bool NumberedNames() {
    switch (text_current_language) {
        case 17: case 18: case 22: case 23: case 33: case 34: case 43: case 44:
            return true;
        default:
            return false;
    }
}

// Built on the first list request and kept until srvtone_catalogue_free. Every stored id goes in,
// whether or not it has a record, so saving and deleting need no rebuild. After a failed
// allocation the catalogue is unchanged and the next request tries again.
bool BuildCatalogue(SrvtoneCatalogue* c) {
    if (c->list) return true;
    auto* list = static_cast<std::uint16_t*>(
        os_block_alloc(static_cast<std::uint32_t>((SRVTONE_CATALOGUE_MAX + kStoredCount) * sizeof(std::uint16_t))));
    if (!list) return false;
    // The chunk count is limited to SRVTONE_CATALOGUE_MAX, and the block has room for that many
    // plus all stored ids, so the appending loop cannot run past it.
    std::size_t count = srvtone_catalogue_chunks(list, SRVTONE_CATALOGUE_MAX);
    for (std::uint16_t id = SRVTONE_TONE_STORED_FIRST; id <= SRVTONE_TONE_STORED_LAST; ++id) list[count++] = id;
    c->list = list;
    c->count = count;
    return true;
}

// ---- List ----

void List(void* server, SrvtoneCatalogue* catalogue, void* sender, const std::uint8_t* p, std::uint32_t size) {
    // Bytes 2 and 3 are the entry count, filled in after the loop. The error answers below go out
    // as they are here, as a list of no entries.
    Bytes out = {p[0], TONE_LIST_RESP, 0, 0};
    if (size < 8) {
        SimTraceWritef("srvtone: list request of %u bytes", static_cast<unsigned>(size));
        Answer(server, sender, out);
        return;
    }
    const std::uint16_t tone_id = Get16(p + 2);
    const std::uint8_t type = TypeAsRead(p[4]);
    const std::uint8_t options = p[5];
    if (!BuildCatalogue(catalogue)) {
        SimTraceWrite("srvtone: no memory for the catalogue");
        Answer(server, sender, out);
        return;
    }
    const bool numbered = NumberedNames();
    std::uint16_t low = 1, high = SRVTONE_TONE_STORED_LAST;
    if (tone_id != 0) {
        // One tone becomes a range of one index. An index of 0 lists nothing, because the loop
        // leaves out entry 0.
        low = high = srvtone_tone_lookup_index(tone_id);
    } else {
        switch (options & 3) {
            case SRVTONE_LIST_BUILTIN: high = SRVTONE_TONE_BUILTIN_LAST; break;
            case SRVTONE_LIST_STORED: low = SRVTONE_TONE_STORED_FIRST; break;
            // The lower bound lies above the upper one, so no tone is inside. A request for the
            // free space block alone can be made this way.
            case SRVTONE_LIST_NONE: low = SRVTONE_TONE_STORED_FIRST; high = SRVTONE_TONE_BUILTIN_LAST; break;
            default: break;
        }
    }
    const bool record_size = (options & SRVTONE_LIST_RECORD_SIZE) != 0;
    bool stored_free = false;
    unsigned running = 0;
    std::uint16_t entries = 0;
    std::uint16_t name[256];
    for (std::size_t i = 0; i < catalogue->count; ++i) {
        const std::uint16_t d = catalogue->list[i];
        const bool inside = d >= low && d <= high && d != 0;
        // With numbered names, tones outside the range are still read, since they advance the
        // running number. A tone asked for on its own then gets the same number as in the full
        // list.
        if (!numbered && !inside) continue;
        std::uint8_t header[SRVTONE_RECORD_HEADER];
        const std::uint8_t* record = srvtone_tone_get(d, header);
        if (!record) {
            // A stored id without a readable record may also be one that is still being written,
            // which StoredFree does not count as free.
            if (IsStored(d) && StoredFree(d)) stored_free = true;
            continue;
        }
        // The filter stands before the counter, so numbers run over tones of the wanted type only:
        // the third match is number 3 wherever it sits in the catalogue.
        if (type != 0 && srvtone_record_type(record) != type) continue;
        ++running;
        if (!inside) continue;
        const bool builtin = !IsStored(d);
        // The extra unit of capacity is for the terminator. A number of 0 asks for the tone's own
        // name, which stored tunes get in every language.
        std::size_t units = srvtone_tone_name_get(name, SRVTONE_LIST_NAME_MAX + 1, d, record,
                                                  builtin && numbered ? running : 0);
        // The record size takes the place of one name unit inside the name field. If both do not
        // fit, the name gives up its last unit, not the size.
        std::size_t field = units + (record_size ? 1 : 0);
        if (field > SRVTONE_LIST_NAME_MAX) {
            field = SRVTONE_LIST_NAME_MAX;
            units = field - (record_size ? 1 : 0);
        }
        // Eight fixed bytes and the field, rounded up to a multiple of four. A field of 5 units
        // gives 18 bytes, so the entry takes 20 and the last two stay zero.
        const std::size_t length = (8 + 2 * field + 3) & ~std::size_t{3};
        const std::size_t at = out.size();
        out.resize(at + length, 0);
        // Taken after the resize, which may move the buffer. It holds good only until the answer
        // grows again in the next round.
        std::uint8_t* e = out.data() + at;
        e[1] = static_cast<std::uint8_t>(length);
        Put16(e + 2, builtin ? srvtone_tone_public_id(d) : d);
        e[4] = srvtone_record_type(record);
        e[5] = builtin ? 1 : 2;
        e[7] = static_cast<std::uint8_t>(field);
        std::size_t name_at = 8;
        if (record_size) {
            // The size as a stored record would have it: 300 data bytes and 5 name units give 300
            // + 10 + 4 = 314. It goes out low byte first, as 0x3A 0x01, unlike the other values of
            // the answer.
            const std::uint32_t bytes = srvtone_record_data_length(record) + 2u * static_cast<std::uint32_t>(units) + 4u;
            e[8] = static_cast<std::uint8_t>(bytes);
            e[9] = static_cast<std::uint8_t>(bytes >> 8);
            name_at = 10;
        }
        for (std::size_t u = 0; u < units; ++u) Put16(e + name_at + 2 * u, name[u]);
        ++entries;
    }
    Put16(out.data() + 2, entries);
    if (options & SRVTONE_LIST_FREE_SPACE) {
        std::uint32_t free_bytes = 0;
        if (pmm_group_free_get(SRVTONE_STORED_GROUP, &free_bytes) != PMM_OK) free_bytes = 0;
        // Capped at the largest positive value, so that the sign change below cannot overflow.
        std::int32_t value = static_cast<std::int32_t>(free_bytes > 0x7FFFFFFFu ? 0x7FFFFFFFu : free_bytes);
        // The sign tells whether the loop met a free stored id: 5000 free bytes go out as 5000 if
        // it did and as -5000 if not.
        if (!stored_free) value = -value;
        const auto v = static_cast<std::uint32_t>(value);
        // Laid out like an entry, with its length in the second byte. The first byte is 3 where
        // tone entries have 0, and the block is not part of the entry count.
        const std::uint8_t block[8] = {3, 8, 0, 0, static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                                       static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
        out.insert(out.end(), block, block + 8);
    }
    Answer(server, sender, out);
}

// ---- Get ----

// The whole data of a tone into `out`; false when it cannot be read.
bool ReadData(std::uint16_t index, const std::uint8_t* record, Bytes* out) {
    out->assign(srvtone_record_data_length(record), 0);
    // A tone without data counts as read. A failed read also yields 0 bytes, so this case has to
    // be settled before the lengths are compared.
    if (out->empty()) return true;
    return srvtone_tone_data_get(out->data(), out->size(), index, record) == out->size();
}

void Get(void* server, void* sender, const std::uint8_t* p, std::uint32_t size) {
    if (size < 4) {
        StatusAnswer(server, sender, p[0], TONE_GET_FAIL_RESP, SRVTONE_ERR_PARAMETER, 3);
        return;
    }
    const std::uint16_t id = Get16(p + 2);
    // The id from the request is turned into a chunk number or a stored id, which is what the
    // srvtone_tone_ functions take. Index 0 stands for no tone.
    const std::uint16_t index = id >= 1 && id <= SRVTONE_TONE_STORED_LAST ? srvtone_tone_lookup_index(id) : 0;
    std::uint8_t header[SRVTONE_RECORD_HEADER];
    const std::uint8_t* record = index ? srvtone_tone_get(index, header) : nullptr;
    Bytes data;
    std::uint16_t name[256];
    if (record && ReadData(index, record, &data)) {
        // At most 255 units and a terminator fit the array, so the count always fits its single
        // byte in the answer.
        const std::size_t n = srvtone_tone_name_get(name, 256, index, record, 0);
        // Converts the local copy only; the stored record and the built-in chunk keep their own
        // form.
        srvtone_seq_normalize(data.data(), static_cast<std::uint32_t>(data.size()), SRVTONE_SEQ_TO_WIRE);
        Bytes out = {p[0], TONE_GET_RESP};
        Put16(out, id);
        out.push_back(srvtone_record_type(record));
        out.push_back(static_cast<std::uint8_t>(n));
        for (std::size_t u = 0; u < n; ++u) Put16(out, name[u]);
        Put16(out, static_cast<std::uint16_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
        // Two zero bytes close the answer. The length field before the data does not include them.
        out.push_back(0);
        out.push_back(0);
        Answer(server, sender, out);
        return;
    }
    StatusAnswer(server, sender, p[0], TONE_GET_FAIL_RESP, SRVTONE_ERR_NO_TONE, 3);
}

// ---- Save ----

// Writes `bytes` to the open record in steps of at most SRVTONE_SAVE_STEP bytes; a PMM status.
std::uint8_t WriteInSteps(std::uint16_t record, const std::uint8_t* bytes, std::size_t length) {
    // The last step carries the remainder. A length of 0 writes nothing and reports PMM_OK, which
    // a part without data relies on. The record must already be open, and each step continues
    // where the previous one ended.
    for (std::size_t at = 0; at < length; at += SRVTONE_SAVE_STEP) {
        const std::size_t step = length - at < SRVTONE_SAVE_STEP ? length - at : SRVTONE_SAVE_STEP;
        // Bytes inside the request or on the stack: not a phone block,
        // so the manager leaves it to us.
        const std::uint8_t st = pmm_record_write_part(SRVTONE_STORED_GROUP, record, const_cast<std::uint8_t*>(bytes + at),
                                                      static_cast<std::int32_t>(step));
        if (st != PMM_OK) return st;
    }
    return PMM_OK;
}

// All checks on the request come before the record is opened, so a refused request leaves a tune
// already stored under that id as it was.
std::uint8_t Save(std::uint8_t* p) {
    ToneSaveReq request{};
    std::uint16_t name[257];
    if (!srvtone_kmf_tone_save_req_unpack(p, &request, name)) return SRVTONE_ERR_PARAMETER;
    const std::uint8_t type = TypeAsRead(request.tone_type);
    unsigned n = request.name_length;
    // N = n + 1 must fit its byte when the record is read.
    if (n > SRVTONE_STORED_NAME_MAX) return SRVTONE_ERR_PARAMETER;
    // An empty name is stored as a single space, so tunes saved this way have at least one name
    // unit.
    if (n == 0) {
        name[0] = 0x0020;
        n = 1;
    }
    if (!ValidData(request.data, request.data_length)) return SRVTONE_ERR_FORMAT;
    std::uint16_t id = request.tone_id;
    if (id == SRVTONE_TONE_FIRST_FREE) {
        if (type == SRVTONE_TYPE_NONE) return SRVTONE_ERR_NO_TONE;
        id = FirstFreeStored();
        if (id == 0) return SRVTONE_ERR_FULL;
    } else if (!IsStored(id) || type == SRVTONE_TYPE_NONE) {
        return SRVTONE_ERR_NO_TONE;
    }
    // The exact record size: 5 name units and 100 data bytes make 4 + 10 + 100 = 114.
    const std::uint32_t size = 4u + 2u * n + request.data_length;
    if (size > kRecordMax) return SRVTONE_ERR_FULL;
    const std::uint16_t record = StoredRecord(id);
    const std::uint8_t opened = pmm_record_alloc_at(SRVTONE_STORED_GROUP, record, size);
    if (opened == PMM_NO_SPACE) return SRVTONE_ERR_FULL;
    if (opened != PMM_OK) return SRVTONE_ERR_MEMORY;
    // The record's own layout: type, unit count, then data length and name units low byte first.
    // srvtone_tone_name_get later reads those units straight into 16-bit memory.
    Bytes head = {type, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(request.data_length),
                  static_cast<std::uint8_t>(request.data_length >> 8)};
    for (unsigned u = 0; u < n; ++u) {
        head.push_back(static_cast<std::uint8_t>(name[u]));
        head.push_back(static_cast<std::uint8_t>(name[u] >> 8));
    }
    // The order matters: header and name, then data, then the commit. The first failure ends the
    // chain, so a record is committed only when all its bytes are in.
    if (WriteInSteps(record, head.data(), head.size()) != PMM_OK ||
        WriteInSteps(record, request.data, request.data_length) != PMM_OK ||
        pmm_record_commit(SRVTONE_STORED_GROUP, record) != PMM_OK)
        return SRVTONE_ERR_MEMORY;
    return SRVTONE_OK;
}

// ---- Delete ----

std::uint8_t Delete(const std::uint8_t* p, std::uint32_t size) {
    if (size < 4) return SRVTONE_ERR_PARAMETER;
    const std::uint16_t id = Get16(p + 2);
    if (id == SRVTONE_TONE_ALL_STORED)
        return pmm_group_clear(SRVTONE_STORED_GROUP) == PMM_OK ? SRVTONE_OK : SRVTONE_ERR_DELETE;
    std::uint8_t header[SRVTONE_RECORD_HEADER];
    // The range test has to come first. A built-in number would be taken as a chunk by
    // srvtone_tone_get and found, and StoredRecord would then wrap to a record that has nothing to
    // do with it.
    if (id > SRVTONE_TONE_BUILTIN_LAST && srvtone_tone_get(id, header))
        return pmm_record_delete(SRVTONE_STORED_GROUP, StoredRecord(id)) == PMM_OK ? SRVTONE_OK : SRVTONE_ERR_DELETE;
    return SRVTONE_ERR_NO_TONE;
}

// ---- Save in parts ----

struct PartResult {
    std::uint8_t status;
    std::uint8_t detail;
    // The id as requested, until a first-free request has been given a real one. The sender needs
    // that id for its next parts, which may not ask for first free.
    std::uint16_t id;
};

bool RecordOpen(std::uint16_t record) {
    // PMM_EMPTY marks a record that was opened but not yet committed, which is the state between
    // the first and the last part.
    std::uint32_t size = 0;
    return pmm_record_size_get(SRVTONE_STORED_GROUP, record, &size) == PMM_EMPTY;
}

// The room a first part may open its record with: what the group has
// free, with what the record it replaces takes now, less a record header.
std::uint32_t OpeningSize(std::uint16_t record) {
    std::uint32_t free_bytes = 0;
    if (pmm_group_free_get(SRVTONE_STORED_GROUP, &free_bytes) != PMM_OK) return 0;
    std::uint32_t size = 0;
    // Replacing a record gives back its bytes and its header. With 1000 bytes free and an old
    // record of 200, the new one may take 1200; without an old record it is 1000 less one header.
    if (pmm_record_size_get(SRVTONE_STORED_GROUP, record, &size) == PMM_OK) free_bytes += size + PMM_HEADER_SIZE;
    // Guards the unsigned subtraction, which would otherwise wrap to a huge size.
    if (free_bytes <= PMM_HEADER_SIZE) return 0;
    free_bytes -= PMM_HEADER_SIZE;
    return free_bytes < kRecordMax ? free_bytes : kRecordMax;
}

// Completes the record of the last part: the data length `length` goes into
// its header, then its size must be the one the header announces.
PartResult Complete(std::uint16_t id, std::uint32_t length) {
    const std::uint16_t record = StoredRecord(id);
    // The commit comes first because the size of a record cannot be had while it is open. The
    // record is then read back, corrected and written again as a whole.
    if (pmm_record_commit(SRVTONE_STORED_GROUP, record) != PMM_OK) return {SRVTONE_ERR_MEMORY, kPartCommitFailed, id};
    std::uint32_t size = 0;
    Bytes bytes;
    // Anything shorter than a header is refused, since the code below uses bytes 1 to 3.
    if (pmm_record_size_get(SRVTONE_STORED_GROUP, record, &size) == PMM_OK && size >= SRVTONE_RECORD_HEADER) {
        bytes.resize(size);
        if (pmm_record_read(SRVTONE_STORED_GROUP, record, 0, static_cast<std::int32_t>(size), bytes.data()) != PMM_OK)
            bytes.clear();
    }
    if (bytes.empty()) {
        pmm_record_delete(SRVTONE_STORED_GROUP, record);
        return {SRVTONE_ERR_MEMORY, kPartCommitFailed, id};
    }
    if (length <= 0xFFFF) {
        bytes[2] = static_cast<std::uint8_t>(length);
        bytes[3] = static_cast<std::uint8_t>(length >> 8);
    }
    // With 5 name units and a data length of 300 the record must have 4 + 10 + 300 = 314 bytes.
    // The length comes from the last part's offset, so this is where a part left out or sent twice
    // shows up.
    const std::uint32_t announced = SRVTONE_RECORD_HEADER + 2u * bytes[1] + length;
    if (length > 0xFFFF || announced != size) {
        // A record whose header does not match its bytes is no tune.
        pmm_record_delete(SRVTONE_STORED_GROUP, record);
        return {SRVTONE_ERR_PARAMETER, kPartSizeMismatch, id};
    }
    // Replaces the 0xFFFF placeholder length with the real one.
    if (pmm_record_write(SRVTONE_STORED_GROUP, record, bytes.data(), static_cast<std::int32_t>(size)) != PMM_OK) {
        pmm_record_delete(SRVTONE_STORED_GROUP, record);
        return {SRVTONE_ERR_MEMORY, kPartCommitFailed, id};
    }
    return {SRVTONE_OK, kPartWritten, id};
}

PartResult SavePart(const std::uint8_t* p, std::uint32_t size) {
    // The caller has made sure of the 12 fixed bytes. Name units follow at 12 and the data after
    // them: with 5 units the data starts at 22.
    const std::uint16_t asked = Get16(p + 2);
    const std::uint8_t type = TypeAsRead(p[4]);
    const std::uint8_t flags = p[5];
    const unsigned n = p[6];
    const std::uint16_t offset = Get16(p + 8);
    const std::uint16_t part = Get16(p + 10);
    // Has to precede every use of the name and data, whose lengths are the sender's own figures.
    if (12u + 2u * n + part > size || n > SRVTONE_STORED_NAME_MAX) return {SRVTONE_ERR_PARAMETER, kPartWritten, asked};
    const bool first = (flags & SRVTONE_PART_FIRST) != 0;
    const bool last = (flags & SRVTONE_PART_LAST) != 0;
    if (first && offset != 0) return {SRVTONE_ERR_PARAMETER, kPartFirstOffset, asked};
    if (!first && asked == SRVTONE_TONE_FIRST_FREE) return {SRVTONE_ERR_NO_TONE, kPartNextFirstFree, asked};
    // A further part needs a record that an earlier first part left open. The stored test runs
    // first, as StoredRecord is only meaningful for a stored id.
    if (!first && (!IsStored(asked) || !RecordOpen(StoredRecord(asked))))
        return {SRVTONE_ERR_NO_TONE, kPartNotOpen, asked};
    if (!first && n != 0) return {SRVTONE_ERR_PARAMETER, kPartNextName, asked};
    std::uint16_t id = asked;
    // Only a first part gets here with this id; further parts asking for it were turned away
    // above.
    if (id == SRVTONE_TONE_FIRST_FREE) {
        if (type == SRVTONE_TYPE_NONE) return {SRVTONE_ERR_NO_TONE, kPartFreeTypeNone, asked};
        id = FirstFreeStored();
        if (id == 0) return {SRVTONE_ERR_FULL, kPartNoFreeId, asked};
    } else if (!IsStored(id)) {
        return {SRVTONE_ERR_NO_TONE, kPartIdRange, asked};
    } else if (type == SRVTONE_TYPE_NONE) {
        return {SRVTONE_ERR_NO_TONE, kPartTypeNone, asked};
    }
    const std::uint16_t record = StoredRecord(id);
    const std::uint8_t* data = p + 12 + 2 * n;
    if (first) {
        // The total length is unknown at this point, so the record is opened with all the room
        // there is, and the commit after the last part settles its size.
        const std::uint32_t room = OpeningSize(record);
        const std::uint32_t head = SRVTONE_RECORD_HEADER + 2u * n;
        if (room < head + part) return {SRVTONE_ERR_FULL, kPartCreateFull, id};
        const std::uint8_t opened = pmm_record_alloc_at(SRVTONE_STORED_GROUP, record, room);
        if (opened == PMM_NO_SPACE) return {SRVTONE_ERR_FULL, kPartCreateFull, id};
        if (opened != PMM_OK) return {SRVTONE_ERR_MEMORY, kPartCreateFailed, id};
        // The data length is not known yet: 0xFFFF until the last part.
        Bytes bytes = {type, static_cast<std::uint8_t>(n), 0xFF, 0xFF};
        for (unsigned u = 0; u < n; ++u) {
            const std::uint16_t unit = Get16(p + 12 + 2 * u);
            bytes.push_back(static_cast<std::uint8_t>(unit));
            bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
        }
        const std::uint8_t st = WriteInSteps(record, bytes.data(), bytes.size());
        if (st != PMM_OK) return {st == PMM_NO_SPACE ? SRVTONE_ERR_FULL : SRVTONE_ERR_MEMORY,
                                  st == PMM_NO_SPACE ? kPartWriteFull : kPartWriteFailed, id};
    }
    const std::uint8_t st = WriteInSteps(record, data, part);
    if (st != PMM_OK)
        return {st == PMM_NO_SPACE ? SRVTONE_ERR_FULL : SRVTONE_ERR_MEMORY,
                st == PMM_NO_SPACE ? kPartWriteFull : kPartWriteFailed, id};
    // A tune may come in one part with both flags set. The sum is taken in 32 bits: 0xFF00 +
    // 0x0200 stays 0x10100, which Complete refuses as longer than 16 bits.
    if (last) return Complete(id, static_cast<std::uint32_t>(offset) + part);
    return {SRVTONE_OK, kPartWritten, id};
}

// ---- Read in parts ----

void ReadPart(void* server, void* sender, const std::uint8_t* p, std::uint32_t size) {
    // The ten fixed bytes. Failed answers have the same length, with zeros after the status.
    Bytes out(10, 0);
    out[0] = p[0];
    out[1] = TONE_READ_PART_RESP;
    if (size < 8) {
        out[2] = SRVTONE_ERR_PARAMETER;
        Answer(server, sender, out);
        return;
    }
    const std::uint16_t id = Get16(p + 2);
    const std::uint16_t offset = Get16(p + 4);
    const std::uint16_t wanted = Get16(p + 6);
    const std::uint16_t index = id >= 1 && id <= SRVTONE_TONE_STORED_LAST ? srvtone_tone_lookup_index(id) : 0;
    std::uint8_t header[SRVTONE_RECORD_HEADER];
    const std::uint8_t* record = index ? srvtone_tone_get(index, header) : nullptr;
    Bytes data;
    if (!record || !ReadData(index, record, &data)) {
        out[2] = SRVTONE_ERR_NO_TONE;
        Answer(server, sender, out);
        return;
    }
    // Nothing is kept between requests: every part reads and converts the whole tone again.
    // Offsets therefore count bytes of the wire form, the same as in a full get.
    srvtone_seq_normalize(data.data(), static_cast<std::uint32_t>(data.size()), SRVTONE_SEQ_TO_WIRE);
    // An offset equal to the size is allowed and gives an empty part marked as the last.
    if (offset > data.size()) {
        out[2] = SRVTONE_ERR_PARAMETER;
        Answer(server, sender, out);
        return;
    }
    // With 500 bytes, an offset of 400 and 200 wanted, 100 are left, so 100 go out and the part is
    // marked as the last.
    const std::size_t left = data.size() - offset;
    const std::size_t part = wanted < left ? wanted : left;
    out[3] = static_cast<std::uint8_t>((offset == 0 ? SRVTONE_PART_FIRST : 0) |
                                       (offset + part == data.size() ? SRVTONE_PART_LAST : 0));
    Put16(out.data() + 4, id);
    Put16(out.data() + 6, offset);
    Put16(out.data() + 8, static_cast<std::uint16_t>(part));
    out.insert(out.end(), data.begin() + offset, data.begin() + static_cast<std::ptrdiff_t>(offset + part));
    Answer(server, sender, out);
}

}  // namespace

// Passing null brings back the structural check.
void srvtone_catalogue_sequence_check_set(SrvtoneSequenceCheck check) { g_sequence_check = check; }

void srvtone_catalogue_free(SrvtoneCatalogue* catalogue) {
    if (!catalogue) return;
    os_block_dealloc(catalogue->list);
    // Cleared so that the next list request builds the list afresh instead of using the released
    // block.
    catalogue->list = nullptr;
    catalogue->count = 0;
}

// False means that nothing was sent and the message is not a catalogue request; true means that it
// has been dealt with here, refusals included.
bool srvtone_catalogue_handle(void* server, SrvtoneCatalogue* catalogue, void* sender, std::uint8_t* payload) {
    if (!payload) return false;
    const std::uint32_t size = kmf_payload_available(payload);
    if (size < 2) return false;
    const std::uint8_t tid = payload[0];
    switch (payload[1]) {
        case TONE_LIST_REQ:
            List(server, catalogue, sender, payload, size);
            return true;
        case TONE_SAVE_REQ:
            StatusAnswer(server, sender, tid, TONE_SAVE_RESP, Save(payload), 4);
            return true;
        case TONE_DELETE_REQ:
            StatusAnswer(server, sender, tid, TONE_DELETE_RESP, Delete(payload, size), 3);
            return true;
        case TONE_GET_REQ:
            Get(server, sender, payload, size);
            return true;
        case TONE_SAVE_PART_REQ: {
            // Stays in force for requests below 12 bytes. From 4 bytes on, the id can at least be
            // echoed.
            PartResult r{SRVTONE_ERR_PARAMETER, kPartWritten, 0};
            std::uint16_t end = 0;
            if (size >= 12) {
                r = SavePart(payload, size);
                // The offset just past this part, where the next one begins: offset 200 with 100
                // bytes gives 300.
                end = static_cast<std::uint16_t>(Get16(payload + 8) + Get16(payload + 10));
            } else if (size >= 4) {
                r.id = Get16(payload + 2);
            }
            std::uint8_t out[8] = {tid, TONE_SAVE_PART_RESP, r.status, r.detail, 0, 0, 0, 0};
            Put16(out + 4, r.id);
            Put16(out + 6, end);
            Answer(server, sender, out, sizeof out);
            return true;
        }
        case TONE_READ_PART_REQ:
            ReadPart(server, sender, payload, size);
            return true;
        default:
            return false;
    }
}
