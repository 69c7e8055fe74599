// The audio server's state, its message dispatch, the accessory's audio
// mode, monitoring and timers.
#include <algorithm>
#include <cstring>

#include "audio_local.h"
#include "host/fatal.h"

namespace aud {

// The single shared state behind the handlers and the helpers at the end. aud_server_construct
// destroys and rebuilds it in place, so pointers into it do not survive a construction.
State g;
// Messages and timers are ignored while this is null. The construct, deactivate and finalise
// entries read through it without a check, so the ports must be set first.
const AudServerPorts* ports = nullptr;

namespace {

// Limits and default of one attribute, min and max both being allowed values. A per-mode attribute
// carries its row number in g.per_mode.
struct AttributeDef {
    std::uint16_t min, max, def;
    int array;  // -1 single record, else the per-mode array
};
// Indexed by attribute number, so the order must match the numbering behind kAudGroupStart. {0, 9,
// 5, 0} reads as range 0 to 9, default 5, kept per mode in array 0.
constexpr AttributeDef kDefs[AUD_ATTRIBUTES] = {
    {0, 9, 5, 0},       {0, 15, 8, -1},                                        // MIC
    {0, 9, 5, 1},       {0, 15, 8, -1},                                        // VOL
    {0, 1, 0, -1},      {0, 69, 0, -1},    {0, 9, 5, -1},                      // DTMF
    {0, 1, 0, -1},      {0, 8500, 400, -1}, {0, 9, 5, -1},                     // TON 1
    {0, 1, 0, -1},      {0, 8500, 400, -1}, {0, 9, 0, -1},                     // TON 2
    {0, 1, 0, -1},      {0, 8500, 400, -1}, {0, 9, 0, -1},                     // TON 3
    {0, 1, 0, -1},      {0, 8500, 400, -1}, {0, 9, 0, -1},  {0, 3, 1, -1},     // TON 4, TON_MODE
    {0, 1, 0, -1},      {0, 4, 0, 2},      {0, 1, 1, -1},   {0, 1, 1, -1},     // PATH_UL .. (5,3)
    {0, 15, 0, 3},      {0, 128, 0, -1},   {0, 1, 0, -1},   {0, 1, 1, -1},     // TON_PATH .. (5,7)
    {0, 1, 1, -1},      {0, 4, 0, 4},                                          // EAR_ON, EAR_OUTPUT
    {0, 1, 0, -1},      {0, 28, 0, -1},                                        // GAIN_TABLE, AUD_MODE
    {0, 9, 9, -1},      {0, 65535, 65535, -1},                                 // G7
};
// The position of an attribute here must equal the array column of its kDefs row, because
// point_per_mode writes g.cur from this list while the records are built from that column.
constexpr std::uint8_t kPerModeAttribute[kPerModeArrays] = {MIC_LEV, VOL_LEV, MIC_INPUT, TON_PATH, EAR_OUTPUT};
// Indexed by the result of mode_index, not by the mode number: mode 17 is entry 3 of kDefinedModes
// and so gets microphone input 2 here and ear output 4 in the next table.
constexpr std::uint8_t kMicInputDefault[AUD_DEFINED_MODES] = {3, 3, 4, 2, 4, 1, 1, 1, 1, 2, 2, 2};
constexpr std::uint8_t kEarOutputDefault[AUD_DEFINED_MODES] = {1, 4, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4};
// The position of a mode is its row in the per-mode arrays, so a change of order must be carried
// into both default tables above.
constexpr std::uint8_t kDefinedModes[AUD_DEFINED_MODES] = {0, 13, 15, 17, 20, 21, 22, 23, 24, 25, 26, 27};
// Indexed by client type; a larger number goes in front. Entry 0 is a filler, since LayerCreate
// refuses type 0.
constexpr std::uint8_t kPriority[11] = {0, 20, 20, 50, 60, 60, 70, 80, 20, 40, 30};
// DTMF digit codes 0 to 17 and their characters.
constexpr char kDigits[18] = {0, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '*', '#', 'A', 'B', 'C', 'D', 'E'};
// The position plus AUD_MONITOR_FIRST_ITEM is the item id on the wire. The start values in
// aud_server_construct follow the same order.
constexpr std::uint8_t kMonitored[AUD_MONITOR_ITEMS] = {AUD_MODE, GAIN_TABLE, MIC_INPUT, EAR_OUTPUT,
                                                        MIC_GAIN, VOL_GAIN,   PATH_DL,   PATH_UL};
constexpr char kBanner[] = "AudioSrv: audio attributes and paths";

using Bytes = std::vector<std::uint8_t>;

// Reports and returns to the caller when the host does, so each caller needs its own fallback
// after a failed check.
void Assert(bool ok, const char* text, int line) {
    if (!ok) host::assert_report(text, __FILE__, line);
}

// Writes high byte first and grows the vector with zeros when it is too short: 0x1234 at offset 4
// puts 0x12 in byte 4 and 0x34 in byte 5.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    if (b.size() < at + 2) b.resize(at + 2, 0);
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
// Reads high byte first. The caller must have checked that two bytes are there.
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// Needs a length of at least 2 for the two header bytes. The rest is zero, so handlers fill in
// just the fields that differ. Indications use 0 as the transaction id.
Bytes Answer(std::uint8_t tid, std::uint8_t id, std::size_t length) {
    Bytes b(length, 0);
    b[0] = tid;
    b[1] = id;
    return b;
}

// What one message leaves to send once it has been handled.
struct Outcome {
    // Empty means that nothing is sent back to the sender.
    Bytes response;
    // Set when AttributeSet has put its answer in g.deferred; the response is then left empty and
    // hw_status sends it later.
    bool deferred = false;
    // Sent after the response, in the order they were added.
    std::vector<Bytes> indications;
    // Tells aud_server_message to settle who receives the monitoring reports, once it knows
    // whether the answer got through.
    bool monitoring = false;
};

// The result points into g.layers and must not be used once that layer has been erased.
Layer* FindLayer(std::uint8_t id) {
    for (Layer& l : g.layers)
        if (l.id == id) return &l;
    return nullptr;
}

// Hands out ids round robin from the one after the last, so a freed id is not reused at once.
// Returns 0, which is not a valid id, when all are taken.
std::uint8_t AllocateId() {
    for (unsigned probe = 0; probe < AUD_LAYER_IDS; ++probe) {
        // Keeps the id within 1 to AUD_LAYER_IDS: from 0 it goes to 1, and from AUD_LAYER_IDS it
        // wraps to 1 again.
        g.last_id = static_cast<std::uint8_t>(g.last_id % AUD_LAYER_IDS + 1);
        if (!g.id_used[g.last_id]) {
            g.id_used[g.last_id] = true;
            return g.last_id;
        }
    }
    g.last_id = 0;
    return 0;
}

// Keeps the layers in falling priority, the newest first among equals. With 60, 50, 20 in the
// list, another 50 lands right behind the 60.
void InsertLayer(const Layer& layer) {
    auto at = std::find_if(g.layers.begin(), g.layers.end(),
                           [&](const Layer& l) { return l.priority <= layer.priority; });
    g.layers.insert(at, layer);
}

// Gives 0 for an id without a layer; real types start at 1, so 0 can stand for no holder in an
// indication.
std::uint8_t TypeOfLayer(std::uint8_t id) {
    const Layer* l = FindLayer(id);
    return l ? l->type : 0;
}

bool IsPerMode(std::uint8_t a) { return kDefs[a].array >= 0; }

// Every record of an attribute: one, or one per defined mode.
template <typename F>
void ForEachRecord(std::uint8_t a, F f) {
    // A per-mode attribute also has an entry in g.single, but its live records are in g.per_mode,
    // so the single one is not visited for it.
    if (!IsPerMode(a)) {
        f(&g.single[a]);
        return;
    }
    for (Record& r : g.per_mode[kDefs[a].array]) f(&r);
}

// The pointer goes into the holder list and goes stale when a holder is inserted or erased.
Holder* FindHolder(Record* r, std::uint8_t layer) {
    for (Holder& h : r->holders)
        if (h.layer == layer) return &h;
    return nullptr;
}

// Removes the layer's holder value from one record; true when the record
// is the one in force and its head went.
void RemoveHolder(Record* r, std::uint8_t a, std::uint8_t layer) {
    auto it = std::find_if(r->holders.begin(), r->holders.end(), [&](const Holder& h) { return h.layer == layer; });
    if (it == r->holders.end()) return;
    // Must be worked out before the erase, which invalidates the iterator.
    const bool head = it == r->holders.begin();
    r->holders.erase(it);
    // Holders behind the head do not affect the value in force, so losing one needs neither a new
    // value nor a mark.
    if (!head) return;
    // Just the record that g.cur points to reaches the hardware. A per-mode record of another mode
    // gets its value refreshed without marks, ready for when that mode is chosen.
    if (g.cur[a] == r) {
        const std::uint8_t group = group_of(a);
        g.changed_groups = static_cast<std::uint8_t>(g.changed_groups | 1u << group);
        // touched drives the indication and is set even if the next holder has the same value;
        // hw_update drives the hardware and needs a real change from recompute.
        g.touched[group] = static_cast<std::uint16_t>(g.touched[group] | 1u << index_of(a));
        if (recompute(r, a)) g.hw_update[group] = static_cast<std::uint16_t>(g.hw_update[group] | 1u << index_of(a));
    } else {
        recompute(r, a);
    }
}

// Releases what `layer` holds in `group` (all groups for 8), one attribute
// or all (13).
void Release(Layer& layer, std::uint8_t group, std::uint8_t index) {
    for (std::uint8_t gr = 0; gr < AUD_GROUPS; ++gr) {
        if (group != AUD_GROUP_ALL && gr != group) continue;
        // A zero mask means the layer has set nothing in this group, so its records need no
        // search.
        if (!layer.held[gr]) continue;
        for (std::uint8_t i = 0; i < kAudGroupCount[gr]; ++i) {
            if (index != AUD_ATTRIBUTE_ALL && i != index) continue;
            if (!(layer.held[gr] & 1u << i)) continue;
            const auto a = static_cast<std::uint8_t>(kAudGroupStart[gr] + i);
            // Goes through the records of all modes, as the layer may have set the attribute while
            // another mode was in force. RemoveHolder ignores records the layer does not hold.
            ForEachRecord(a, [&](Record* r) { RemoveHolder(r, a, layer.id); });
        }
    }
}

// Builds one 8-byte entry per touched attribute of the group behind a 4-byte header. It reads
// g.touched and the current holders, so it must run after the change and before ClearMarks.
Bytes ChangedIndication(std::uint8_t group, std::uint16_t new_holders) {
    Bytes b = Answer(0, AUD_ATTRIBUTE_CHANGED_IND, 4);
    b[2] = group;
    std::uint8_t n = 0;
    for (std::uint8_t i = 0; i < kAudGroupCount[group]; ++i) {
        if (!(g.touched[group] & 1u << i)) continue;
        const Record* r = g.cur[kAudGroupStart[group] + i];
        const std::uint8_t holder = r->holders.empty() ? 0 : TypeOfLayer(r->holders.front().layer);
        // Byte 3 of the entry is 0 when the attribute's bit is set in new_holders and 1 otherwise.
        // The shift binds tighter than the mask, so with new_holders 0x0004 index 2 gives 0 and
        // index 1 gives 1.
        const std::uint8_t entry[8] = {5, 8, i, static_cast<std::uint8_t>(new_holders & 1u << i ? 0 : 1), holder, 0, 0, 0};
        b.insert(b.end(), entry, entry + 8);
        ++n;
    }
    b[3] = n;
    return b;
}

// Queues the indications so that they follow the response. LayerDelete sends its own directly
// because there they must come first.
void ChangedIndications(Outcome& out) {
    for (std::uint8_t gr = 0; gr < AUD_GROUPS; ++gr)
        if (g.changed_groups & 1u << gr) out.indications.push_back(ChangedIndication(gr, 0x00FF));
}

// ---- Requests ----

void LayerCreate(const std::uint8_t* p, std::uint32_t n, Outcome& out) {
    // The failure answer is prepared first, with the request's transaction id, so that each early
    // return has just the reason to fill in. Handle has made sure of two readable bytes.
    Bytes fail = Answer(p[0], AUD_LAYER_CREATE_FAIL_RESP, 4);
    if (n < AUD_LAYER_CREATE_REQ_LEN) {
        fail[2] = AUD_REASON_CLIENT_TYPE;
        out.response = fail;
        return;
    }
    const std::uint8_t type = p[2];
    // The type indexes kPriority further down, so it is checked before anything is allocated.
    if (type == 0 || type > AUD_CLIENT_VOLUME) {
        fail[2] = AUD_REASON_CLIENT_TYPE;
        out.response = fail;
        return;
    }
    std::uint8_t id;
    bool make = true;
    // Volume clients share one layer and are merely counted. Three creates return the same id with
    // one layer in the list, and the layer goes with the third delete.
    if (type == AUD_CLIENT_VOLUME) {
        if (g.volume_count == 0) {
            id = AllocateId();
            if (!id) {
                fail[2] = AUD_REASON_NO_LAYER_ID;
                out.response = fail;
                return;
            }
            g.volume_layer = id;
        }
        // The count stops at 255. A further client is refused and the shared layer stays as it is.
        if (g.volume_count == 0xFF) {
            Assert(false, "AudVolRegistered != 0xff", __LINE__);
            fail[2] = AUD_REASON_NO_LAYER_ID;
            out.response = fail;
            return;
        }
        ++g.volume_count;
        id = g.volume_layer;
        // The first volume client brings the layer into being; later ones reuse it.
        make = g.volume_count == 1;
    } else {
        id = AllocateId();
        if (!id) {
            fail[2] = AUD_REASON_NO_LAYER_ID;
            out.response = fail;
            return;
        }
    }
    // The empty braces clear the held masks, so a new layer holds no attribute.
    if (make) InsertLayer(Layer{kPriority[type], id, type, {}});
    out.response = Answer(p[0], AUD_LAYER_CREATE_RESP, 4);
    out.response[2] = id;
    // Carries the client type, not the id, and goes out for a further volume client too, although
    // no new layer was made.
    Bytes ind = Answer(0, AUD_LAYER_CREATED_IND, 4);
    ind[2] = type;
    out.indications.push_back(ind);
}

void LayerDelete(const std::uint8_t* p, std::uint32_t n, Outcome& out) {
    // A request that is too short is treated like an unknown layer, so p[2] is read after the
    // length check.
    Layer* layer = n >= AUD_LAYER_DELETE_REQ_LEN ? FindLayer(p[2]) : nullptr;
    if (!layer) {
        out.response = Answer(p[0], AUD_LAYER_DELETE_FAIL_RESP, 4);
        out.response[2] = AUD_REASON_NO_SUCH_LAYER;
        return;
    }
    const std::uint8_t type = layer->type;
    Bytes ind = Answer(0, AUD_LAYER_DELETED_IND, 4);
    ind[2] = type;
    if (type == AUD_CLIENT_VOLUME) {
        if (g.volume_count == 0) {
            Assert(false, "AudVolRegistered != 0", __LINE__);
        } else {
            --g.volume_count;
        }
        // Other volume clients still use the shared layer, so its holders stay and the values in
        // force do not change.
        if (g.volume_count > 0) {
            out.response = Answer(p[0], AUD_LAYER_DELETE_RESP, 4);
            out.indications.push_back(ind);
            return;
        }
    }
    // Has to run while the layer is still in the list, since it reads the layer's held masks and
    // id.
    Release(*layer, AUD_GROUP_ALL, AUD_ATTRIBUTE_ALL);
    // The changes go out at once, before the answer.
    for (std::uint8_t gr = 0; gr < AUD_GROUPS; ++gr)
        if (g.changed_groups & 1u << gr) send_indication(ChangedIndication(gr, 0x00FF));
    // The answer and the deletion's indication follow, in that order.
    out.response = Answer(p[0], AUD_LAYER_DELETE_RESP, 4);
    out.indications.push_back(ind);
    // Copied because the layer pointer refers to the very element the erase removes.
    const std::uint8_t id = layer->id;
    g.id_used[id] = false;
    g.layers.erase(std::find_if(g.layers.begin(), g.layers.end(), [&](const Layer& l) { return l.id == id; }));
    // Brings the hardware in line with the marks Release left. Finish clears them after the
    // message, so the pass cannot be put off.
    control_pass(0);
}

void GroupList(const std::uint8_t* p, Outcome& out) {
    constexpr std::uint16_t kDescribed = 0x0002;
    // 36 bytes are the 4-byte header and eight entries of 4.
    out.response = Answer(p[0], AUD_GROUP_LIST_RESP, 36);
    out.response[2] = 8;
    for (std::uint8_t gr = 0; gr < 8; ++gr) {
        // Group 3, for example, has its entry at byte 16.
        std::uint8_t* e = &out.response[4 + 4 * gr];
        // The mask 0x0002 has bit 1 set, so group 1 gets 0 in the last byte and the other seven
        // get 1.
        e[0] = 0, e[1] = 4, e[2] = gr, e[3] = kDescribed & 1u << gr ? 0 : 1;
    }
}

void GroupInfo(const std::uint8_t* p, std::uint32_t n, Outcome& out) {
    constexpr std::uint16_t kDescribed = 0x0002;
    if (n < AUD_GROUP_INFO_REQ_LEN || p[2] >= AUD_GROUPS) {
        out.response = Answer(p[0], AUD_GROUP_INFO_FAIL_RESP, 4);
        // Echoes the group that was asked for, or 0 when the request is too short to hold one.
        out.response[2] = n >= AUD_GROUP_INFO_REQ_LEN ? p[2] : 0;
        out.response[3] = AUD_REASON_GROUP;
        return;
    }
    const std::uint8_t group = p[2];
    // A valid group without a description still gets a positive answer, just a 4-byte one without
    // a table.
    if (!(kDescribed & 1u << group)) {
        out.response = Answer(p[0], AUD_GROUP_INFO_RESP, 4);
        out.response[2] = group;
        return;
    }
    Bytes b = Answer(p[0], AUD_GROUP_INFO_TABLE_RESP, 4);
    b[2] = group;
    b[3] = kAudGroupCount[group];
    for (std::uint8_t i = 0; i < kAudGroupCount[group]; ++i) {
        const Record* r = g.cur[kAudGroupStart[group] + i];
        // The entry is addressed by offset because the resize on the following line may move the
        // buffer.
        const std::size_t at = b.size();
        b.resize(at + 12, 0);
        b[at] = 1, b[at + 1] = 12, b[at + 2] = i, b[at + 3] = 0xFF;
        // These come from the record in force, so a per-mode attribute shows the default of the
        // current mode.
        Put16(b, at + 4, r->def);
        Put16(b, at + 6, r->min);
        Put16(b, at + 8, r->max);
        b[at + 10] = 0xFF, b[at + 11] = 0xFF;
    }
    out.response = b;
}

// Byte 2 counts layers while bytes 3 and 4 are a set of client types, so two layers of one type
// raise the count by two but set one bit.
void LayerList(const std::uint8_t* p, Outcome& out) {
    out.response = Answer(p[0], AUD_LAYER_LIST_RESP, 8);
    out.response[2] = static_cast<std::uint8_t>(g.layers.size());
    for (const Layer& l : g.layers) {
        // Type 3 sets bit 3 of byte 3. Type 8 uses bit 0 there, which is free because type 0 is
        // refused; type 9 goes to bit 1 and type 10 to bit 2 of byte 4.
        if (l.type <= 7) out.response[3] = static_cast<std::uint8_t>(out.response[3] | 1u << l.type);
        else if (l.type == 8) out.response[3] |= 1;
        else out.response[4] = static_cast<std::uint8_t>(out.response[4] | 1u << (l.type - 8));
    }
}

// Turns the stored value into the one a client sees, which differs for the digit, the mode and an
// unheld MIC_ON.
std::uint16_t ReportedValue(std::uint8_t a) {
    const Record* r = g.cur[a];
    // The record stores a position in kDigits, so position 12 is reported as '#'. The limit of 17
    // keeps the lookup inside the table.
    if (a == DTMF_DIGIT) return static_cast<std::uint8_t>(kDigits[std::min<std::uint16_t>(r->cur, 17)]);
    if (a == AUD_MODE) {
        std::uint16_t v = r->cur;
        // In tone state 2 the mode of the holder or the accessory is reported instead of the one
        // in force.
        if (g.tone_state == 2) v = mode_of_holder_or_accessory();
        // Modes 21 to 26 have other numbers towards clients; the rest, 27 among them, pass
        // unchanged.
        switch (v) {
            case 21: return 2;
            case 22: return 1;
            case 23: return 4;
            case 24: return 6;
            case 25: return 7;
            case 26: return 8;
            default: return v;
        }
    }
    // Without a holder the default is reported, even if set_direct has put another value in force.
    if (a == MIC_ON && r->holders.empty()) return r->def;
    return r->cur;
}

void AttributeGet(const std::uint8_t* p, std::uint32_t n, Outcome& out) {
    Bytes fail = Answer(p[0], AUD_ATTRIBUTE_GET_FAIL_RESP, 8);
    // Group and index are echoed as far as the request reaches, with 0 for a missing byte.
    fail[2] = n > 2 ? p[2] : 0;
    fail[3] = n > 3 ? p[3] : 0;
    if (n < 3 || p[2] >= AUD_GROUPS) {
        fail[4] = AUD_REASON_GROUP;
        out.response = fail;
        return;
    }
    const std::uint8_t group = p[2];
    // The length test comes first so that p[3] is not read from a short request. A group without
    // attributes is refused even when all are asked for.
    if (n < AUD_ATTRIBUTE_GET_REQ_LEN || kAudGroupCount[group] == 0 ||
        (p[3] != AUD_ATTRIBUTE_ALL && p[3] >= kAudGroupCount[group])) {
        fail[4] = AUD_REASON_ATTRIBUTE;
        out.response = fail;
        return;
    }
    Bytes b = Answer(p[0], AUD_ATTRIBUTE_GET_RESP, 4);
    b[2] = group;
    for (std::uint8_t i = 0; i < kAudGroupCount[group]; ++i) {
        if (p[3] != AUD_ATTRIBUTE_ALL && i != p[3]) continue;
        const std::size_t at = b.size();
        b.resize(at + 8, 0);
        b[at] = 2, b[at + 1] = 8, b[at + 2] = i, b[at + 3] = 0xFF;
        Put16(b, at + 4, ReportedValue(static_cast<std::uint8_t>(kAudGroupStart[group] + i)));
        b[at + 6] = 0xFF, b[at + 7] = 0xFF;
        // Counts the entries as they are added: one for a single index, the whole group for
        // AUD_ATTRIBUTE_ALL.
        ++b[3];
    }
    out.response = b;
}

// Restricts the gain table and the mode to certain client types. AttributeSet consults it for the
// mode group alone.
bool MaySet(std::uint8_t a, std::uint8_t type) {
    if (a == GAIN_TABLE) return type == 2 || type == 7 || type == 9;
    if (a == AUD_MODE) return type == 1 || type == 3 || type == 7;
    return true;
}

// The layer (byte 2) and group (byte 3) of a set or release request, the
// group at most `last_group`; null, with the failure answer `fail` given
// its reason, when either is missing or unknown.
Layer* LayerAndGroup(const std::uint8_t* p, std::uint32_t n, std::uint8_t last_group, Bytes& fail, Outcome& out) {
    fail[2] = n > 3 ? p[3] : 0;
    Layer* layer = n > 2 ? FindLayer(p[2]) : nullptr;
    // A request that names a known layer but ends before the group is answered with the group
    // reason. A release passes AUD_GROUP_ALL as the limit, while a set must name one real group.
    if (!layer || n < 4 || p[3] > last_group) {
        fail[3] = layer ? AUD_REASON_GROUP : AUD_REASON_NO_SUCH_LAYER;
        out.response = fail;
        return nullptr;
    }
    return layer;
}

// Works in two passes. The first checks the entries and computes their values without touching a
// record, so a malformed entry fails the request with nothing half applied. The second enters the
// accepted values as holders, after which the answer, the indication and the hardware pass follow.
void AttributeSet(void* sender, const std::uint8_t* p, std::uint32_t n, Outcome& out) {
    Bytes fail = Answer(p[0], AUD_ATTRIBUTE_SET_FAIL_RESP, 4);
    Layer* layer = LayerAndGroup(p, n, static_cast<std::uint8_t>(AUD_GROUPS - 1), fail, out);
    if (!layer) return;
    const std::uint8_t group = p[3];
    const std::uint8_t count = n >= AUD_ATTRIBUTE_SET_REQ_LEN ? p[7] : 0;
    if (n < AUD_ATTRIBUTE_SET_REQ_LEN) {
        fail[3] = AUD_REASON_ATTRIBUTE;
        out.response = fail;
        return;
    }
    struct Entry {
        std::uint8_t index, result;
        std::uint16_t value;
    };
    std::vector<Entry> entries;
    std::uint32_t at = AUD_ATTRIBUTE_SET_REQ_LEN;
    for (unsigned e = 0; e < count; ++e) {
        // The count comes from the sender, so each entry is checked against the real length before
        // it is read.
        if (at + AUD_SET_ENTRY_LEN > n) {
            fail[3] = AUD_REASON_ATTRIBUTE;  // the entry is missing
            out.response = fail;
            return;
        }
        const std::uint8_t* s = p + at;
        const std::uint8_t index = s[2];
        if (index >= kAudGroupCount[group]) {
            fail[3] = AUD_REASON_ATTRIBUTE;
            out.response = fail;
            return;
        }
        at += AUD_SET_ENTRY_LEN;
        const auto a = static_cast<std::uint8_t>(kAudGroupStart[group] + index);
        const std::uint16_t operand = Get16(s + 4);
        Entry entry{index, AUD_RESULT_ACCEPTED, 0};
        const Record* r = g.cur[a];
        const Holder* own = FindHolder(g.cur[a], layer->id);
        // Arithmetic starts from the layer's own value if it has one, else from the value in
        // force. If the layer holds 3 behind a holder with 7, adding 1 gives 4, not 8.
        const std::int32_t base = own ? own->value : r->cur;
        std::int32_t v = 0;
        bool done = false;
        if (group == AUD_GROUP_MODE) {
            if (!MaySet(a, layer->type)) entry.result = AUD_RESULT_REJECTED, done = true;
            else if (operand >= AUD_MODES) entry.result = AUD_RESULT_NO_CHANGE, done = true;
            else if (mode_index(operand) == AUD_MODE_NOT_DEFINED) entry.result = AUD_RESULT_REJECTED, done = true;
        }
        if (!done) {
            // The result is kept in 32 signed bits so that it can leave the 16-bit range until it
            // is clipped: 3 minus 5 stays -2 here and does not wrap to 65534.
            switch (s[3]) {
                case AUD_OP_SET: v = operand; break;
                case AUD_OP_ADD: v = base + operand; break;
                case AUD_OP_SUB: v = base - operand; break;
                case AUD_OP_OR: v = base | operand; break;
                case AUD_OP_AND: v = base & operand; break;
                default: entry.result = AUD_RESULT_REJECTED, done = true; break;
            }
        }
        // The operation can reach a mode the operand check did not see: 13 plus 1 is 14, which is
        // not defined.
        if (!done && a == AUD_MODE && (v < 0 || v >= AUD_MODES || mode_index(static_cast<std::uint16_t>(v)) == AUD_MODE_NOT_DEFINED))
            entry.result = AUD_RESULT_REJECTED, done = true;
        // Clients send the character while the record stores its position in kDigits, so '#'
        // becomes 12. The search starts at entry 1 because 0 is no digit; ReportedValue does the
        // reverse.
        if (!done && a == DTMF_DIGIT) {
            const char* hit = v > 0 && v < 256 ? static_cast<const char*>(std::memchr(kDigits + 1, v, 17)) : nullptr;
            if (v == 0) v = 0;
            else if (!hit) entry.result = AUD_RESULT_NO_CHANGE, done = true;
            else v = static_cast<std::int32_t>(hit - kDigits);
        }
        if (!done) {
            // A value already at its limit and pushed past it counts as no change, not as clipped.
            // With a maximum of 9, adding 1 to 9 is no change, while adding 5 to 8 gives 13 and is
            // clipped to 9.
            if ((v < r->min && base == r->min) || (v > r->max && base == r->max)) {
                entry.result = AUD_RESULT_NO_CHANGE;
            } else if (v < r->min) {
                v = r->min, entry.result = AUD_RESULT_CLIPPED_MIN;
            } else if (v > r->max) {
                v = r->max, entry.result = AUD_RESULT_CLIPPED_MAX;
            }
        }
        entry.value = static_cast<std::uint16_t>(v);
        // Results are kept per index. If a request names an index twice, the later result replaces
        // the earlier one, while both entries are kept and handled in order.
        g.result[index] = entry.result;
        entries.push_back(entry);
    }
    unsigned refused = 0, named = 0;
    for (std::uint8_t i = 0; i < 13; ++i) {
        // 0xFF marks an index the request did not name. This relies on ClearMarks having reset the
        // results after the previous message.
        if (g.result[i] == 0xFF) continue;
        ++named;
        // The result codes are compared by size here and below, so their numeric order is part of
        // the logic.
        if (g.result[i] <= AUD_RESULT_NO_CHANGE) ++refused;
    }
    // A request with no entries is not a failure; it goes on and gets an ordinary answer.
    if (count > 0 && refused == count) {
        fail[3] = AUD_REASON_ALL_REJECTED;
        out.response = fail;
        return;
    }
    std::uint16_t updated = 0;
    g.new_holders = 0;
    for (const Entry& e : entries) {
        if (e.result < AUD_RESULT_ACCEPTED) continue;
        const auto a = static_cast<std::uint8_t>(kAudGroupStart[group] + e.index);
        Record* r = g.cur[a];
        Holder* h = FindHolder(r, layer->id);
        bool fresh = false;
        if (!h) {
            // The top bit of the priority marks a holder that is still being entered; it is
            // cleared at the end of the loop body. Comparisons of priorities therefore mask with
            // 0x7F.
            const Holder add{static_cast<std::uint8_t>(layer->priority | 0x80), layer->id, r->def};
            // Places the holder before the first one of equal or lower priority, so the newest
            // wins among equals. A 50 joining 60, 50, 20 goes second and its value waits behind
            // the 60.
            auto it = std::find_if(r->holders.begin(), r->holders.end(),
                                   [&](const Holder& o) { return (o.priority & 0x7F) <= layer->priority; });
            it = r->holders.insert(it, add);
            if (it + 1 != r->holders.end()) it->value = (it + 1)->value;
            h = &*it;
            // Release looks at this mask to find what the layer holds, so it must be set along
            // with the holder.
            layer->held[group] = static_cast<std::uint16_t>(layer->held[group] | 1u << e.index);
            fresh = true;
        }
        // Setting the value the layer already holds is not an update, except for MIC_GAIN from
        // priority 70 up, which is passed on again.
        if (fresh || h->value != e.value || (layer->priority >= 70 && a == MIC_GAIN)) {
            h->value = e.value;
            updated = static_cast<std::uint16_t>(updated | 1u << e.index);
            // A holder behind the front is stored and reported to the client as updated, but it
            // marks nothing and comes into force when those before it are released.
            if (&r->holders.front() == h) {
                g.changed_groups = static_cast<std::uint8_t>(g.changed_groups | 1u << group);
                g.touched[group] = static_cast<std::uint16_t>(g.touched[group] | 1u << e.index);
                if (recompute(r, a)) g.hw_update[group] = static_cast<std::uint16_t>(g.hw_update[group] | 1u << e.index);
                if (fresh) g.new_holders = static_cast<std::uint16_t>(g.new_holders | 1u << e.index);
            }
        }
        h->priority &= 0x7F;
    }
    Bytes resp = Answer(p[0], AUD_ATTRIBUTE_SET_RESP, 8);
    resp[2] = group;
    bool any_refused = false, any_clipped = false;
    unsigned updated_named = 0;
    for (std::uint8_t i = 0; i < 13; ++i) {
        if (g.result[i] == 0xFF) continue;
        if (g.result[i] <= AUD_RESULT_NO_CHANGE) any_refused = true;
        if (g.result[i] >= AUD_RESULT_CLIPPED_MAX) any_clipped = true;
        if (updated & 1u << i) ++updated_named;
    }
    // Refused outranks clipped: one refused and one clipped attribute give 2.
    resp[3] = any_refused ? 2 : any_clipped ? 1 : 0;
    // Becomes 1 when a named attribute was not updated, for example because the layer already held
    // that value.
    resp[6] = updated_named != named ? 1 : 0;
    // The per-attribute entries are added just when something went differently from a plain
    // success, so the common answer stays at 8 bytes.
    if (resp[3] != 0 || resp[6] == 1) {
        for (std::uint8_t i = 0; i < 13; ++i) {
            if (g.result[i] == 0xFF) continue;
            const std::uint8_t entry[8] = {6, 8, i, g.result[i], static_cast<std::uint8_t>(updated & 1u << i ? 1 : 0), 0, 0, 0};
            resp.insert(resp.end(), entry, entry + 8);
            ++resp[7];
        }
    }
    if (g.changed_groups) {
        constexpr std::uint16_t kFrequencyOrLevel = 0x0DB6;  // indexes 1, 2, 4, 5, 7, 8, 10, 11
        // A tone change that alters a frequency or level in the hardware is not indicated. The
        // test covers the whole group, so an on or off change in the same request is left out with
        // it.
        if (!(group == AUD_GROUP_TON && (g.hw_update[AUD_GROUP_TON] & kFrequencyOrLevel)))
            out.indications.push_back(ChangedIndication(group, g.new_holders));
        // Read before the pass, so that it reflects the groups this request changed.
        const bool dtmf_or_tone = g.changed_groups & (1u << AUD_GROUP_DTMF | 1u << AUD_GROUP_TON);
        control_pass(0);
        // While the hardware settles, the answer to a tone or DTMF change waits in g.deferred
        // until hw_status reports ready. Queued indications are not held back and go out before
        // it.
        if (g.hw_busy && dtmf_or_tone) {
            // The sender's handle has to outlast this message, so a reference is taken. hw_status
            // gives it back after the reply, or aud_server_finalise does without one.
            void* kept = ports->keep ? ports->keep(sender) : sender;
            if (!kept) Assert(false, "new_entry->client!=NULL", __LINE__);
            else g.deferred.push_back(Deferred{kept, resp});
            out.deferred = true;
            return;
        }
    }
    out.response = resp;
}

void AttributeRelease(const std::uint8_t* p, std::uint32_t n, Outcome& out) {
    Bytes fail = Answer(p[0], AUD_ATTRIBUTE_RELEASE_FAIL_RESP, 4);
    Layer* layer = LayerAndGroup(p, n, AUD_GROUP_ALL, fail, out);
    if (!layer) return;
    const std::uint8_t group = p[3];
    std::uint8_t index = AUD_ATTRIBUTE_ALL;
    if (group != AUD_GROUP_ALL) {
        // The index byte is looked at just for a single group; releasing all groups ignores it and
        // takes all attributes.
        if (n < AUD_ATTRIBUTE_RELEASE_REQ_LEN || (p[4] != AUD_ATTRIBUTE_ALL && p[4] >= kAudGroupCount[group])) {
            fail[3] = AUD_REASON_ATTRIBUTE;
            out.response = fail;
            return;
        }
        index = p[4];
    }
    Release(*layer, group, index);
    ChangedIndications(out);
    // Releasing something the layer does not hold changes nothing and skips the pass, yet is still
    // answered as a success.
    if (g.changed_groups) control_pass(0);
    out.response = Answer(p[0], AUD_ATTRIBUTE_RELEASE_RESP, 4);
    out.response[2] = group;
    out.response[3] = index;
}

// ---- Common messages and monitoring ----

void Monitoring(const std::uint8_t* p, std::uint32_t n, bool start, Outcome& out) {
    const std::uint8_t count = n > 3 ? std::min<std::uint8_t>(p[3], 8) : 0;
    std::vector<std::uint16_t> ids;
    // Stops at the stated count, at most 8, or at the last complete id. With 9 bytes and a count
    // of 4, the ids at bytes 4 and 6 are read and the odd last byte is dropped.
    for (unsigned i = 0; i < count && 4 + 2 * i + 1 < n; ++i) ids.push_back(Get16(p + 4 + 2 * i));
    // The id 1 stands for the whole item list, but just when it is the sole id in the request.
    if (ids.size() == 1 && ids[0] == 0x0001) {
        ids.clear();
        for (unsigned i = 0; i < AUD_MONITOR_ITEMS; ++i) ids.push_back(static_cast<std::uint16_t>(AUD_MONITOR_FIRST_ITEM + i));
    }
    Bytes b = Answer(p[0], AUD_COMMON_MESSAGE, 4);
    b[2] = start ? AUD_COMMON_MONITOR_REPORT : AUD_COMMON_MONITOR_STOP_RESP;
    for (std::uint16_t id : ids) {
        const bool known = id >= AUD_MONITOR_FIRST_ITEM && id < AUD_MONITOR_FIRST_ITEM + AUD_MONITOR_ITEMS;
        if (known) {
            const unsigned item = id - AUD_MONITOR_FIRST_ITEM;
            g.item_active[item] = start;
            // A stopped item adds no entry and is not counted; the answer to a stop lists unknown
            // ids alone.
            if (!start) continue;
            g.item_value[item] = static_cast<std::uint8_t>(V(kMonitored[item]));
            const std::uint8_t entry[4] = {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 4,
                                           g.item_value[item]};
            b.insert(b.end(), entry, entry + 4);
        } else {
            // An unknown id is returned in an 8-byte entry, with 1 for a start and 2 for a stop,
            // and does not fail the rest of the request.
            const std::uint8_t entry[8] = {0, 0, 8, 0, static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id),
                                           static_cast<std::uint8_t>(start ? 1 : 2), 0};
            b.insert(b.end(), entry, entry + 8);
        }
        ++b[3];
    }
    out.response = b;
    out.monitoring = true;
}

void Common(const std::uint8_t* p, std::uint32_t n, Outcome& out) {
    const std::uint8_t sub = n > 2 ? p[2] : 0;
    switch (sub) {
        // Gets no answer, so two servers cannot go on telling each other that a message was not
        // identified.
        case AUD_COMMON_NOT_IDENTIFIED: return;
        case AUD_COMMON_VERSION_REQ: {
            Bytes b = Answer(p[0], AUD_COMMON_MESSAGE, 10);
            // These 8 bytes fill the answer exactly up to byte 10, where the banner follows. The
            // last one is the banner's length with its closing zero, 37 here.
            const std::uint8_t head[] = {AUD_COMMON_VERSION_RESP, 5, 0x22, 0, 3, 2, 5,
                                         static_cast<std::uint8_t>(sizeof kBanner)};
            std::memcpy(&b[2], head, sizeof head);
            b.insert(b.end(), kBanner, kBanner + sizeof kBanner);
            out.response = b;
            return;
        }
        case AUD_COMMON_MONITOR_START_REQ: Monitoring(p, n, true, out); return;
        case AUD_COMMON_MONITOR_STOP_REQ: Monitoring(p, n, false, out); return;
        case AUD_COMMON_IF_VERSION_REQ:
            out.response = Answer(p[0], AUD_COMMON_MESSAGE, 8);
            out.response[2] = AUD_COMMON_IF_VERSION_RESP;
            out.response[3] = 5;
            out.response[4] = 6;
            return;
        default: break;
    }
    out.response = Answer(p[0], AUD_COMMON_MESSAGE, 8);
    out.response[2] = AUD_COMMON_NOT_IDENTIFIED;
    out.response[3] = AUD_COMMON_MESSAGE;
    out.response[5] = sub;
}

void NotIdentified(const std::uint8_t* p, std::uint32_t n, Outcome& out) {
    out.response = Answer(p[0], AUD_COMMON_MESSAGE, 8);
    out.response[2] = AUD_COMMON_NOT_IDENTIFIED;
    out.response[3] = p[1];
    // For a common message the sub-id is what was not understood, so it is echoed too.
    if (p[1] == AUD_COMMON_MESSAGE) out.response[5] = n > 2 ? p[2] : 0;
}

// Gives back the reference but leaves the active items alone, which lets a new receiver take over.
// DropMonitor clears the items as well.
void ReleaseMonitor() {
    if (g.monitor && ports->release) ports->release(g.monitor);
    g.monitor = nullptr;
}
void DropMonitor() {
    ReleaseMonitor();
    std::fill(std::begin(g.item_active), std::end(g.item_active), false);
}

void MonitorReport() {
    Bytes b = Answer(0, AUD_COMMON_MESSAGE, 4);
    b[2] = AUD_COMMON_MONITOR_REPORT;
    for (unsigned i = 0; i < AUD_MONITOR_ITEMS; ++i) {
        const std::uint8_t a = kMonitored[i];
        // Values are refreshed for inactive items too; just the active ones whose attribute is
        // marked are reported.
        g.item_value[i] = static_cast<std::uint8_t>(V(a));
        if (!g.item_active[i] || !marked(a)) continue;
        const auto id = static_cast<std::uint16_t>(AUD_MONITOR_FIRST_ITEM + i);
        const std::uint8_t entry[4] = {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), 4, g.item_value[i]};
        b.insert(b.end(), entry, entry + 4);
        ++b[3];
    }
    if (b[3] == 0 || !g.monitor) return;
    // A failed reply means the receiver cannot be reached, so monitoring ends altogether.
    if (!ports->reply(g.monitor, b.data(), static_cast<std::uint32_t>(b.size()))) DropMonitor();
}

