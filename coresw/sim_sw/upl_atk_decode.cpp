// The proactive command decoder of the SIM upper layer (upl_atk_decode.h).
#include "upl_atk_decode.h"
#include "upl_atk_response.h"

#include <algorithm>
#include <cstring>

#include "mon_trace.h"
#include "os_mem.h"
#include "sim_l2_cmd.h"
#include "sim_msg.h"
#include "upl_number.h"
#include "upl_service.h"
#include "upl_task.h"

namespace {

constexpr std::uint8_t kProactiveTag = 0xD0;
constexpr std::uint8_t kCommandDetails = 0x01, kDeviceIdentities = 0x02, kDuration = 0x04, kAlpha = 0x05,
                       kAddress = 0x06, kCapability = 0x07, kSubaddress = 0x08, kSsString = 0x09,
                       kUssdString = 0x0A, kTpdu = 0x0B, kTextString = 0x0D, kTone = 0x0E, kItem = 0x0F,
                       kItemId = 0x10, kResponseLength = 0x11, kFileList = 0x12, kDefaultText = 0x17,
                       kNextAction = 0x18;
constexpr std::uint8_t kComprehension = 0x80;
// The command details and device identities objects.
constexpr unsigned kHeaderObjects = 9;

// Shared by the readers, the decoders and the responder. Static storage starts it zeroed, so even
// the first clear before a decode sees null pointers and has nothing to free.
ProactiveCommandContext g_ctx;
// While this is null, Respond traces the command type and carries on with status 2, which neither
// marks the card lost nor ends the session.
ProactiveResponseSend g_respond = nullptr;
ProactiveEventPost g_post = nullptr;

// The walk over one command: its bytes and where the command ends (never
// past the FETCH data), and whether a response found the card gone.
struct Walk {
    // Borrowed from the caller of upl_proactive_decode. It is not owned here and must stay
    // readable until that call returns, as the readers copy out of it.
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;  // bytes of FETCH data
    // Stays 0 until Header has matched the object sizes against the command length. ObjectAt and
    // Next compare with it and not with size, so bytes that follow the command in the FETCH data
    // are not read as objects.
    std::size_t end = 0;   // one past the command's last byte (<= size once the length check passed)
    // Set by Respond and read by upl_proactive_fetch after the decode. Each decode assigns a new
    // Walk, which resets it.
    bool card_lost = false;
};
// Replaced as a whole at the start of every decode. ObjectAt, Next and RestCheck read it directly,
// so they are meaningful only after Header has set the end.
Walk g_walk;

// Packs the event id and its argument count into one word, then uses the installed poster or,
// without one, sim_event_post. Hand takes a result of 0 as not delivered, so a replacement poster
// has to return non-zero once it has taken the record.
int Post(std::uint16_t id, unsigned args, std::uintptr_t a1 = 0) {
    const std::uint16_t word = sim_event_word(id, args);
    return g_post ? g_post(word, a1, 0, 0) : sim_event_post(word, a1);
}

// Takes the pointer by reference so that it is null afterwards. A second call on the same field
// then does nothing, which lets FreeCopies and the later context clear both run over the same
// fields.
void Free(std::uint8_t*& p) {
    if (p) os_block_dealloc(p);
    p = nullptr;
}

// Frees the copies a rejected command left in the context.
void FreeCopies(ProactiveCommandContext& c) {
    // Only the pointers go. The numbers read so far, such as command number, type and general
    // result, stay in the context for the responder, which runs after this.
    Free(c.ss_string);
    Free(c.ussd_string);
    Free(c.text);
    Free(c.default_text);
    Free(c.alpha);
    Free(c.item_list);
    Free(c.address);
    Free(c.tpdu);
    Free(c.capability);
}

// A new block holding `n` bytes of `from` (none for n = 0). False when no
// memory could be had.
bool Copy(const std::uint8_t* from, std::size_t n, std::uint8_t*& to) {
    // The old block is released before the new one is requested, so repeated reads into one field
    // do not leak. After a failed allocation the field is null and not a stale pointer.
    Free(to);
    if (n == 0) return true;
    to = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(n)));
    if (!to) return false;
    std::memcpy(to, from, n);
    return true;
}

// ---- One object ----

struct Object {
    std::uint8_t tag = 0;     // as received
    std::size_t header = 0;   // tag and length bytes
    std::size_t length = 0;   // value bytes
    const std::uint8_t* value = nullptr;
    // The distance from this object's tag to the next tag. For a text object with length byte 6 it
    // is 2 + 6 = 8; with the long form 81 90 it is 3 + 144 = 147.
    std::size_t next() const { return header + length; }
};

// The object at `pos`: false when its length coding is bad (a length byte
// above 0x7F other than 0x81) or it does not end inside the command.
bool ObjectAt(std::size_t pos, Object& o) {
    const Walk& w = g_walk;
    // The tag and the first length byte must both lie inside the command before either is read.
    // The long form needs a third byte and has its own check below.
    if (pos + 2 > w.end) return false;
    o.tag = w.data[pos];
    const std::uint8_t b = w.data[pos + 1];
    // The long form is accepted for small values too: 81 05 gives a 3-byte header and 5 value
    // bytes, just as a plain 05 gives a 2-byte header and the same value.
    if (b == 0x81) {
        if (pos + 3 > w.end) return false;
        o.header = 3;
        o.length = w.data[pos + 2];
    } else if (b > 0x7F) {
        return false;
    } else {
        o.header = 2;
        o.length = b;
    }
    // Checked before the value pointer is set, so a reader that got true may read all of the value
    // bytes. On false the object can be half filled and must not be used.
    if (pos + o.header + o.length > w.end) return false;
    o.value = w.data + pos + o.header;
    return true;
}

