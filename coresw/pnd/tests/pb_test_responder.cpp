/*
 * Plays the server end of the phonebook messages for tests: it registers with the communication
 * manager, records every incoming request and answers it from settings the test makes beforehand.
 * A message enters through the class's event handler, is parsed into a tree, copied into plain
 * records, matched against a snapshot of the settings, and answered with a newly built payload.
 * Setters and getters work on the same settings and logs under one mutex, so they can be called
 * while messages are being handled. The settings stay in force until changed or reset, and an
 * accepted mailbox write changes them too.
 */
#include "pb_test_responder.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "ooc.h"

namespace {

// Guards g_answers, g_requests and g_register. It is not recursive, so code holding it must not
// call one of the setters or getters below, which all take it themselves. g_pb is used without it.
std::mutex g_lock;

// ---- Field sub-blocks ----


bool IsTextType(std::uint8_t type) {
    // Decides which sub-blocks Collect reads with FieldText. Any other id is left out of the
    // recorded fields, so a test does not see it there.
    switch (type) {
    case PB_FT_NAME: case PB_FT_EMAIL: case PB_FT_POSTAL_ADDRESS: case PB_FT_NOTE: case PB_FT_NUMBER:
    case PB_FT_URL: case 18: case 23:
        return true;
    default:
        return false;
    }
}

// Copying bytes instead of casting the pointer lets p be unaligned. The value is stored in the
// byte order of the machine, whereas FieldText puts its characters together low byte first on any
// machine.
void Put16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, sizeof v); }
std::uint16_t Get16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}


// The text starts at an offset that depends on the sub-block id and ends at the first zero unit or
// at the table size for that id, whichever comes first. The bytes 41 00 42 00 00 00 give "AB". A
// text that fills the whole field needs no terminator.
std::u16string FieldText(const kmf_sb_node* sb) {
    const std::uint8_t* b = kmf_sb_bytes(sb);
    const std::uint32_t at = PbCard_TextAt(kmf_sb_id(sb));
    const std::uint32_t capacity = kmf_sb_table_size(kmf_sb_id(sb));
    std::u16string s;
    // Testing i + 1 keeps the second byte of the pair inside the field when an odd number of bytes
    // is left.
    for (std::uint32_t i = at; i + 1 < capacity; i += 2) {
        const char16_t c = static_cast<char16_t>(b[i] | b[i + 1] << 8);
        if (!c) break;
        s += c;
    }
    return s;
}

// Takes over the message tree: it is freed whether or not the build succeeds, so callers must not
// touch msg or its sub-blocks afterwards. The payload returned belongs to the caller; null means
// that the build failed.
std::uint8_t* Build(kmf_msg_node* msg) {
    std::uint8_t* payload = nullptr;
    if (!kmf_msg_build(msg, &payload)) payload = nullptr;
    kmf_msg_node_free(msg);
    return payload;
}

// ---- The server ----

struct Answers {
    // found, location and name describe the single entry that ReadAnswer gives when nothing more
    // specific matches. They are ignored while several is set.
    bool found = false;
    std::uint16_t location = 0;
    std::u16string name;
    std::vector<std::u16string> names;  // several entries, when set
    // Kept apart from names so that an empty list can be set on purpose; the read is then answered
    // with "not found", whatever found says.
    bool several = false;
    // Zero lets writes succeed. Any other value is the id of the sub-block that WriteAnswer sends
    // in place of the record reference.
    std::uint8_t writeFailure = 0;
    std::vector<PbTestNameEntry> table;
    std::vector<std::u16string> fdn;
    std::vector<PbTestCallerEntry> callers;
    std::vector<PbTestListEntry> listed;
    std::vector<PbTestMailboxEntry> mailboxes;
    // Applies to reads and writes of mailbox numbers alike and is checked before the mailbox
    // table.
    bool mailboxNotServed = false;
    std::uint8_t memoryInUse = 1;
};
Answers g_answers;
std::vector<PbTestRequestSeen> g_requests;
ConnLayer g_pb{};

void Collect(kmf_sb_node* chain, std::vector<PbTestField>& out) {
    for (kmf_sb_node* n = chain; n; n = n->next)
        if (IsTextType(kmf_sb_id(n))) out.push_back({kmf_sb_id(n), FieldText(n)});
}