// Marks live for one message, timer or start-up pass. Leftovers would make the next one repeat
// updates, and AttributeSet takes result entries other than 0xFF as its own.
void ClearMarks() {
    g.changed_groups = 0;
    std::fill(std::begin(g.hw_update), std::end(g.hw_update), 0);
    std::fill(std::begin(g.touched), std::end(g.touched), 0);
    std::fill(std::begin(g.result), std::end(g.result), 0xFF);
    g.new_holders = 0;
}

// What follows every message and timer: the monitoring report, the marks
// cleared.
void Finish() {
    // The report reads the hardware marks, so it has to come before they are cleared.
    MonitorReport();
    ClearMarks();
}

// ---- The accessory ----

constexpr std::uint8_t kFeatureTable[2][4] = {{0x00, 0x00, 0x18, 0x00}, {0x10, 0x41, 0x10, 0x00}};

// Maps the accessory's feature bits to the internal ones: 0xA000 becomes 0x11. The encoder in
// report_features is its inverse and must be kept in step.
std::uint8_t FeaturesOf(std::uint16_t bits) {
    std::uint8_t f = 0;
    if (bits & 0x2000) f |= 0x01;
    if (bits & 0x8000) f |= 0x10;
    if (bits & 0x0200) f |= 0x40;
    if (bits & 0x4000) f |= 0x08;
    return f;
}
// Either of 0x0800 and 0x0080 gives flag 0x04, so 0x1080 becomes 0x05.
std::uint8_t FlagsOf(std::uint16_t bits) {
    std::uint8_t f = 0;
    if (bits & 0x1000) f |= 0x01;
    if (bits & 0x4000) f |= 0x02;
    if (bits & 0x0880) f |= 0x04;
    return f;
}