// Masks the top bit, the comprehension flag, so 0x0D and 0x8D both match a text string. At the end
// of the command it is false without reading a byte, which is how the loops over objects stop.
bool Next(std::size_t pos, std::uint8_t tag) {
    return pos < g_walk.end && (g_walk.data[pos] & 0x7F) == tag;
}

// ---- Object readers ----
// Each returns the result it leaves (0 when it read its object or, for the
// optional ones, found another) and moves `pos` past what it read.

enum class Absent : std::uint8_t { kNothing, kRequired, kBadData };

// Lets each command choose what a missing object means: ignored, a required value missing, or data
// not understood. The same reader can then serve commands where the object is optional and
// commands where it is mandatory.
std::uint8_t AbsentResult(Absent a) {
    return a == Absent::kRequired ? UPL_ATK_REQUIRED_MISSING : a == Absent::kBadData ? UPL_ATK_DATA_NOT_UNDERSTOOD : 0;
}

// The common start: the command holds objects beyond its header, the next
// one carries `tag` and is well formed. `found` tells a present object.
std::uint8_t Start(std::size_t pos, std::uint8_t tag, Absent absent, Object& o, bool& found,
                   bool bad_length_marks_details = false) {
    // Callers test this flag and not the result, because a result of 0 also comes back when an
    // optional object is absent. In that case they return at once with the position unmoved.
    found = false;
    if (g_ctx.command_length <= kHeaderObjects || !Next(pos, tag)) return AbsentResult(absent);
    if (!ObjectAt(pos, o)) {
        // Only ReadText asks for this. It replaces the received details tag with 1, so 0x81
        // becomes 0x01 in the context when the text object's length is malformed.
        if (bad_length_marks_details) g_ctx.details_tag = 1;
        return UPL_ATK_DATA_NOT_UNDERSTOOD;
    }
    found = true;
    return 0;
}

std::uint8_t ReadText(std::size_t& pos, std::uint8_t tag, std::uint8_t& coding, std::uint8_t& length,
                      std::uint8_t*& text) {
    Object o;
    bool found;
    const std::uint8_t r = Start(pos, tag, Absent::kRequired, o, found, true);
    if (!found) return r;
    // The first value byte is the coding, so a length of 6 gives 5 text bytes. With a length of 0
    // or 1 there is no text: the command is still accepted, the pointer stays null and the coding
    // keeps its cleared value.
    if (o.length >= 2) {
        coding = o.value[0];
        length = static_cast<std::uint8_t>(o.length - 1);
        if (!Copy(o.value + 1, length, text)) return UPL_ATK_UNABLE_NOW;
    } else {
        length = 0;
    }
    pos += o.next();
    return 0;
}

std::uint8_t ReadResponseLength(std::size_t& pos) {
    Object o;
    bool found;
    const std::uint8_t r = Start(pos, kResponseLength, Absent::kRequired, o, found);
    if (!found) return r;
    // The value is exactly a minimum and a maximum. Any other size is reported like a missing
    // object, and the position stays put because the command is rejected anyway.
    if (o.length != 2) return UPL_ATK_REQUIRED_MISSING;
    g_ctx.response_min = o.value[0];
    g_ctx.response_max = o.value[1];
    pos += o.next();
    return 0;
}

std::uint8_t ReadAlpha(std::size_t& pos, Absent absent) {
    Object o;
    bool found;
    const std::uint8_t r = Start(pos, kAlpha, absent, o, found);
    if (!found) return r;
    // An object's length comes from one byte, so it is at most 255 and the narrowing loses
    // nothing.
    g_ctx.alpha_length = static_cast<std::uint8_t>(o.length);
    g_ctx.alpha_seen = 1;
    // Set even for an empty alpha identifier, whose pointer stays null and length 0. Records that
    // carry this flag can so tell an empty alpha from none at all.
    g_ctx.alpha_present = 1;
    if (!Copy(o.value, o.length, g_ctx.alpha)) return UPL_ATK_UNABLE_NOW;
    pos += o.next();
    return 0;
}

// The consecutive item objects, packed: count, then identifier, text
// length and text per item. An item of length 0 removes the list.
std::uint8_t ReadItems(std::size_t& pos) {
    if (g_ctx.command_length <= kHeaderObjects || !Next(pos, kItem)) return UPL_ATK_DATA_NOT_UNDERSTOOD;
    // First pass: counts the items and sizes the block without storing anything, so the list needs
    // one allocation and a malformed item is found before memory is taken. The size starts at 1
    // for the count byte.
    std::size_t count = 0, size = 1, p = pos;
    bool removed = false;
    while (Next(p, kItem)) {
        Object o;
        if (!ObjectAt(p, o)) return UPL_ATK_DATA_NOT_UNDERSTOOD;
        p += o.next();
        if (o.length == 0) {
            // The walk stops behind the empty item, also when full items came before it. Item
            // objects that follow are not read here and are left to the later readers and the rest
            // check.
            removed = true;
            break;
        }
        ++count;
        // Items with lengths 4 and 3 add 5 and 4 bytes, which with the count byte makes a block of
        // 10.
        size += 1 + o.length;  // identifier, text length, L - 1 text bytes
    }
    const std::size_t stop = p;
    Free(g_ctx.item_list);
    g_ctx.item_list_size = 0;
    if (!removed) {
        // A command holds at most 255 bytes, so neither overflows a byte.
        auto* list = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(size)));
        if (!list) return UPL_ATK_UNABLE_NOW;
        std::size_t at = 0;
        list[at++] = static_cast<std::uint8_t>(count);
        // Second pass over the same range. The first pass has already proved each object well
        // formed and at least 1 byte long, so the result of ObjectAt is not tested again and the
        // identifier byte and L - 1 are valid.
        for (p = pos; p < stop;) {
            Object o;
            ObjectAt(p, o);
            list[at++] = o.value[0];
            list[at++] = static_cast<std::uint8_t>(o.length - 1);
            std::memcpy(list + at, o.value + 1, o.length - 1);
            at += o.length - 1;
            p += o.next();
        }
        g_ctx.item_list = list;
        g_ctx.item_list_size = static_cast<std::uint8_t>(size);
    }
    // Moved only after success, so the next reader starts behind the last item consumed, the empty
    // one included.
    pos = stop;
    return 0;
}