// Copies all that the tests may ask for out of the message, because both the tree and the payload
// are freed once the request is handled. Without a tree only the first two bytes are recorded and
// the rest stays empty.
PbTestRequestSeen Seen(const std::uint8_t* p, kmf_msg_node* tree) {
    PbTestRequestSeen s{p[0], p[1], {}, false, 0, 0, {}};
    if (!tree) return s;
    const std::uint8_t size = kmf_msg_header_size(p[1]);
    // The size depends on the message id and is capped at the node's header array, so the copy
    // cannot read past it. Code that indexes this header must check its size first.
    s.header.assign(tree->header, tree->header + std::min<std::size_t>(size, sizeof tree->header));
    // Top-level fields go in before those of the record. NumberOf relies on this order, as it
    // returns the first number it meets.
    Collect(tree->first, s.fields);
    if (kmf_sb_node* seq = kmf_sb_find(tree, PB_SB_RECORD, nullptr)) {
        s.hasRecord = true;
        s.memory = kmf_sb_bytes(seq)[5];
        s.location = Get16(kmf_sb_bytes(seq) + 6);
        Collect(kmf_sb_seq_first(seq), s.fields);
    }
    return s;
}

std::vector<PbTestRegisterSeen> g_register;

// A call register entry's record, read in the server's task.
void RegisterSeen(const std::uint8_t* p, kmf_msg_node* tree) {
    // Only write requests that hold a record count; anything else leaves the register log
    // unchanged.
    kmf_sb_node* seq = tree && p[1] == PB_WRITE_REQ ? kmf_sb_find(tree, PB_SB_RECORD, nullptr) : nullptr;
    if (!seq) return;
    const std::uint8_t kind = kmf_sb_bytes(seq)[5];
    // Byte 5 is the memory of the record. Values 1 to 3 are logged as register kinds, and writes
    // to other memories are passed over.
    if (kind < 1 || kind > 3) return;
    PbTestRegisterSeen r{kind, Get16(kmf_sb_bytes(seq) + 6), {}, 0, false, {}, {}};
    // If a sub-block id occurs twice, the later one overwrites the earlier. A name that is present
    // but empty still sets named, so it can be told from a missing one.
    for (kmf_sb_node* n = kmf_sb_seq_first(seq); n; n = n->next) {
        const std::uint8_t* b = kmf_sb_bytes(n);
        if (kmf_sb_id(n) == PB_FT_NUMBER) {
            r.number = FieldText(n);
            r.number_type = b[5];
        } else if (kmf_sb_id(n) == PB_FT_NAME) {
            r.named = true;
            r.name = FieldText(n);
        } else if (kmf_sb_id(n) == 19) {
            // Takes the seven bytes 4 to 10, undecoded.
            r.date_time.assign(b + 4, b + 11);
        }
    }
    std::lock_guard<std::mutex> lock(g_lock);
    g_register.push_back(std::move(r));
}

std::uint8_t* ReadAnswer(std::uint8_t tid, const Answers& a) {
    kmf_msg_node* msg = kmf_msg_node_new(PB_READ_RESP);
    if (!msg) return nullptr;
    msg->header[0] = tid;
    // Both ways of setting the answer are brought to one list of location and name. Several names
    // are numbered from 1 in their order, so {"A", "B"} gives A at location 1 and B at 2.
    std::vector<std::pair<std::uint16_t, std::u16string>> entries;
    if (a.several)
        for (std::size_t i = 0; i < a.names.size(); ++i)
            entries.emplace_back(static_cast<std::uint16_t>(i + 1), a.names[i]);
    else if (a.found)
        entries.emplace_back(a.location, a.name);
    for (const auto& [location, entryName] : entries) {
        kmf_sb_node* seq = kmf_sb_seq_new();
        if (!seq) {
            kmf_msg_node_free(msg);
            return nullptr;
        }
        kmf_sb_bytes(seq)[5] = PB_MEM_CONTACTS;
        Put16(kmf_sb_bytes(seq) + 6, location);
        const auto* text = reinterpret_cast<const ucs2_char*>(entryName.c_str());
        // When no text sub-block can be made, the record is still sent, only without its name.
        if (kmf_sb_node* name = PbCard_TextSb(PB_FT_NAME, 1, text, static_cast<std::uint32_t>(entryName.size()), 0))
            kmf_sb_seq_append(seq, name);
        kmf_sb_append(msg, seq);
    }
    // A list without entries gets a status sub-block instead of records, so the requester is told
    // "not found" and not sent a bare header.
    if (!entries.empty()) {
    } else if (kmf_sb_node* st = kmf_sb_new(PB_SB_STATUS)) {
        kmf_sb_bytes(st)[4] = PB_STATUS_NOT_FOUND;
        kmf_sb_append(msg, st);
    }
    return Build(msg);
}