// An id-1 sub-block: the flags it supports take their active state from it.
void ReadFlags(const std::uint8_t* s, std::uint8_t length) {
    // Two header bytes and two 16-bit words make 6, the least that can be read here.
    if (length < 6) return;
    const std::uint8_t supported = FlagsOf(Get16(s + 2)), active = FlagsOf(Get16(s + 4));
    g.flags_supported |= supported;
    // Flags the block does not support keep their state. With 0x05 active, a block that supports
    // 0x04 and shows it inactive leaves 0x01.
    g.flags_active = static_cast<std::uint8_t>((g.flags_active & ~supported) | (active & supported));
}

// Picks the mode to try together with the kFeatureTable cell that applies if the accessory names
// no features itself.
void Candidate(std::uint16_t& c, std::uint16_t value, std::uint8_t row, std::uint8_t column) {
    c = value;
    g.feature_row = row;
    g.feature_column = column;
}

// Call it after the new mode is in the record, since point_per_mode reads the mode from there, and
// before the control pass that acts on the marks.
void ModeChanged() {
    g.hw_update[AUD_GROUP_MODE] = static_cast<std::uint16_t>(g.hw_update[AUD_GROUP_MODE] | 1u << 1);
    g.changed_groups = static_cast<std::uint8_t>(g.changed_groups | 1u << AUD_GROUP_MODE);
    point_per_mode();
}