std::uint8_t ReadItemId(std::size_t& pos) {
    Object o;
    bool found;
    const std::uint8_t r = Start(pos, kItemId, Absent::kNothing, o, found);
    if (!found) return r;
    // An identifier of the wrong size is data not understood, unlike the response length, tone and
    // duration readers, which report a wrong size as a required value missing.
    if (o.length != 1) return UPL_ATK_DATA_NOT_UNDERSTOOD;
    g_ctx.item_id = o.value[0];
    pos += o.next();
    return 0;
}

// Only the tag 0x18 itself: 0x98 is left to the rest check.
std::uint8_t SkipNextAction(std::size_t& pos) {
    // Compares the whole byte without masking the comprehension flag, so Next cannot be used here.
    // The value is skipped unread and nothing is stored in the context.
    if (g_ctx.command_length <= kHeaderObjects || pos >= g_walk.end || g_walk.data[pos] != kNextAction) return 0;
    Object o;
    if (!ObjectAt(pos, o)) return UPL_ATK_DATA_NOT_UNDERSTOOD;
    pos += o.next();
    return 0;
}

std::uint8_t ReadAddress(std::size_t& pos, Absent absent) {
    Object o;
    bool found;
    const std::uint8_t r = Start(pos, kAddress, absent, o, found);
    if (!found) return r;
    // The digits after the TON/NPI byte: none, or more than 254, cannot be dialled.
    if (o.length < 2 || 2 * (o.length - 1) > 254) return UPL_ATK_BEYOND_CAPABILITIES;
    g_ctx.ton_npi = o.value[0];
    g_ctx.address_length = static_cast<std::uint8_t>(o.length - 1);
    if (!Copy(o.value + 1, o.length - 1, g_ctx.address)) return UPL_ATK_UNABLE_NOW;
    pos += o.next();
    return 0;
}

// An SS or USSD string: its first byte (TON/NPI or coding), then the bytes.
std::uint8_t ReadString(std::size_t& pos, std::uint8_t tag, std::uint8_t& first, std::uint8_t& length,
                        std::uint8_t*& bytes) {
    Object o;
    bool found;
    const std::uint8_t r = Start(pos, tag, Absent::kNothing, o, found);
    if (!found) return r;
    // An empty string object is accepted and leaves the cleared fields as they are. A length of 1
    // sets only the first byte, with length 0 and no block.
    if (o.length > 0) {
        first = o.value[0];
        length = static_cast<std::uint8_t>(o.length - 1);
        if (!Copy(o.value + 1, length, bytes)) return UPL_ATK_UNABLE_NOW;
    }
    pos += o.next();
    return 0;
}

std::uint8_t ReadTpdu(std::size_t& pos) {
    Object o;
    bool found;
    const std::uint8_t r = Start(pos, kTpdu, Absent::kNothing, o, found);
    if (!found) return r;
    // Taken whole, with no leading byte split off, so the length counts every value byte. An
    // absent object is no error here and leaves length 0 and a null pointer.
    g_ctx.tpdu_length = static_cast<std::uint8_t>(o.length);
    if (!Copy(o.value, o.length, g_ctx.tpdu)) return UPL_ATK_UNABLE_NOW;
    pos += o.next();
    return 0;
}

std::uint8_t ReadTone(std::size_t& pos) {
    Object o;
    bool found;
    const std::uint8_t r = Start(pos, kTone, Absent::kNothing, o, found);
    if (!found) return r;
    if (o.length != 1) return UPL_ATK_REQUIRED_MISSING;
    g_ctx.tone = o.value[0];
    // Separates a tone object that carries the value 0 from no tone object, since the tone field
    // is 0 in both cases.
    g_ctx.tone_present = 1;
    pos += o.next();
    return 0;
}

std::uint8_t ReadDuration(std::size_t& pos, Absent absent) {
    Object o;
    bool found;
    const std::uint8_t r = Start(pos, kDuration, absent, o, found);
    if (!found) return r;
    // One byte for the unit and one for the interval; both are stored as received, without a range
    // check.
    if (o.length != 2) return UPL_ATK_REQUIRED_MISSING;
    g_ctx.duration_unit = o.value[0];
    g_ctx.duration_interval = o.value[1];
    g_ctx.duration_present = 1;
    pos += o.next();
    return 0;
}

// The length byte and the bytes, in one block.
std::uint8_t ReadCapability(std::size_t& pos) {
    Object o;
    bool found;
    const std::uint8_t r = Start(pos, kCapability, Absent::kNothing, o, found);
    if (!found) return r;
    Free(g_ctx.capability);
    // One byte more than the value, so even an empty object gets a block holding just the length
    // byte 0. SetUpCall then sees length 0 and makes no copy for the record.
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(static_cast<std::uint32_t>(o.length + 1)));
    if (!block) return UPL_ATK_UNABLE_NOW;
    block[0] = static_cast<std::uint8_t>(o.length);
    std::memcpy(block + 1, o.value, o.length);
    g_ctx.capability = block;
    pos += o.next();
    return 0;
}