// The number of the request's first number sub-block at the top level.
const PbTestField* NumberOf(const PbTestRequestSeen& seen) {
    for (const PbTestField& f : seen.fields)
        if (f.type == PB_FT_NUMBER) return &f;
    return nullptr;
}

// The size test comes first because byte 7 exists only in headers of at least eight bytes.
bool IsFdnSearch(const PbTestRequestSeen& seen) { return seen.header.size() > 7 && seen.header[7] == PB_MEM_FDN; }

// One record: the sequence with its memory, location and the caller data,
// holding one text field.
std::uint8_t* RecordAnswer(std::uint8_t tid, std::uint8_t memory, const PbTestNameEntry& e, std::uint8_t fieldType,
                           const std::u16string& text) {
    kmf_msg_node* msg = kmf_msg_node_new(PB_READ_RESP);
    if (!msg) return nullptr;
    msg->header[0] = tid;
    kmf_sb_node* seq = kmf_sb_seq_new();
    if (!seq) {
        kmf_msg_node_free(msg);
        return nullptr;
    }
    std::uint8_t* b = kmf_sb_bytes(seq);
    b[5] = memory;
    // Bytes 6 and 7 hold the location, 8 and 9 one byte each of the caller data, and 10 and 11 its
    // 16-bit value. An entry's data must go in before Build, which turns the tree into the
    // payload.
    Put16(b + 6, e.location);
    b[8] = e.data8;
    b[9] = e.data9;
    Put16(b + 10, e.data10);
    const auto* units = reinterpret_cast<const ucs2_char*>(text.c_str());
    if (kmf_sb_node* field = PbCard_TextSb(fieldType, 1, units, static_cast<std::uint32_t>(text.size()), 0))
        kmf_sb_seq_append(seq, field);
    kmf_sb_append(msg, seq);
    return Build(msg);
}

std::uint8_t* StatusAnswer(std::uint8_t tid, std::uint8_t status) {
    kmf_msg_node* msg = kmf_msg_node_new(PB_READ_RESP);
    if (!msg) return nullptr;
    msg->header[0] = tid;
    if (kmf_sb_node* st = kmf_sb_new(PB_SB_STATUS)) {
        kmf_sb_bytes(st)[4] = status;
        kmf_sb_append(msg, st);
    }
    return Build(msg);
}

// The memory-in-use answer: one sub-block PB_SB_MEMORY_IN_USE with the memory.
std::uint8_t* MemoryInUseAnswer(std::uint8_t tid, std::uint8_t memory) {
    kmf_msg_node* msg = kmf_msg_node_new(PB_STATUS_RESP);
    if (!msg) return nullptr;
    msg->header[0] = tid;
    if (kmf_sb_node* sb = kmf_sb_new(PB_SB_MEMORY_IN_USE)) {
        kmf_sb_bytes(sb)[4] = memory;
        kmf_sb_append(msg, sb);
    }
    return Build(msg);
}

// The fixed-dialling search: the number, exactly, in the list.
std::uint8_t* FdnAnswer(const PbTestRequestSeen& seen, const Answers& a) {
    const PbTestField* number = NumberOf(seen);
    // A request without a number skips the loop and ends in "not found". The location is the
    // position in the list counted from 1, so a match on the third number answers location 3; of
    // equal numbers the first wins.
    for (std::size_t i = 0; number && i < a.fdn.size(); ++i)
        if (a.fdn[i] == number->text) {
            PbTestNameEntry e;
            e.location = static_cast<std::uint16_t>(i + 1);
            return RecordAnswer(seen.tid, PB_MEM_FDN, e, PB_FT_NUMBER, number->text);
        }
    return StatusAnswer(seen.tid, PB_STATUS_NOT_FOUND);
}

// The name of a number from the table; null when the table does not know it.
std::uint8_t* NameAnswer(const PbTestRequestSeen& seen, const Answers& a, bool* known) {
    *known = false;
    // A null result alone is ambiguous: the number may be unknown, or building the answer may have
    // failed. known is set before the build, so PbMessageIn falls back to the preset answer only
    // in the first case.
    const PbTestField* number = NumberOf(seen);
    if (!number) return nullptr;
    for (const PbTestNameEntry& e : a.table)
        if (e.number == number->text) {
            *known = true;
            return RecordAnswer(seen.tid, PB_MEM_CONTACTS, e, PB_FT_NAME, e.name);
        }
    return nullptr;
}