// Chooses a candidate mode from kind and variant, corrects it by the flags in the sub-blocks,
// checks it and then puts it in force. Up to the check no record changes, though the features, the
// flags and last_candidate do.
void AccessoryState(const std::uint8_t* p, std::uint32_t n) {
    if (n < 4) return;
    const std::uint8_t kind = p[2], variant = p[3];
    std::uint16_t c = V(AUD_MODE);
    switch (kind) {
        case 0:
            if (variant == 16) Candidate(c, 17, 0, 3);
            break;
        case 1: {
            // The variants 0, 1, 2 and 3 give modes 21, 22, 23 and 22, others 21. Subtracting 21
            // yields the table column, so variant 2 gets mode 23 and column 2.
            const std::uint16_t m = variant == 0 ? 21 : variant == 1 ? 22 : variant == 2 ? 23 : variant == 3 ? 22 : 21;
            Candidate(c, m, 0, static_cast<std::uint8_t>(m - 21));
            break;
        }
        case 2: {
            const std::uint16_t m = variant == 1 ? 25 : variant == 2 ? 27 : 24;
            Candidate(c, m, 1, m == 24 ? 0 : 1);
            break;
        }
        case 3: break;
        case 4: Candidate(c, 0, 0, 0); break;
        case 5: Candidate(c, 22, 0, 1); break;
        case 0xFD:
        case 0xFE:
        case 0xFF:
            // Falls back to the mode a layer holds, or to the default. When the held mode is
            // already in force, the function returns further down with the default as accessory
            // mode, which recompute uses once the holder goes.
            if (mode_held()) {
                c = g.cur[AUD_MODE]->holders.front().value;
                g.accessory_mode = static_cast<std::uint8_t>(g.cur[AUD_MODE]->def);
            } else {
                c = g.cur[AUD_MODE]->def;
                g.accessory_mode = static_cast<std::uint8_t>(V(AUD_MODE));
            }
            break;
        default: Candidate(c, 0, 0, 0); break;
    }
    if (kind == 3 || kind >= 0xFD) {
        g.features_available = 0;
        g.flags_supported = 0;
    } else {
        g.features_in_use = 0;
        g.flags_supported = 0;
        g.flags_active = 0;
        g.features_available = 0;
        const std::uint8_t blocks = n > 7 ? p[7] : 0;
        std::uint32_t at = 8;
        for (unsigned b = 0; b < blocks && at + 2 <= n; ++b) {
            const std::uint8_t id = p[at], length = p[at + 1];
            // The length includes the two header bytes. A smaller one would keep the loop from
            // moving on properly, and a larger one would read past the message, so both end the
            // parsing.
            if (length < 2 || at + length > n) break;
            if (id == 2 && length >= 4) g.features_available = FeaturesOf(Get16(p + at + 2));
            if (id == 1) ReadFlags(p + at, length);
            at += length;
        }
        // The table is used when the sub-blocks gave no features. Row 1, column 1, for modes 25
        // and 27, yields 0x41.
        if (g.features_available == 0) g.features_available = kFeatureTable[g.feature_row][g.feature_column];
    }
    if ((g.flags_supported & 0x01) && (g.flags_active & 0x01) && c == 25) c = 26;
    // Flag 0x01 supported but inactive gives mode 25 whatever the candidate was; when it is
    // active, the line above turns 25 into 26.
    if ((g.flags_supported & 0x01) && !(g.flags_active & 0x01)) c = 25;
    // Stored before the next test may discard the candidate, so that AccessoryFlags can put it in
    // force when flag 0x04 becomes active later.
    g.last_candidate = static_cast<std::uint8_t>(c);
    // With flag 0x04 supported but inactive, the accessory does not take over and the present mode
    // stays.
    if ((g.flags_supported & 0x04) && !(g.flags_active & 0x04)) c = V(AUD_MODE);
    // An undefined mode has no row in the per-mode arrays, so it must not reach the record.
    if (c >= AUD_MODES || mode_index(c) == AUD_MODE_NOT_DEFINED) {
        Assert(false, "Bad audio configuration; check if ACC and AUD config match", __LINE__);
        return;
    }
    if (c == V(AUD_MODE)) return;
    g.accessory_mode = static_cast<std::uint8_t>(c);
    g.cur[AUD_MODE]->cur = c;
    g.features_in_use = g.features_available & 0x01;
    if (mode_held()) {
        const std::uint16_t held = g.cur[AUD_MODE]->holders.front().value;
        // A held mode of 15 or 20 stays in force over the accessory's. With other held modes the
        // accessory's mode is used while the holder remains in the list.
        if (held == 15 || held == 20) g.cur[AUD_MODE]->cur = held;
    }
    ModeChanged();
    control_pass(0);
}