// Reads `reader` only while the result is still 0.
template <typename F>
void Then(F&& reader) {
    // The order of the Then calls is the order in which objects are accepted. An absent optional
    // object returns 0 with the position unmoved and the next reader tries the same object; after
    // the first non-zero result the remaining readers are skipped.
    if (g_ctx.general_result == 0) g_ctx.general_result = reader();
}

// ---- The rest check ----
// Objects the decoder did not read: partial comprehension, unless one asks
// for comprehension (or is malformed). A result the decoder already set as
// an error stays.
void RestCheck(std::size_t pos) {
    ProactiveCommandContext& c = g_ctx;
    // The errors the decoder sets start at 0x20, so an earlier error ends the loop before it
    // begins. Lower results can still be replaced: a REFRESH result of 3 becomes 1 when an unread
    // object follows.
    while (pos < g_walk.end && c.general_result < 0x10) {
        c.general_result = UPL_ATK_PARTIAL;
        Object o;
        // An unread object tagged 0x1E leaves the result partial and the walk goes on; the same
        // object tagged 0x9E turns it into data not understood and ends the walk. Bad coding has
        // the same effect because the next object cannot be located.
        if ((g_walk.data[pos] & kComprehension) || !ObjectAt(pos, o)) {
            c.general_result = UPL_ATK_DATA_NOT_UNDERSTOOD;
            return;
        }
        pos += o.next();
    }
}

// ---- Handing a record over ----

bool Rejected(std::uint8_t r) {
    // Lists the results for which upl_proactive_decode sends the answer itself. Success, partial
    // comprehension, missing information and the REFRESH result 3 are not among them, so those
    // commands are still handed over.
    return r == UPL_ATK_UNABLE_NOW || r == UPL_ATK_BEYOND_CAPABILITIES || r == UPL_ATK_TYPE_NOT_UNDERSTOOD ||
           r == UPL_ATK_DATA_NOT_UNDERSTOOD || r == UPL_ATK_REQUIRED_MISSING;
}

template <typename T>
T* NewRecord() {
    auto* r = static_cast<T*>(os_block_alloc(sizeof(T)));
    // Zeroed so that a field the caller does not set reads 0. Null is returned when no memory is
    // available, and Hand deals with that.
    if (r) std::memset(static_cast<void*>(r), 0, sizeof(T));
    return r;
}

// Frees a record that could not go out, with the buffers it took over.
template <typename T>
void FreeRecord(T* r, std::initializer_list<std::uint8_t*> buffers) {
    for (std::uint8_t* b : buffers)
        if (b) os_block_dealloc(b);
    os_block_dealloc(r);
}

template <typename T>
void Hand(std::uint16_t event, T* record, std::initializer_list<std::uint8_t*> buffers) {
    // A non-zero post result passes the record and its buffers to the receiver, and nothing here
    // may touch them afterwards. A null record is treated like a failed post.
    if (!record || !Post(event, 1, reinterpret_cast<std::uintptr_t>(record))) {
        mon_trace(sizeof event, UPL_TRACE_ATK_NOT_POSTED, &event);
        if (record) FreeRecord(record, buffers);
        else
            for (std::uint8_t* b : buffers)
                if (b) os_block_dealloc(b);
        // This is one of the rejected results, so the decode that called the decoder goes on to
        // answer the command at once.
        g_ctx.general_result = UPL_ATK_UNABLE_NOW;
    }
}

// Moves a block out of the context without freeing it. The null left behind keeps the next context
// clear from freeing memory that now belongs to a record.
std::uint8_t* Take(std::uint8_t*& p) {
    std::uint8_t* t = p;
    p = nullptr;
    return t;
}

// ---- The decoders ----

void Finish(std::size_t pos) {
    RestCheck(pos);
    // A late rejection, for example from an unread object that demands comprehension, can come
    // after several copies were made. They are released before the responder runs.
    if (Rejected(g_ctx.general_result)) FreeCopies(g_ctx);
}

void DisplayText(std::size_t pos, std::uint16_t event) {
    ProactiveCommandContext& c = g_ctx;
    Then([&] { return ReadText(pos, kTextString, c.text_coding, c.text_length, c.text); });
    Finish(pos);
    if (Rejected(c.general_result)) return;
    auto* r = NewRecord<ProactiveDisplayText>();
    // Taken even when the record could not be allocated, so the list passed to Hand covers the
    // buffer in either case.
    std::uint8_t* text = Take(c.text);
    if (r) *r = {c.qualifier, c.text_coding, c.text_length, text};
    Hand(event, r, {text});
}

void GetInput(std::size_t pos) {
    ProactiveCommandContext& c = g_ctx;
    Then([&] { return ReadText(pos, kTextString, c.text_coding, c.text_length, c.text); });
    Then([&] { return ReadResponseLength(pos); });
    Then([&] {
        // ReadText treats an absent object as a required value missing. Looking at the tag first
        // is what makes the default text optional.
        return Next(pos, kDefaultText)
                   ? ReadText(pos, kDefaultText, c.default_text_coding, c.default_text_length, c.default_text)
                   : std::uint8_t{0};
    });
    Finish(pos);
    if (Rejected(c.general_result)) return;
    auto* r = NewRecord<ProactiveGetInput>();
    std::uint8_t* text = Take(c.text);
    std::uint8_t* def = Take(c.default_text);
    if (r)
        *r = {c.qualifier,    c.text_coding,  c.text_length,         text, c.response_min,
              c.response_max, c.default_text_coding, c.default_text_length, def};
    Hand(UPL_ATK_EV_GET_INPUT, r, {text, def});
}