// ---- The caller lookup ----

// The lookup keys of a caller lookup request: its name sub-block with
// byte 9 = PB_LOOKUP_CALLER.
bool CallerKeys(kmf_msg_node* tree, std::uint8_t keys[3]) {
    // Looks only at the top level of the request, not inside a record, and copies bytes 6 to 8 as
    // the keys. keys is left as it was when false is returned.
    if (!tree) return false;
    for (kmf_sb_node* n = tree->first; n; n = n->next) {
        const std::uint8_t* b = kmf_sb_bytes(n);
        if (kmf_sb_id(n) == PB_FT_NAME && b[9] == PB_LOOKUP_CALLER) {
            std::memcpy(keys, b + 6, 3);
            return true;
        }
    }
    return false;
}

// The picture sub-block of a built answer: the parameter tree keeps only
// its head, so the rows go into the message itself.
void PictureWrite(std::uint8_t* p, const PbTestCallerEntry& e) {
    const std::uint32_t len = kmf_payload_available(p);
    // The first sub-block of the built answer is expected at offset 4. If it is not a whole record
    // sequence, the answer is left as it was built.
    std::uint32_t at = 4;
    if (at + KMF_SEQ_SIZE > len || p[at] != PB_SB_RECORD) return;
    // The sequence head gives the number of sub-blocks that follow it. The walk is bounded both by
    // this count and by the length of the payload.
    const std::uint8_t count = p[at + 15];
    at += KMF_SEQ_SIZE;
    for (std::uint8_t i = 0; i < count && at + 4 <= len; ++i) {
        const std::uint16_t l = Get16(p + at + 2);
        // A length of zero would keep the walk on the same sub-block, and one reaching past the
        // end would lead the copy outside the payload, so either ends it.
        if (l < 4 || at + l > len) return;
        // The rows start at byte 12, after width and height in bytes 10 and 11. For 126 bytes of
        // rows the sub-block must be at least 138 long; if it is shorter, nothing is written and
        // the walk goes on.
        if (p[at] == PB_SB_PICTURE && 12u + e.bits.size() <= l) {
            p[at + 10] = e.width;
            p[at + 11] = e.height;
            if (!e.bits.empty()) std::memcpy(p + at + 12, e.bits.data(), e.bits.size());
            return;
        }
        at += l;
    }
}

std::uint8_t* CallerAnswer(std::uint8_t tid, const PbTestCallerEntry& e) {
    kmf_msg_node* msg = kmf_msg_node_new(PB_READ_RESP);
    kmf_sb_node* seq = kmf_sb_seq_new();
    // Both nodes are made before the test, and the sequence is not yet part of the message, so
    // each must be freed on its own.
    if (!msg || !seq) {
        if (msg) kmf_msg_node_free(msg);
        if (seq) kmf_sb_seq_free(seq);
        return nullptr;
    }
    msg->header[0] = tid;
    kmf_sb_bytes(seq)[5] = PB_MEM_CONTACTS;
    Put16(kmf_sb_bytes(seq) + 6, 1);
    if (!e.name.empty()) {
        const auto* units = reinterpret_cast<const ucs2_char*>(e.name.c_str());
        if (kmf_sb_node* f = PbCard_TextSb(PB_FT_NAME, 1, units, static_cast<std::uint32_t>(e.name.size()), 0))
            kmf_sb_seq_append(seq, f);
    }
    // Zero means "not set" for tone_id, tone_file and width: the sub-block is then left out
    // altogether, not sent with a zero value.
    if (e.tone_id) {
        if (kmf_sb_node* sb = kmf_sb_new(PB_SB_TONE_ID)) {
            Put16(kmf_sb_bytes(sb) + 4, e.tone_id);
            kmf_sb_seq_append(seq, sb);
        }
    }
    if (e.tone_file) {
        if (kmf_sb_node* sb = kmf_sb_new(PB_SB_PERSONAL_TONE)) {
            std::memcpy(kmf_sb_bytes(sb) + 4, &e.tone_file, 4);
            Put16(kmf_sb_bytes(sb) + 8, e.tone_type);
            kmf_sb_seq_append(seq, sb);
        }
    }
    if (e.picture_flag) {
        if (kmf_sb_node* sb = kmf_sb_new(PB_SB_PICTURE_FLAG)) {
            kmf_sb_bytes(sb)[4] = 1;
            kmf_sb_seq_append(seq, sb);
        }
    }
    if (e.width) {
        if (kmf_sb_node* sb = kmf_sb_new(PB_SB_PICTURE)) {
            // Counts the width and height bytes along with the rows, so 126 bytes of rows give
            // 128. It must be set before Build, while the rows themselves follow in PictureWrite.
            Put16(kmf_sb_bytes(sb) + 8, static_cast<std::uint16_t>(2 + e.bits.size()));
            kmf_sb_seq_append(seq, sb);
        }
    }
    kmf_sb_append(msg, seq);
    std::uint8_t* p = Build(msg);
    // Has to come after Build, since it writes into the finished payload.
    if (p && e.width) PictureWrite(p, e);
    return p;
}