void AccessoryFlags(const std::uint8_t* p, std::uint32_t n) {
    if (n < 4) return;
    // The state before the sub-blocks are read, needed to tell a flag that changed from one that
    // was already set.
    const std::uint8_t before_active = g.flags_active;
    const std::uint16_t before_mode = V(AUD_MODE);
    const std::uint8_t blocks = p[3];
    std::uint32_t at = 4;
    for (unsigned b = 0; b < blocks && at + 2 <= n; ++b) {
        const std::uint8_t id = p[at], length = p[at + 1];
        if (length < 2 || at + length > n) break;
        if (id == 1) ReadFlags(p + at, length);
        at += length;
    }
    const bool s1 = g.flags_supported & 0x01, s4 = g.flags_supported & 0x04;
    const bool a1 = g.flags_active & 0x01, a4 = g.flags_active & 0x04;
    std::uint16_t mode = before_mode;
    // Later rules override earlier ones. When flag 0x04 becomes active the stored candidate is
    // taken, and if 0x01 is supported too the next lines make it 26 or 25. Going from 0x00 to 0x05
    // with both supported therefore ends in mode 26.
    if (a4 && !(before_active & 0x04)) mode = g.last_candidate;
    if (s1 && s4 && a1 && a4) mode = 26, g.last_candidate = 26;
    else if (s1 && s4 && a4 && !a1) mode = 25, g.last_candidate = 25;
    // When flag 0x04 goes inactive the accessory gives the mode back to the holder, or to the
    // default if there is none.
    if (!a4 && (before_active & 0x04)) mode = mode_held() ? g.cur[AUD_MODE]->holders.front().value : g.cur[AUD_MODE]->def;
    if (mode >= AUD_MODES || mode_index(mode) == AUD_MODE_NOT_DEFINED) {
        Assert(false, "Bad audio configuration; check if ACC and AUD config match", __LINE__);
        return;
    }
    if (mode != before_mode) {
        g.accessory_mode = static_cast<std::uint8_t>(mode);
        g.cur[AUD_MODE]->cur = mode;
        g.features_in_use = g.features_available & 0x01;
        if (g.features_available) g.report_pending = true;
        ModeChanged();
        control_pass(0);
    } else if (g.flags_active != before_active) {
        // A changed flag without a new mode still needs a pass, though no attribute is marked.
        control_pass(0);
    }
}