void SelectItem(std::size_t pos) {
    ProactiveCommandContext& c = g_ctx;
    Then([&] { return ReadAlpha(pos, Absent::kNothing); });
    // The items are mandatory: anything else at this position gives data not understood. An empty
    // item is accepted, and the record then carries a null list.
    Then([&] { return ReadItems(pos); });
    Then([&] { return SkipNextAction(pos); });
    Then([&] { return ReadItemId(pos); });
    Finish(pos);
    if (Rejected(c.general_result)) return;
    auto* r = NewRecord<ProactiveSelectItem>();
    std::uint8_t* alpha = Take(c.alpha);
    std::uint8_t* items = Take(c.item_list);
    if (r) *r = {c.qualifier, c.item_id, c.alpha_length, alpha, items};
    Hand(UPL_ATK_EV_SELECT_ITEM, r, {alpha, items});
}

void SetUpMenu(std::size_t pos) {
    ProactiveCommandContext& c = g_ctx;
    // Required here, while SELECT ITEM accepts a command without an alpha. A missing one skips the
    // item reader as well.
    Then([&] { return ReadAlpha(pos, Absent::kRequired); });
    Then([&] { return ReadItems(pos); });
    Then([&] { return SkipNextAction(pos); });
    Finish(pos);
    if (Rejected(c.general_result)) return;
    auto* r = NewRecord<ProactiveSetUpMenu>();
    std::uint8_t* alpha = Take(c.alpha);
    std::uint8_t* items = Take(c.item_list);
    if (r) *r = {c.qualifier, 0, c.alpha_length, alpha, items};
    Hand(UPL_ATK_EV_SET_UP_MENU, r, {alpha, items});
}

void PlayTone(std::size_t pos) {
    ProactiveCommandContext& c = g_ctx;
    Then([&] { return ReadAlpha(pos, Absent::kNothing); });
    Then([&] { return ReadTone(pos); });
    Then([&] { return ReadDuration(pos, Absent::kNothing); });
    Finish(pos);
    if (Rejected(c.general_result)) return;
    auto* r = NewRecord<ProactivePlayTone>();
    std::uint8_t* alpha = Take(c.alpha);
    // The qualifier is not passed on. Tone and duration are 0 when their objects were absent, and
    // the record carries no presence flags for them.
    if (r) *r = {0, c.alpha_length, alpha, c.tone, c.duration_unit, c.duration_interval};
    Hand(UPL_ATK_EV_PLAY_TONE, r, {alpha});
}

void SendSms(std::size_t pos) {
    ProactiveCommandContext& c = g_ctx;
    Then([&] { return ReadAlpha(pos, Absent::kNothing); });
    if (!c.alpha_seen) c.alpha_present = 0;
    Then([&] { return Next(pos, kAddress) ? ReadAddress(pos, Absent::kNothing) : std::uint8_t{0}; });
    // The address comes before the message data. With the two swapped, the address reader finds
    // nothing, the data is read, and the address is left over for the rest check.
    Then([&] { return ReadTpdu(pos); });
    Finish(pos);
    if (Rejected(c.general_result)) return;
    auto* r = NewRecord<ProactiveSendSms>();
    std::uint8_t* alpha = Take(c.alpha);
    std::uint8_t* address = Take(c.address);
    std::uint8_t* tpdu = Take(c.tpdu);
    if (r)
        *r = {c.qualifier, c.alpha_present, c.alpha_length, alpha, c.ton_npi, c.address_length, address, 0,
              c.tpdu_length, tpdu};
    Hand(UPL_ATK_EV_SEND_SMS, r, {alpha, address, tpdu});
}

void SendSs(std::size_t pos) {
    ProactiveCommandContext& c = g_ctx;
    Then([&] { return ReadAlpha(pos, Absent::kNothing); });
    if (!c.alpha_seen) c.alpha_present = 0;
    Then([&] { return ReadString(pos, kSsString, c.ton_npi, c.ss_string_length, c.ss_string); });
    Finish(pos);
    if (Rejected(c.general_result)) return;
    auto* r = NewRecord<ProactiveSendSs>();
    std::uint8_t* alpha = Take(c.alpha);
    std::uint8_t* ss = Take(c.ss_string);
    if (r) *r = {c.alpha_present, c.alpha_length, alpha, c.ton_npi, c.ss_string_length, ss};
    Hand(UPL_ATK_EV_SEND_SS, r, {alpha, ss});
}

void SendUssd(std::size_t pos) {
    ProactiveCommandContext& c = g_ctx;
    Then([&] { return ReadAlpha(pos, Absent::kNothing); });
    // The coding byte goes into the same field that the text commands use for theirs. The two uses
    // cannot meet, because the context is cleared for each command.
    Then([&] { return ReadString(pos, kUssdString, c.text_coding, c.ussd_string_length, c.ussd_string); });
    Finish(pos);
    if (Rejected(c.general_result)) return;
    auto* r = NewRecord<ProactiveSendUssd>();
    std::uint8_t* alpha = Take(c.alpha);
    std::uint8_t* ussd = Take(c.ussd_string);
    if (r) *r = {c.alpha_present, c.alpha_length, alpha, c.text_coding, c.ussd_string_length, ussd};
    Hand(UPL_ATK_EV_SEND_USSD, r, {alpha, ussd});
}