// ---- The listed entries ----

const PbTestListEntry* Listed(const PbTestRequestSeen& seen, const Answers& a, bool* speedDial) {
    *speedDial = false;
    // The location is read from bytes 12 and 13, so the header needs at least 14 bytes. A shorter
    // one finds nothing and leaves speedDial false.
    if (seen.header.size() < 14) return nullptr;
    const std::uint8_t memory = seen.header[6], list = seen.header[7];
    const std::uint16_t location = Get16(seen.header.data() + 12);
    *speedDial = memory == PB_LISTED_SPEED_DIAL && list == PB_LIST_SPEED_DIAL;
    // All three of memory, list and location must match. speedDial is already set here, so a miss
    // on a speed dial place can be answered as empty instead of falling through to the other
    // lookups. The pointer returned points into a and lives only as long as it.
    for (const PbTestListEntry& e : a.listed)
        if (e.memory == memory && e.list == list && e.location == location) return &e;
    return nullptr;
}

std::uint8_t* ListAnswer(std::uint8_t tid, const PbTestListEntry& e) {
    // An entry with a status stands for a failing place: its name, numbers and reference are
    // ignored.
    if (e.status) return StatusAnswer(tid, e.status);
    kmf_msg_node* msg = kmf_msg_node_new(PB_READ_RESP);
    kmf_sb_node* seq = msg ? kmf_sb_seq_new() : nullptr;
    if (!seq) {
        kmf_msg_node_free(msg);
        return nullptr;
    }
    msg->header[0] = tid;
    kmf_sb_bytes(seq)[5] = e.memory;
    Put16(kmf_sb_bytes(seq) + 6, e.location);
    if (!e.name.empty()) {
        const auto* units = reinterpret_cast<const ucs2_char*>(e.name.c_str());
        if (kmf_sb_node* f = PbCard_TextSb(PB_FT_NAME, 1, units, static_cast<std::uint32_t>(e.name.size()), 0))
            kmf_sb_seq_append(seq, f);
    }
    // Each number carries its own id and type, whereas the name uses the fixed id 1. The order of
    // the list is the order in the record.
    for (const PbTestListNumber& n : e.numbers) {
        const auto* units = reinterpret_cast<const ucs2_char*>(n.text.c_str());
        if (kmf_sb_node* f = PbCard_TextSb(PB_FT_NUMBER, n.id, units, static_cast<std::uint32_t>(n.text.size()), n.type))
            kmf_sb_seq_append(seq, f);
    }
    // Makes the entry point to a number held elsewhere: memory in byte 5, location in 6 and 7,
    // list in 12 and number id in 14.
    if (e.refers) {
        if (kmf_sb_node* ref = kmf_sb_new(PB_SB_SPEED_DIAL_REF)) {
            std::uint8_t* b = kmf_sb_bytes(ref);
            b[5] = e.ref_memory;
            Put16(b + 6, e.ref_location);
            b[12] = e.ref_list;
            b[14] = e.ref_number_id;
            kmf_sb_seq_append(seq, ref);
        }
    }
    kmf_sb_append(msg, seq);
    return Build(msg);
}

std::uint8_t* WriteAnswer(std::uint8_t tid, std::uint16_t location, const Answers& a) {
    kmf_msg_node* msg = kmf_msg_node_new(PB_WRITE_RESP);
    if (!msg) return nullptr;
    msg->header[0] = tid;
    // The failure value itself is used as the sub-block id. Only PB_SB_STATUS also gets a reason
    // in byte 4; other ids are sent as newly made.
    if (a.writeFailure) {
        if (kmf_sb_node* sb = kmf_sb_new(a.writeFailure)) {
            if (a.writeFailure == PB_SB_STATUS) kmf_sb_bytes(sb)[4] = PB_STATUS_END;
            kmf_sb_append(msg, sb);
        }
    } else if (kmf_sb_node* ref = kmf_sb_new(PB_SB_RECORD_REF)) {
        // A write to a new location has to be told where the record went, and the answer is always
        // 1. A write to location 5 is answered with 5.
        Put16(kmf_sb_bytes(ref) + 6, location == PB_LOCATION_NEW ? 1 : location);
        kmf_sb_bytes(ref)[12] = PB_MEM_CONTACTS;
        kmf_sb_append(msg, ref);
    }
    return Build(msg);
}