void FeatureAnswer(const std::uint8_t* p, std::uint32_t n) {
    g.report_in_progress = false;
    if (n > 2 && p[2] == 3) {
        // Status 3 is no final answer: the report is sent again when this timer fires. hw_status
        // divides milliseconds by 5 for its timers, so 20 is 100 ms.
        ports->timer_start(AUD_TIMER_REPORT, 20);
        return;
    }
    control_pass(0);
    // The first byte 35 matches a report sent while the paths were off. The paths are looked at
    // again because they may have been switched on since.
    if (V(PATH_UL) == 0 && V(PATH_DL) == 0 && p[0] == 35 && V(AUD_MODE) >= 21 && V(AUD_MODE) <= 27)
        amplifier_off();
}

void Handle(void* sender, std::uint16_t key, const std::uint8_t* p, std::uint32_t n, Outcome& out) {
    const auto resource = static_cast<std::uint8_t>(key >> 8), id = static_cast<std::uint8_t>(key);
    // The handlers read the two header bytes without a check of their own. A one-byte message
    // drops through and ends without an answer.
    if (resource == AUD_RESOURCE && n >= 2) {
        switch (id) {
            case AUD_LAYER_CREATE_REQ: LayerCreate(p, n, out); return;
            case AUD_LAYER_DELETE_REQ: LayerDelete(p, n, out); return;
            case AUD_GROUP_LIST_REQ: GroupList(p, out); return;
            case AUD_GROUP_INFO_REQ: GroupInfo(p, n, out); return;
            case AUD_LAYER_LIST_REQ: LayerList(p, out); return;
            case AUD_ATTRIBUTE_GET_REQ: AttributeGet(p, n, out); return;
            case AUD_ATTRIBUTE_SET_REQ: AttributeSet(sender, p, n, out); return;
            case AUD_ATTRIBUTE_RELEASE_REQ: AttributeRelease(p, n, out); return;
            case AUD_TEST_LOOP_START_REQ: test_loop_start(sender, p, n, out.response); return;
            case AUD_TEST_LOOP_STOP_REQ: test_loop_stop(p, n, out.response); return;
            case AUD_COMMON_MESSAGE: Common(p, n, out); return;
            default: NotIdentified(p, n, out); return;
        }
    }
    switch (key) {
        case 0x15C0:
            if (n > 3 && p[3] == 4) g.phone_state = (p[2] == 4 || p[2] == 5) ? 2 : 1;
            return;
        case 0x1C2E:
        case 0x1C2F: AccessoryState(p, n); return;
        case 0x1C32: AccessoryFlags(p, n); return;
        case 0x1C34: FeatureAnswer(p, n); return;
        // These keys are accepted without action, so that their senders do not get a
        // not-identified answer.
        case 0x1C04: case 0x1C11: case 0x1C12: case 0x1C26: case 0x1C53:
        case 0x171A: case 0xF302: case 0xF306: case 0xF308: return;
        default: break;
    }
    // Common messages of other resources stay unanswered, apart from 0x1CF0 with a sub-id other
    // than 1.
    if (id == AUD_COMMON_MESSAGE && !(key == 0x1CF0 && n > 2 && p[2] != 1)) return;
    if (n >= 2) NotIdentified(p, n, out);
}

}  // namespace