void SetUpCall(std::size_t pos) {
    ProactiveCommandContext& c = g_ctx;
    Then([&] { return ReadAlpha(pos, Absent::kNothing); });
    Then([&] { return ReadAddress(pos, Absent::kRequired); });
    Then([&] { return ReadCapability(pos); });
    // A subaddress is recognised but refused, whether or not it asks for comprehension. Without
    // this step an unflagged one would only give partial comprehension and the call would go
    // ahead.
    Then([&] { return Next(pos, kSubaddress) ? UPL_ATK_BEYOND_CAPABILITIES : std::uint8_t{0}; });
    Then([&] { return ReadDuration(pos, Absent::kNothing); });
    Finish(pos);
    if (Rejected(c.general_result)) return;
    auto* r = NewRecord<ProactiveSetUpCall>();
    std::uint8_t* alpha = Take(c.alpha);
    std::uint8_t* address = Take(c.address);
    // The context keeps its block (length byte first) for the response; the
    // record gets a copy of the bytes.
    std::uint8_t* capability = nullptr;
    const std::uint8_t capability_length = c.capability ? c.capability[0] : 0;
    if (r && capability_length && !Copy(c.capability + 1, capability_length, capability)) {
        // Only the record is freed here. Alpha and address are still in the list given to Hand,
        // which frees them when it gets the null record, so freeing them here as well would be a
        // double free.
        FreeRecord(r, {});
        r = nullptr;
    }
    if (r)
        *r = {c.qualifier, c.alpha_length, alpha, c.ton_npi, c.address_length, address,
              c.duration_unit, c.duration_interval, 0, capability_length, capability};
    Hand(UPL_ATK_EV_SET_UP_CALL, r, {alpha, address, capability});
}

void LocalInfo() {
    ProactiveCommandContext& c = g_ctx;
    c.local_info_present = 0;
    // Qualifiers 0 to 3 are passed on. 6 is answered as beyond capabilities and the rest as not
    // understood. No object is read and no rest check runs, so further objects do not change the
    // result.
    if (c.qualifier <= 3) {
        auto* r = NewRecord<ProactiveLocalInfo>();
        if (r) r->qualifier = c.qualifier;
        Hand(UPL_ATK_EV_LOCAL_INFO, r, {});
    } else {
        c.general_result = c.qualifier == 6 ? UPL_ATK_BEYOND_CAPABILITIES : UPL_ATK_TYPE_NOT_UNDERSTOOD;
    }
}

// The file list of a REFRESH with qualifier 2: full initialisation when EF
// IMSI (3F00 7F20 6F07) is among the paths.
bool ImsiListed(const std::uint8_t* v, std::size_t n) {
    static const std::uint8_t kImsi[6] = {0x3F, 0x00, 0x7F, 0x20, 0x6F, 0x07};
    std::size_t start = 1;  // v[0]: the number of files
    while (start < n) {
        std::size_t at = start;
        do {
            // Paths are split in steps of two bytes, a file identifier each, and a new path begins
            // at the next 0x3F. The step is capped at n, so an odd tail ends the walk and does not
            // run over it.
            at = std::min(at + 2, n);
        } while (at < n && v[at] != 0x3F);
        // For 01 3F 00 7F 20 6F 07 the scan starts at 1 and ends at 7, so the path has 6 bytes and
        // matches. A path such as 3F 00 2F E2 has 4 bytes and is passed over.
        if (at - start == sizeof kImsi && std::memcmp(v + start, kImsi, sizeof kImsi) == 0) return true;
        start = at;
    }
    return false;
}

void Refresh(std::size_t pos) {
    ProactiveCommandContext& c = g_ctx;
    // Cleared before anything can fail, so a rejected REFRESH does not leave the flag of an
    // earlier one set. Only qualifier 1 turns it on again.
    upl_file_change_refresh_set(false);
    c.general_result = 0;
    const std::uint8_t q = c.qualifier;
    if (Next(pos, kFileList)) {
        Object o;
        if (!ObjectAt(pos, o)) {
            c.general_result = UPL_ATK_DATA_NOT_UNDERSTOOD;
        } else {
            if (q == 0) c.full_init = 1;
            if (q == 1 || q == 2) c.general_result = UPL_ATK_REFRESH_EFS_READ;
            if (q == 2 && o.length > 0 && ImsiListed(o.value, o.length)) c.full_init = 1;
            pos += o.next();
        }
    } else {
        if (q == 0) c.full_init = 1;
        // Qualifiers 1 and 2 expect a file list. Its absence is noted in the result but is no
        // rejection, so the event below is still posted.
        if (q == 1 || q == 2) c.general_result = UPL_ATK_MISSING_INFO;
    }
    RestCheck(pos);
    // Returns before the switch, so no event goes out for a command that is about to be answered
    // as not understood.
    if (c.general_result == UPL_ATK_DATA_NOT_UNDERSTOOD) return;
    switch (q) {
    case 0: case 2: case 3: Post(UPL_ATK_EV_REFRESH, 1, 0); break;
    case 1:
        // Set before the post, so the flag is already in place when the receiver handles the
        // event.
        upl_file_change_refresh_set(true);
        Post(UPL_ATK_EV_REFRESH, 1, 0);
        break;
    case 4: Post(UPL_ATK_EV_REFRESH, 1, 1); break;
    default: c.general_result = UPL_ATK_TYPE_NOT_UNDERSTOOD; break;
    }
}

// ---- Answers at once ----

void Respond() {
    std::uint16_t status = 2;
    if (g_respond) {
        status = g_respond(g_ctx);
    } else {
        mon_trace(1, UPL_TRACE_ATK_NO_RESPONDER, &g_ctx.command_type);
    }
    // Kept in the walk because the decode returns the general result, not the responder's status.
    // upl_proactive_fetch picks it up from there.
    if (status == UPL_RC_NO_CARD) g_walk.card_lost = true;
    if (status == UPL_RC_PROACTIVE_END) Post(SIM_EV_PROACTIVE_SESSION_END, 0);
}