// ---- The mailbox numbers ----

bool MailboxPlace(std::uint8_t memory, std::uint8_t field) {
    // Memory and field must belong together: a SIM memory with the phone's field is not a mailbox
    // place, and the request goes on to the ordinary lookups.
    return (memory == PB_MAILBOX_SIM && field == PB_FIELD_SIM_MAILBOX) ||
           (memory == PB_MAILBOX_PHONE && field == PB_FIELD_PHONE_MAILBOX);
}

// A read of a mailbox number: its memory and location.
bool MailboxRead(const PbTestRequestSeen& seen, std::uint8_t* memory, std::uint16_t* location) {
    // The length test stands before the header bytes are read; 14 bytes cover the location in 12
    // and 13 as well.
    if (seen.id != PB_READ_REQ || seen.header.size() < 14 || !MailboxPlace(seen.header[6], seen.header[7]))
        return false;
    *memory = seen.header[6];
    *location = Get16(seen.header.data() + 12);
    return true;
}

// A write of a mailbox number: its memory, location and number.
bool MailboxWrite(kmf_msg_node* tree, std::uint8_t* memory, std::uint16_t* location, std::u16string* number) {
    kmf_sb_node* seq = tree && tree->header[1] == PB_WRITE_REQ ? kmf_sb_find(tree, PB_SB_RECORD, nullptr) : nullptr;
    // The record names the logical memory of the mailbox numbers.
    const std::uint8_t logical = seq ? kmf_sb_bytes(seq)[5] : 0;
    // Turns the logical memory into the memory that reads use, so that a number written here is
    // found by a later MailboxRead of the same place.
    if (logical == PB_FIELD_SIM_MAILBOX) *memory = PB_MAILBOX_SIM;
    else if (logical == PB_FIELD_PHONE_MAILBOX) *memory = PB_MAILBOX_PHONE;
    else return false;
    *location = Get16(kmf_sb_bytes(seq) + 6);
    // A write without a number sub-block yields an empty number, which replaces the stored one
    // like any other.
    kmf_sb_node* n = kmf_sb_seq_find(seq, PB_FT_NUMBER);
    *number = n ? FieldText(n) : std::u16string();
    return true;
}

std::uint8_t* MailboxAnswer(std::uint8_t tid, std::uint8_t memory, std::uint16_t location, const Answers& a) {
    const auto e = std::find_if(a.mailboxes.begin(), a.mailboxes.end(), [&](const PbTestMailboxEntry& m) {
        return m.memory == memory && m.location == location;
    });
    // A place missing from the table is "not found", while an entry with a status gives that
    // status and its number is not sent.
    if (e == a.mailboxes.end()) return StatusAnswer(tid, PB_STATUS_NOT_FOUND);
    if (e->status) return StatusAnswer(tid, e->status);
    PbTestNameEntry record;
    record.location = location;
    return RecordAnswer(tid, memory, record, PB_FT_NUMBER, e->number);
}

// The message is just the transaction id and the message id, so it is filled in directly without a
// tree.
std::uint8_t* NotServed(std::uint8_t tid) {
    std::uint8_t* m = CM_KMFMes_Alloc(2);
    if (m) {
        m[0] = tid;
        m[1] = PB_NOT_SERVED_IND;
    }
    return m;
}