// ---- Shared helpers ----

std::uint8_t group_of(std::uint8_t a) {
    // Takes the last non-empty group that starts at or before the attribute, which needs the group
    // starts in rising order.
    std::uint8_t gr = 0;
    for (std::uint8_t i = 0; i < AUD_GROUPS; ++i)
        if (kAudGroupCount[i] && a >= kAudGroupStart[i]) gr = i;
    return gr;
}
std::uint8_t index_of(std::uint8_t a) { return static_cast<std::uint8_t>(a - kAudGroupStart[group_of(a)]); }

// Marks for the hardware and the monitoring report but not in g.touched, so the attribute gets no
// entry in a change indication.
void mark(std::uint8_t a) {
    const std::uint8_t gr = group_of(a);
    g.hw_update[gr] = static_cast<std::uint16_t>(g.hw_update[gr] | 1u << index_of(a));
    g.changed_groups = static_cast<std::uint8_t>(g.changed_groups | 1u << gr);
}
bool marked(std::uint8_t a) { return g.hw_update[group_of(a)] & 1u << index_of(a); }

// Overrides the value in force without becoming a holder. It lasts until restore or recompute
// takes the value from the holders again.
void set_direct(std::uint8_t a, std::uint16_t v) {
    g.cur[a]->cur = v;
    mark(a);
}

// Undoes set_direct, and marks the attribute even if the value turns out the same. recompute
// leaves the marking to its caller.
void restore(std::uint8_t a) {
    Record* r = g.cur[a];
    r->cur = r->holders.empty() ? r->def : r->holders.front().value;
    mark(a);
}

// Takes the value from the front holder and tells whether the hardware needs an update, which can
// be so even with the same value.
bool recompute(Record* r, std::uint8_t a) {
    std::uint16_t v;
    if (!r->holders.empty()) v = r->holders.front().value;
    else v = a == AUD_MODE ? g.accessory_mode : r->def;
    bool change = v != r->cur;
    r->cur = v;
    // A forced downlink path must be passed on again, since comparing the recorded values would
    // not show the difference.
    if (a == PATH_DL && v == 1 && g.dl_forced) change = true;
    // A front holder of priority 70 or more has index 1 of its group passed on at each recompute.
    if (!r->holders.empty() && (r->holders.front().priority & 0x7F) >= 70 && r->index == 1) change = true;
    // The per-mode attributes must follow a new mode at once, or later reads would use the records
    // of the old one.
    if (a == AUD_MODE && change) point_per_mode();
    return change;
}

// Gives the row of a mode in the per-mode arrays: 20 gives 4, while 14 gives AUD_MODE_NOT_DEFINED.
std::uint8_t mode_index(std::uint16_t mode) {
    for (std::uint8_t i = 0; i < AUD_DEFINED_MODES; ++i)
        if (kDefinedModes[i] == mode) return i;
    return AUD_MODE_NOT_DEFINED;
}

void point_per_mode() {
    std::uint8_t m = mode_index(g.cur[AUD_MODE]->cur);
    if (m == AUD_MODE_NOT_DEFINED) {
        host::assert_report("AUD_MODE holds a defined mode", __FILE__, __LINE__);
        m = 0;
    }
    // Holders belong to the record, so a level set in one mode is out of force after a switch and
    // back again when that mode returns.
    for (unsigned i = 0; i < kPerModeArrays; ++i) g.cur[kPerModeAttribute[i]] = &g.per_mode[i][m];
}

bool mode_held() { return !g.cur[AUD_MODE]->holders.empty(); }
std::uint16_t mode_of_holder_or_accessory() {
    return mode_held() ? g.cur[AUD_MODE]->holders.front().value : g.accessory_mode;
}