void PollInterval(std::size_t pos) {
    Then([&] { return ReadDuration(pos, Absent::kRequired); });
    RestCheck(pos);
    if (g_ctx.general_result > UPL_ATK_PARTIAL) return;  // answered by the common path
    // Runs only after the duration and the rest check have passed, so a rejected command leaves
    // the polling as it was. It receives the whole context and can change the general result,
    // hence the second test.
    upl_poll_interval_apply(g_ctx);
    if (g_ctx.general_result > UPL_ATK_PARTIAL) return;
    Respond();
}

void PollingOff(std::size_t pos) {
    RestCheck(pos);
    // Responds itself only for success or partial comprehension. A rejected result is left to
    // upl_proactive_decode, and answering here too would send two responses for one command.
    if (g_ctx.general_result > UPL_ATK_PARTIAL) return;
    upl_polling_off_apply(g_ctx);
    Respond();
}

// ---- The header ----

// Reads the proactive command tag, the length, the command details and the
// device identities; returns the position after them, or 0 with the
// result set.
std::size_t Header() {
    ProactiveCommandContext& c = g_ctx;
    const std::uint8_t* d = g_walk.data;
    const std::size_t n = g_walk.size;
    // Failures up to the command details tag also set the details tag to 1, as none was received;
    // later ones keep the received tag. Position 0 can stand for failure because a good header
    // ends at 11 or later.
    auto fail = [&](std::uint8_t result, bool details) -> std::size_t {
        if (details) c.details_tag = 1;
        c.general_result = result;
        return 0;
    };
    if (n < 1 || d[0] != kProactiveTag) return fail(UPL_ATK_REQUIRED_MISSING, true);
    if (n < 2) return fail(UPL_ATK_DATA_NOT_UNDERSTOOD, true);
    std::size_t p = 2;
    if (d[1] == 0x81) {
        if (n < 3) return fail(UPL_ATK_DATA_NOT_UNDERSTOOD, true);
        c.command_length = d[2];
        p = 3;
    } else if (d[1] > 0x7F) {
        return fail(UPL_ATK_DATA_NOT_UNDERSTOOD, true);
    } else {
        c.command_length = d[1];
    }
    // Command details.
    if (p >= n || (d[p] & 0x7F) != kCommandDetails) return fail(UPL_ATK_REQUIRED_MISSING, true);
    c.details_tag = d[p];
    // The object is five bytes: tag, length 3 and three values. The bound is tested before the
    // values are read, so short data leaves number, type and qualifier at 0.
    if (p + 1 >= n || d[p + 1] != 3 || p + 5 > n) return fail(UPL_ATK_DATA_NOT_UNDERSTOOD, false);
    c.command_number = d[p + 2];
    c.command_type = d[p + 3];
    c.qualifier = d[p + 4];
    p += 5;
    // Device identities.
    if (p >= n || (d[p] & 0x7F) != kDeviceIdentities) return fail(UPL_ATK_REQUIRED_MISSING, false);
    if (p + 1 >= n || d[p + 1] != 2 || p + 4 > n) return fail(UPL_ATK_DATA_NOT_UNDERSTOOD, false);
    c.source_device = d[p + 2];
    c.destination_device = d[p + 3];
    p += 4;
    // The objects after the header must add up to the command's length and
    // lie inside the FETCH data.
    const std::size_t first = p;
    // The command length includes the nine header bytes. With length 15, one object of 2 + 4 bytes
    // brings the sum from 9 to 15 and fits; with 2 + 5 it reaches 16 and the command is rejected.
    // A length below 9 skips the loop and fails the same comparison.
    std::size_t sum = kHeaderObjects;
    while (sum < c.command_length) {
        if (p + 2 > n) return fail(UPL_ATK_DATA_NOT_UNDERSTOOD, false);
        std::size_t size = 2 + d[p + 1];
        if (d[p + 1] == 0x81) {
            if (p + 3 > n) return fail(UPL_ATK_DATA_NOT_UNDERSTOOD, false);
            size = 3 + d[p + 2];
        }
        if (p + size > n) return fail(UPL_ATK_DATA_NOT_UNDERSTOOD, false);
        sum += size;
        p += size;
    }
    if (sum != c.command_length) return fail(UPL_ATK_DATA_NOT_UNDERSTOOD, false);
    // Set last, after the sum matched. Each step kept p within the FETCH data, so every later walk
    // bounded by this end stays inside it too.
    g_walk.end = p;
    return first;
}

void Dispatch(std::size_t pos) {
    ProactiveCommandContext& c = g_ctx;
    switch (c.command_type) {
    case UPL_ATK_REFRESH: Refresh(pos); break;
    // Answered straight away with the result still 0; objects behind the header are not looked at.
    case UPL_ATK_MORE_TIME: Respond(); break;
    case UPL_ATK_POLL_INTERVAL: PollInterval(pos); break;
    case UPL_ATK_POLLING_OFF: PollingOff(pos); break;
    case UPL_ATK_SET_UP_CALL: SetUpCall(pos); break;
    case UPL_ATK_SEND_SS: SendSs(pos); break;
    case UPL_ATK_SEND_USSD: SendUssd(pos); break;
    case UPL_ATK_SEND_SMS: SendSms(pos); break;
    case UPL_ATK_PLAY_TONE: PlayTone(pos); break;
    case UPL_ATK_DISPLAY_TEXT: DisplayText(pos, UPL_ATK_EV_DISPLAY_TEXT); break;
    // Shares the DISPLAY TEXT decoder and record layout; only the event id tells the receiver
    // which command it was.
    case UPL_ATK_GET_INKEY: DisplayText(pos, UPL_ATK_EV_GET_INKEY); break;
    case UPL_ATK_GET_INPUT: GetInput(pos); break;
    case UPL_ATK_SELECT_ITEM: SelectItem(pos); break;
    case UPL_ATK_SET_UP_MENU: SetUpMenu(pos); break;
    case UPL_ATK_LOCAL_INFO: LocalInfo(); break;
    // These types are known but not carried out, so they get a different result from the types in
    // the default branch. Both results are rejections and are answered by upl_proactive_decode.
    case UPL_ATK_SET_UP_EVENT_LIST:
    case UPL_ATK_LAUNCH_BROWSER:
    case UPL_ATK_IDLE_MODE_TEXT: c.general_result = UPL_ATK_BEYOND_CAPABILITIES; break;
    default: c.general_result = UPL_ATK_TYPE_NOT_UNDERSTOOD; break;
    }
}

}  // namespace