// Handles one request from parsing to sending. The caller keeps ownership of p, and the answer is
// always a separate allocation.
void PbMessageIn(ConnLayer* self, void* sender, std::uint8_t* p) {
    kmf_msg_node* tree = nullptr;
    const bool parsed = kmf_payload_available(p) >= 2 && kmf_msg_parse(p, &tree) != 0;
    PbTestRequestSeen seen = Seen(p, parsed ? tree : nullptr);
    // Runs, like the logging of the request below, before any answer is sent, so a test that has
    // received its answer finds the request in the logs.
    if (parsed) RegisterSeen(p, tree);
    Answers a;
    {
        // The settings are copied so that the lock is not held while the answer is built and sent.
        // A setter called meanwhile takes effect from the next request. The block must end before
        // the mailbox branch locks the mutex again.
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.push_back(seen);
        a = g_answers;
    }
    std::uint8_t keys[3] = {0, 0, 0};
    const bool caller = parsed && seen.id == PB_READ_REQ && CallerKeys(tree, keys);
    std::uint8_t mbMemory = 0;
    std::uint16_t mbLocation = 0;
    std::u16string mbNumber;
    const bool mbRead = parsed && MailboxRead(seen, &mbMemory, &mbLocation);
    const bool mbWrite = parsed && !mbRead && MailboxWrite(tree, &mbMemory, &mbLocation, &mbNumber);
    // From here on only copies are used: seen, keys and the mailbox values. Nothing below may
    // refer to the tree.
    kmf_msg_node_free(tree);
    std::uint8_t* answer = nullptr;
    // The order of the branches is the order of precedence: mailbox places first, then the caller
    // lookup, then the general reads.
    if ((mbRead || mbWrite) && a.mailboxNotServed) {
        answer = NotServed(seen.tid);
    } else if (mbRead) {
        answer = MailboxAnswer(seen.tid, mbMemory, mbLocation, a);
    } else if (mbWrite) {
        answer = WriteAnswer(seen.tid, mbLocation, a);
        if (!a.writeFailure) {
            std::lock_guard<std::mutex> lock(g_lock);
            // Updates the shared settings, not the snapshot a, so the new number is seen by later
            // reads and by pb_test_responder_mailboxes_get. A write that is set to fail changes
            // nothing. Replacing an entry also clears its status.
            auto& table = g_answers.mailboxes;
            const auto e = std::find_if(table.begin(), table.end(), [&](const PbTestMailboxEntry& m) {
                return m.memory == mbMemory && m.location == mbLocation;
            });
            if (e != table.end()) *e = PbTestMailboxEntry{mbMemory, mbLocation, mbNumber, 0};
            else table.push_back(PbTestMailboxEntry{mbMemory, mbLocation, mbNumber, 0});
        }
    } else if (caller) {
        const auto e = std::find_if(a.callers.begin(), a.callers.end(),
                                    [&](const PbTestCallerEntry& c) { return std::memcmp(c.keys, keys, 3) == 0; });
        answer = e != a.callers.end() ? CallerAnswer(seen.tid, *e) : StatusAnswer(seen.tid, PB_STATUS_NOT_FOUND);
    } else if (parsed && seen.id == PB_READ_REQ) {
        // A read is tried against the listed entries, an empty speed dial place, the
        // fixed-dialling list and the table of names, in that order. The preset answer comes last,
        // so it serves only requests that none of these claims.
        bool known = false, speedDial = false;
        const PbTestListEntry* listed = Listed(seen, a, &speedDial);
        if (listed)
            answer = ListAnswer(seen.tid, *listed);
        else if (speedDial)
            answer = StatusAnswer(seen.tid, PB_STATUS_EMPTY);
        else if (IsFdnSearch(seen))
            answer = FdnAnswer(seen, a);
        else if (!(answer = NameAnswer(seen, a, &known)) && !known)
            answer = ReadAnswer(seen.tid, a);
    }
    // Mailbox writes are excluded because they already have an answer, which would be overwritten
    // here and its memory lost.
    if (parsed && seen.id == PB_WRITE_REQ && !mbWrite) answer = WriteAnswer(seen.tid, seen.location, a);
    if (parsed && seen.id == PB_STATUS_REQ && seen.header.size() > 2 && seen.header[2] == PB_QUERY_MEMORY_IN_USE)
        answer = MemoryInUseAnswer(seen.tid, a.memoryInUse);
    // Requests of other kinds, those that could not be parsed and those whose answer could not be
    // built stay unanswered, though they are in the log.
    if (!answer) return;
    if (sender)
        ConnLayer_SendResponse(sender, self, answer);
    else
        CM_KMFMes_Free(answer);
}

OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* payload = ooc_as<std::uint8_t>(a2);
    PbMessageIn(static_cast<ConnLayer*>(o), ooc_as<void>(a1), payload);
    // The payload is released here on every path, which is why PbMessageIn keeps no pointer into
    // it.
    CM_KMFMes_Free(payload);
    return 0;
}