void send_indication(const std::vector<std::uint8_t>& bytes) {
    if (ports->indicate) ports->indicate(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

void report_features() {
    // One report is under way at a time. A request made meanwhile stays pending, and FeatureAnswer
    // or the report timer clears the way for it.
    if (!g.report_pending || g.report_in_progress) return;
    g.report_pending = false;
    g.report_in_progress = true;
    auto encode = [](std::uint8_t f) {
        std::uint16_t b = 0;
        if (f & 0x01) b |= 0x2000;
        if (f & 0x10) b |= 0x8000;
        if (f & 0x40) b |= 0x0200;
        if (f & 0x08) b |= 0x4000;
        return b;
    };
    const std::uint16_t avail = encode(g.features_available), used = encode(g.features_in_use);
    // The first byte is 35 when the paths are off and 34 otherwise; FeatureAnswer looks for the 35
    // before it switches the amplifier off.
    const std::uint8_t m[12] = {static_cast<std::uint8_t>(g.paths_off ? 35 : 34), 0x33, 0, 1, 2, 8,
                                static_cast<std::uint8_t>(avail >> 8), static_cast<std::uint8_t>(avail),
                                static_cast<std::uint8_t>(used >> 8), static_cast<std::uint8_t>(used), 0, 0};
    if (ports->to_accessory) ports->to_accessory(m, sizeof m);
}

void hw_status(std::uint8_t action, std::uint16_t duration_ms) {
    if (action != AUD_HW_STATUS_BUSY && action != AUD_HW_STATUS_READY) {
        host::assert_report("(action==AUD_HW_STATUS_BUSY )|| (action==AUD_HW_STATUS_READY)", __FILE__, __LINE__);
        return;
    }
    // A repeated status does nothing, so a second busy neither extends the timers nor sends
    // another indication.
    if (action == g.hw_status) return;
    if (action == AUD_HW_STATUS_BUSY && duration_ms == 0) return;
    g.hw_status = action;
    send_indication({0, AUD_HW_STATUS_IND, action, 0});
    if (action == AUD_HW_STATUS_BUSY) {
        g.hw_busy = true;
        // The timers take units of 5 ms, so 60 ms gives 12 here and 24 for the check, which runs
        // twice as long and is stopped when the ready comes first.
        ports->timer_start(AUD_TIMER_HW_READY, duration_ms / 5u);
        ports->timer_start(AUD_TIMER_HW_CHECK, 2u * duration_ms / 5u);
        return;
    }
    g.hw_busy = false;
    ports->timer_stop(AUD_TIMER_HW_READY);
    ports->timer_stop(AUD_TIMER_HW_CHECK);
    while (!g.deferred.empty()) {
        // Taken off the queue before the reply, so the queue is consistent during the call.
        // Answers go out in the order they were deferred.
        Deferred d = std::move(g.deferred.front());
        g.deferred.pop_front();
        ports->reply(d.to, d.bytes.data(), static_cast<std::uint32_t>(d.bytes.size()));
        if (ports->release) ports->release(d.to);
    }
}

}  // namespace aud

using namespace aud;

// Keeps the pointer, not a copy, so the table has to stay valid as long as the server is used.
void aud_server_ports_set(const AudServerPorts* p) { ports = p; }

void aud_server_construct() {
    // References of an earlier construction were released by its
    // finalisation, or belong to a phone that is gone.
    g.~State();
    new (&g) State{};
    for (std::uint8_t a = 0; a < AUD_ATTRIBUTES; ++a) {
        const AttributeDef& d = kDefs[a];
        const std::uint8_t gr = group_of(a), i = index_of(a);
        // Per-mode attributes get this record as well; point_per_mode then redirects their g.cur
        // entry.
        g.single[a] = Record{gr, i, d.def, d.min, d.max, d.def, 0, {}};
        g.cur[a] = &g.single[a];
        if (d.array < 0) continue;
        for (unsigned m = 0; m < AUD_DEFINED_MODES; ++m) {
            std::uint16_t def = d.def;
            if (a == MIC_INPUT) def = kMicInputDefault[m];
            if (a == EAR_OUTPUT) def = kEarOutputDefault[m];
            g.per_mode[d.array][m] = Record{gr, i, def, d.min, d.max, def, 0, {}};
        }
    }
    // Needs the records filled in, because it reads the start mode from the AUD_MODE record.
    point_per_mode();
    g.phone_state = 1;
    g.hw_status = AUD_HW_STATUS_READY;
    g.saved_volume_level = -1;
    g.saved_mode = -1;
    // In the order of kMonitored: the 3 and the 1 are the microphone input and ear output defaults
    // of mode 0.
    const std::uint8_t items[AUD_MONITOR_ITEMS] = {0, 0, 3, 1, 8, 8, 0, 0};
    std::memcpy(g.item_value, items, sizeof items);
    std::fill(std::begin(g.result), std::end(g.result), 0xFF);
    control_reset();
    hw_rows_reset();
    if (ports->hw_init) ports->hw_init();
    // Nothing has changed yet, so these marks are what makes the first pass act on the attributes'
    // start values.
    mark(AUD_MODE);
    mark(MIC_ON);
    mark(PATH_MIC_FORCED);
    mark(PATH_TONE_FORCED);
    mark(EAR_ON);
    control_pass(0);
    ClearMarks();
}

void aud_server_activation_complete() {
    const std::uint8_t m[4] = {1, 0x2D, 0, 0};
    if (ports->to_accessory) ports->to_accessory(m, sizeof m);
}

void aud_server_deactivate() {
    // The first pass takes down the paths and tones that are on. The second, with the marks
    // cleared, handles the final switch-off.
    for (std::uint8_t a : {PATH_DL, PATH_UL, TON_ON1, DTMF_ON})
        if (V(a) == 1) set_direct(a, 0);
    control_pass(0);
    ClearMarks();
    g.switch_off_due = true;
    control_pass(0);
    ClearMarks();
    // Comes last so that a timer started by either pass is stopped too.
    for (std::uint8_t user : AUD_TIMER_USERS) ports->timer_stop(user);
}

void aud_server_finalise() {
    while (!g.layers.empty()) {
        // The release reads the layer, so it comes before the erase. No pass follows, and the
        // marks it leaves are thrown away at the end.
        Release(g.layers.front(), AUD_GROUP_ALL, AUD_ATTRIBUTE_ALL);
        g.id_used[g.layers.front().id] = false;
        g.layers.erase(g.layers.begin());
    }
    g.volume_count = 0;
    // The waiting answers are dropped, but their references still have to be given back.
    for (Deferred& d : g.deferred)
        if (ports->release) ports->release(d.to);
    g.deferred.clear();
    ReleaseMonitor();
    ClearMarks();
}

void aud_server_message(void* sender, std::uint16_t key, const std::uint8_t* payload, std::uint32_t length) {
    if (!ports || !payload) return;
    Outcome out;
    if (length >= 1) Handle(sender, key, payload, length, out);
    // Stays true when there is no response, so just a failed reply counts as a lost sender.
    bool sent = true;
    if (!out.response.empty())
        sent = ports->reply(sender, out.response.data(), static_cast<std::uint32_t>(out.response.size()));
    if (out.monitoring) {
        bool any = false;
        for (bool a : g.item_active) any = any || a;
        if (!sent) {
            DropMonitor();
        } else if (any) {
            // The new reference is taken before the old one is given back, because both may belong
            // to the same sender.
            void* kept = ports->keep ? ports->keep(sender) : sender;
            ReleaseMonitor();
            g.monitor = kept;
        } else {
            // No item is active any more, so the receiver is let go.
            ReleaseMonitor();
        }
    }
    // The sender gets its answer before the indications that came from the same request.
    for (const auto& ind : out.indications) send_indication(ind);
    Finish();
}

void aud_server_timer(std::uint8_t user) {
    if (!ports) return;
    switch (user) {
        case AUD_TIMER_RESTART:
            g.restart_due = true;
            control_pass(0);
            break;
        case AUD_TIMER_TEST_TONE: test_tone_off(); break;
        case AUD_TIMER_CLOCK:
            g.clock_off_pending = false;
            // The clock goes off when neither path is on, and in mode 15 even with a path on.
            if ((V(PATH_UL) != 1 && V(PATH_DL) != 1) || V(AUD_MODE) == 15) {
                if (g.clock_on && ports->clock) ports->clock(false);
                g.clock_on = false;
            }
            break;
        case AUD_TIMER_SWITCH_OFF:
            // The downlink may have been switched on since the timer was started; the switch-off
            // is then left out.
            if (V(PATH_DL) == 0) {
                g.switch_off_due = true;
                control_pass(0);
            }
            break;
        case AUD_TIMER_RAMP: control_pass(0x20); break;
        case AUD_TIMER_BIAS_OFF: control_pass(0x40); break;
        // Also sends the answers that AttributeSet deferred.
        case AUD_TIMER_HW_READY: hw_status(AUD_HW_STATUS_READY, 0); break;
        // The ready timer is set to half this time and stops it, so expiry means that ready did
        // not come. It is reported and the state left as it is.
        case AUD_TIMER_HW_CHECK:
            host::assert_report("Audio: ERROR: HW_BUSU_CHECK timer expired!", __FILE__, __LINE__);
            break;
        case AUD_TIMER_LOOP_HF:
        case AUD_TIMER_LOOP_ACC:
        case AUD_TIMER_LOOP_PLAIN: test_loop_timer(user); break;
        case AUD_TIMER_REPORT:
            // The previous attempt counts as ended, otherwise report_features would return at
            // once.
            g.report_in_progress = false;
            g.report_pending = true;
            report_features();
            break;
        default: host::assert_report("audio timer of a known user byte", __FILE__, __LINE__); break;
    }
    Finish();
}

// Copies the state into a plain structure, so the caller holds no pointer into g. Attribute values
// are those of the mode in force.
AudServerView aud_server_view() {
    AudServerView v{};
    for (std::uint8_t a = 0; a < AUD_ATTRIBUTES; ++a) v.value[a] = V(a);
    v.accessory_mode = g.accessory_mode;
    v.phone_state = g.phone_state;
    v.tone_state = g.tone_state;
    v.loops = g.loops;
    v.layers = static_cast<std::uint8_t>(g.layers.size());
    v.downlink_word = g.last_dl;
    v.uplink_word = g.last_ul;
    v.hw_busy = g.hw_busy;
    v.clock_on = g.clock_on;
    v.ramp_zero = g.ramp_zero;
    v.report_pending = g.report_pending;
    v.report_in_progress = g.report_in_progress;
    v.monitoring = g.monitor != nullptr;
    v.features_available = g.features_available;
    v.features_in_use = g.features_in_use;
    v.flags_supported = g.flags_supported;
    v.flags_active = g.flags_active;
    v.deferred = static_cast<std::uint8_t>(g.deferred.size());
    v.activity = g.activity;
    return v;
}

// Reads a per-mode value without switching to that mode. An unknown attribute gives 0, and an
// undefined mode or an attribute kept once falls back on the single record.
std::uint16_t aud_server_record_value(std::uint8_t attribute, std::uint8_t mode) {
    if (attribute >= AUD_ATTRIBUTES) return 0;
    const int array = kDefs[attribute].array;
    const std::uint8_t m = mode_index(mode);
    if (array < 0 || m == AUD_MODE_NOT_DEFINED) return g.single[attribute].cur;
    return g.per_mode[array][m].cur;
}