ProactiveCommandContext& upl_proactive_context() { return g_ctx; }

void upl_proactive_context_clear(ProactiveCommandContext& c) {
    // The decoder's own copies go first, then the blocks filled in for responses. Every owned
    // pointer must be freed before the memset, which would otherwise lose it; a new owned pointer
    // field needs a line here.
    FreeCopies(c);
    Free(c.ss_return);
    Free(c.ussd_return);
    Free(c.imei);
    Free(c.location_info);
    Free(c.measurement_results);
    Free(c.channel_list);
    Free(c.date_time);
    Free(c.cc_response);
    std::memset(&c, 0, sizeof c);
}

void upl_proactive_responder_set(ProactiveResponseSend send) { g_respond = send; }
void upl_proactive_poster_set(ProactiveEventPost post) { g_post = post; }

// Clears the last command, reads the header, runs the decoder for the type, then answers if the
// result is a rejection. Accepted commands leave as an event or were answered by their own
// decoder.
std::uint8_t upl_proactive_decode(const std::uint8_t* data, std::size_t size) {
    ProactiveCommandContext& c = g_ctx;
    upl_proactive_context_clear(c);
    c.raw = data;
    // Null data is treated as size 0, so Header reports a required value missing without reading a
    // byte.
    g_walk = Walk{data, data ? size : 0, 0, false};
    const std::size_t pos = Header();
    if (pos) Dispatch(pos);
    // Covers header failures, decoder failures and records that could not be posted in one place.
    // It runs while the raw pointer is still set, so the responder can read the FETCH data.
    if (Rejected(c.general_result)) Respond();
    // The FETCH answer is freed after decoding.
    c.raw = nullptr;
    return c.general_result;
}

std::uint16_t upl_proactive_fetch(std::uint8_t length) {
    if (upl_card_phase() < UPL_PHASE_2PLUS) return UPL_RC_DONE;
    void* answer = nullptr;
    const std::uint16_t code = sim_cmd_fetch(length, &answer);
    bool lost = code == UPL_RC_NO_CARD;
    if (code == SIM_ANS_FETCH && answer) {
        const auto* a = static_cast<const sim_l2_answer_fetch*>(answer);
        // The count reported in the answer is capped at the size of its byte array, so a larger
        // count cannot carry the walk past the block.
        upl_proactive_decode(a->bytes, std::min<std::size_t>(a->count, sizeof a->bytes));
        // The card can also vanish while a rejection or an immediate answer is being sent, not
        // just during the FETCH itself.
        lost = g_walk.card_lost;
    }
    // Freed after the decode because the walk points into this block. The records hold copies, so
    // they outlive it.
    if (answer) os_block_dealloc(answer);
    return lost ? UPL_RC_CARD_LOST : UPL_RC_DONE;
}

void upl_proactive_record_free(std::uint16_t event, void* record) {
    if (!record) return;
    // The event id is the only clue to the record's type, so it must be the one the record was
    // posted with. Another id would read the buffer pointers from the wrong places.
    switch (event) {
    case UPL_ATK_EV_DISPLAY_TEXT:
    case UPL_ATK_EV_GET_INKEY: {
        auto* r = static_cast<ProactiveDisplayText*>(record);
        FreeRecord(r, {r->text});
        break;
    }
    case UPL_ATK_EV_GET_INPUT: {
        auto* r = static_cast<ProactiveGetInput*>(record);
        FreeRecord(r, {r->text, r->default_text});
        break;
    }
    case UPL_ATK_EV_PLAY_TONE: {
        auto* r = static_cast<ProactivePlayTone*>(record);
        FreeRecord(r, {r->alpha});
        break;
    }
    case UPL_ATK_EV_SELECT_ITEM: {
        auto* r = static_cast<ProactiveSelectItem*>(record);
        FreeRecord(r, {r->alpha, r->item_list});
        break;
    }
    case UPL_ATK_EV_SET_UP_MENU: {
        auto* r = static_cast<ProactiveSetUpMenu*>(record);
        FreeRecord(r, {r->alpha, r->item_list});
        break;
    }
    case UPL_ATK_EV_SEND_SMS: {
        auto* r = static_cast<ProactiveSendSms*>(record);
        FreeRecord(r, {r->alpha, r->address, r->tpdu});
        break;
    }
    case UPL_ATK_EV_SEND_SS: {
        auto* r = static_cast<ProactiveSendSs*>(record);
        FreeRecord(r, {r->alpha, r->ss});
        break;
    }
    case UPL_ATK_EV_SEND_USSD: {
        auto* r = static_cast<ProactiveSendUssd*>(record);
        FreeRecord(r, {r->alpha, r->ussd});
        break;
    }
    case UPL_ATK_EV_SET_UP_CALL: {
        auto* r = static_cast<ProactiveSetUpCall*>(record);
        FreeRecord(r, {r->alpha, r->address, r->capability});
        break;
    }
    // This record holds no buffers, so the block itself is all there is to free.
    case UPL_ATK_EV_LOCAL_INFO: os_block_dealloc(record); break;
    default: break;
    }
}