// The zero entry ends the table and is not part of the count of 1 given to the class. The class
// adds no data to ConnLayer, so its state is in the globals above.
const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass PbTestResponder_Class = {&PbTestResponder_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer),
                                        "PbTestResponder"};


}  // namespace

// ---- The server on resource 0x03 ----

void* pb_test_responder_create(std::uint16_t object) {
    // There is one static server object, so the pointer returned must not be freed, and an earlier
    // registration has to be ended with pb_test_responder_delete before creating again. Null means
    // that the registration failed; the server is set ready only after it succeeded.
    g_pb = ConnLayer{&PbTestResponder_Class, 0, 0, COMMMGR_NOT_REGISTERED_INDEX};
    if (CM_ComMgr_Register(&g_pb, object, PB_RESOURCE) == 0) return nullptr;
    CM_ComMgr_SetReady(&g_pb);
    return &g_pb;
}

void pb_test_responder_delete() {
    // Before the first create the class pointer is null, and after a failed registration the index
    // may still be the unregistered one; in both cases there is nothing to undo.
    if (g_pb.cls == &PbTestResponder_Class && g_pb.app_index != COMMMGR_NOT_REGISTERED_INDEX)
        CM_ComMgr_Unregister(&g_pb);
}

bool pb_test_responder_sim_loaded_indicate() {
    // Needs a created server with a record at the communication manager; otherwise nothing is
    // sent. True says that the indication was handed over, not that anyone received it.
    if (g_pb.cls != &PbTestResponder_Class || !CM_ComMgr_Record(&g_pb)) return false;
    std::uint8_t* m = CM_KMFMes_Alloc(2);
    if (!m) return false;
    m[0] = 0;
    m[1] = PB_SIM_LOADED_IND;
    CM_ComMgr_SendInd(&g_pb, m);
    return true;
}

void pb_test_responder_read_answer(bool found, std::uint16_t location, const std::u16string& name) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answers.found = found;
    g_answers.location = location;
    g_answers.name = name;
    // Switches back from a list set by pb_test_responder_read_entries, so whichever of the two was
    // called last decides the answer.
    g_answers.several = false;
    g_answers.names.clear();
}

void pb_test_responder_read_entries(const std::vector<std::u16string>& names) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answers.several = true;
    g_answers.names = names;
}

void pb_test_responder_write_answer(std::uint8_t failure) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answers.writeFailure = failure;
}

void pb_test_responder_names(const std::vector<PbTestNameEntry>& entries) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answers.table = entries;
}

void pb_test_responder_callers(const std::vector<PbTestCallerEntry>& entries) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answers.callers = entries;
}

void pb_test_responder_list_entries(const std::vector<PbTestListEntry>& entries) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answers.listed = entries;
}

void pb_test_responder_list_entry_set(const PbTestListEntry& entry) {
    std::lock_guard<std::mutex> lock(g_lock);
    // Replacing in place keeps one entry for each place. Listed takes the first match, so an
    // appended duplicate would never be seen.
    for (PbTestListEntry& e : g_answers.listed)
        if (e.memory == entry.memory && e.list == entry.list && e.location == entry.location) {
            e = entry;
            return;
        }
    g_answers.listed.push_back(entry);
}

void pb_test_responder_mailboxes(const std::vector<PbTestMailboxEntry>& entries, bool not_served) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answers.mailboxes = entries;
    g_answers.mailboxNotServed = not_served;
}

std::vector<PbTestMailboxEntry> pb_test_responder_mailboxes_get() {
    std::lock_guard<std::mutex> lock(g_lock);
    // Returns a copy that includes numbers written by requests since the table was set.
    return g_answers.mailboxes;
}

void pb_test_responder_fdn_list(const std::vector<std::u16string>& numbers) {
    std::lock_guard<std::mutex> lock(g_lock);
    // The order matters, since the position in the list becomes the location in the answer.
    g_answers.fdn = numbers;
}

std::vector<PbTestRegisterSeen> pb_test_responder_register_entries() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_register;
}

std::vector<PbTestRequestSeen> pb_test_responder_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    // The log grows until pb_test_responder_reset, so a test that counts requests should reset
    // first or remember the earlier size.
    return g_requests;
}

void pb_test_responder_memory_in_use(std::uint8_t memory) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_answers.memoryInUse = memory;
}

void pb_test_responder_reset() {
    // Clears logs and settings in one step but leaves the registration alone, so the server goes
    // on answering: reads are "not found", writes succeed and the memory in use is 1.
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
    g_register.clear();
    g_answers = Answers{};
}
