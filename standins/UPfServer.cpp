/*
 * Keeps a table of user profile settings, serves it over the message system and lets other code
 * inspect or change it directly. MessageIn records a request and passes it to Handle, which picks
 * the operation by the second byte and returns the answer and indications as plain bytes. The
 * request functions take the store as a parameter and send nothing, so upf_server_standin_handle
 * can run them without a message. g_store and g_requests are shared under g_lock, which MessageIn
 * releases before it sends.
 */
#include "UPfServer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "StandinServer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kHeader = 4;
constexpr std::uint32_t kReadItem = 4;
constexpr std::uint32_t kSubBlockHead = 8;
constexpr std::uint8_t kReadItemId = 1, kReadAnswerId = 2, kWriteItemId = 3, kWriteAnswerId = 4;

// ---- The profiles ----

struct Profile {
    std::array<Bytes, UPF_SETTINGS> settings;
    bool own_name = false;
};

// Active and previous are profile numbers starting at 1, so an index into profiles is the number
// minus one. The timed flag decides whether a further timed activation may overwrite previous.
struct Store {
    std::array<Profile, UPF_PROFILES> profiles;
    std::uint8_t active = 1;
    std::uint8_t previous = 1;
    bool timed = false;  // the last activation was a timed one
    bool fail = false;
};

const char16_t* const kNames[UPF_PROFILES] = {u"Normal", u"Silent", u"Meeting", u"Outdoor", u"Pager"};

// The loop breaks only after appending the character, so the terminator is included: u"Pager"
// gives 12 bytes. Copying with memcpy keeps the host byte order.
Bytes NameBytes(const char16_t* name) {
    Bytes b;
    for (const char16_t* c = name;; ++c) {
        std::uint8_t two[2];
        std::memcpy(two, c, 2);
        b.insert(b.end(), two, two + 2);
        if (!*c) break;
    }
    return b;
}

// Profile must be 1 to UPF_PROFILES, since the tables are indexed by profile - 1 without a check.
// DefaultOf(4, 4) reads kVolume[3] and returns {4}.
Bytes DefaultOf(std::uint8_t profile, std::uint8_t setting) {
    const unsigned i = profile - 1u;
    static constexpr std::uint8_t kToneLevel[] = {2, 0, 0, 3, 0};
    static constexpr std::uint8_t kRingingType[] = {0, 5, 3, 1, 5};
    static constexpr std::uint8_t kVolume[] = {2, 0, 0, 4, 2};
    static constexpr std::uint8_t kMessageTone[] = {1, 0, 1, 2, 1};
    static constexpr std::uint8_t kVibrating[] = {0, 1, 1, 1, 1};
    static constexpr std::uint8_t kOnOff[] = {1, 0, 0, 1, 0};
    switch (setting) {
    case 0: return {kToneLevel[i]};
    case 1: return {profile};
    case 2: return {kRingingType[i]};
    case 3: return {0, 0, 0, 0, 0, 0, 0, 7};  // the tone server's default ringing tone
    case 4: return {kVolume[i]};
    case 5: return {kMessageTone[i]};
    case 6: return {kVibrating[i]};
    case 7: return {kOnOff[i]};
    case 8: return {UPF_ALERT_FOR_ALL};
    case 11: return {};  // read from the active profile
    case 12: return NameBytes(kNames[i]);
    default: return {0};
    }
}

void Defaults(Store& s) {
    for (std::uint8_t p = 1; p <= UPF_PROFILES; ++p) {
        Profile& profile = s.profiles[p - 1];
        for (std::uint8_t k = 0; k < UPF_SETTINGS; ++k) profile.settings[k] = DefaultOf(p, k);
        profile.own_name = false;
    }
    s.active = s.previous = 1;
    s.timed = false;
    s.fail = false;
}

Store MakeStore() {
    Store s;
    Defaults(s);
    return s;
}

// Guards g_store and g_requests. It is not recursive, so code that holds it must use the Store
// helpers above and not the public functions that lock it again.
std::mutex g_lock;
std::vector<Bytes> g_requests;
Store g_store = MakeStore();
ConnLayer g_server;

// 0 for a profile byte that names none.
std::uint8_t ProfileOf(const Store& s, std::uint8_t profile) {
    if (profile == UPF_PROFILE_ACTIVE) return s.active;
    return profile >= 1 && profile <= UPF_PROFILES ? profile : 0;
}

// Expects a profile already resolved by ProfileOf and a setting below UPF_SETTINGS. The active
// profile comes from s.active whichever profile was asked for, because its slot in settings is
// never filled.
Bytes Value(const Store& s, std::uint8_t profile, std::uint8_t setting) {
    if (setting == UPF_SETTING_ACTIVE_PROFILE) return {s.active};
    return s.profiles[profile - 1].settings[setting];
}

// The data length travels in one byte, so data must stay below 256 bytes. Indication(3, 11, {3})
// gives 0, 0x0B, 3, 11, 0, 0, 0, 1, 3.
Bytes Indication(std::uint8_t profile, std::uint8_t setting, const Bytes& data) {
    Bytes m = {0, UPF_SETTING_CHANGED_IND, profile, setting, 0, 0, 0, static_cast<std::uint8_t>(data.size())};
    m.insert(m.end(), data.begin(), data.end());
    return m;
}

// Stores the bytes; the indication when they changed a setting of the
// active profile.
void Keep(Store& s, std::uint8_t profile, std::uint8_t setting, Bytes bytes, UpfStandinOutput& out) {
    Bytes& kept = s.profiles[profile - 1].settings[setting];
    // Writing the value already stored ends here: the request still succeeds, but subscribers hear
    // nothing.
    if (kept == bytes) return;
    kept = std::move(bytes);
    // The profile here is the resolved number, so a request addressed to 0xFF is announced under
    // the real profile. The data is read from kept because bytes has been moved from.
    if (profile == s.active) out.after.push_back(Indication(profile, setting, kept));
}

bool Writable(std::uint8_t setting) { return setting != 1 && setting != 9 && setting != UPF_SETTING_ACTIVE_PROFILE; }

// ---- Names ----

std::size_t Characters(const Bytes& name) { return name.size() / 2 - 1; }

// A name's bytes: even, 2 to 34, ending in the terminator (and only there).
std::uint8_t NameStatus(const std::uint8_t* data, std::uint8_t length) {
    if (length < 2 || length > UPF_NAME_MAX_BYTES || length % 2) return UPF_STATUS_BAD_LENGTH;
    for (std::uint8_t i = 0; i + 2 <= length; i += 2) {
        const bool zero = data[i] == 0 && data[i + 1] == 0;
        // The zero unit must coincide with the last position. With length 6, only i = 4 may hold
        // it, so both an early terminator and a missing one are refused.
        if (zero != (i + 2 == length)) return UPF_STATUS_OUT_OF_RANGE;
    }
    return UPF_STATUS_DONE;
}

// ---- Values ----

// The status of a value for a writable setting below 15 other than the
// name.
std::uint8_t ValueStatus(std::uint8_t setting, const std::uint8_t* data, std::uint8_t length) {
    if (setting == 3) return length == 8 ? UPF_STATUS_DONE : UPF_STATUS_BAD_LENGTH;
    // This setting takes two forms: an 8-byte tone reference, whose contents are not examined, or
    // a single byte from 0 to 4.
    if (setting == 5) {
        if (length == 8) return UPF_STATUS_DONE;
        if (length != 1) return UPF_STATUS_BAD_LENGTH;
        return data[0] <= 4 ? UPF_STATUS_DONE : UPF_STATUS_OUT_OF_RANGE;
    }
    if (length != 1) return UPF_STATUS_BAD_LENGTH;
    const std::uint8_t v = data[0];
    bool in = true;
    // Settings without a case, such as 10, 13 and 14, accept any byte. WriteOne has already turned
    // away those that are not writable and handled the name itself.
    switch (setting) {
    case 0: in = v <= 3; break;
    case 2: in = v <= 3 || v == 5; break;
    case 4: in = v <= 4; break;
    case 6: in = v <= 2; break;
    case 7: in = v <= 2; break;
    case 8: in = v <= 31 || v == UPF_ALERT_FOR_ALL; break;
    default: break;
    }
    return in ? UPF_STATUS_DONE : UPF_STATUS_OUT_OF_RANGE;
}

// ---- Requests ----

UpfStandinOutput Read(Store& s, const std::uint8_t* p, std::uint32_t length) {
    UpfStandinOutput out;
    std::uint32_t items = length >= kHeader ? p[3] : 0;
    // The claimed count is cut to the whole items present: a length of 11 with a count of 3 leaves
    // (11 - 4) / 4 = 1. The inner min keeps the unsigned subtraction from wrapping on a request
    // shorter than the header.
    items = std::min<std::uint32_t>(items, (length - std::min(length, kHeader)) / kReadItem);
    Bytes& a = out.answer;
    a = {p[0], UPF_SETTINGS_READ_RESP, 0, static_cast<std::uint8_t>(items)};
    for (std::uint32_t i = 0; i < items; ++i) {
        const std::uint8_t* item = p + kHeader + i * kReadItem;
        const std::uint8_t setting = item[3];
        const std::uint8_t profile = ProfileOf(s, item[2]);
        std::uint8_t status = UPF_STATUS_DONE;
        if (item[0] != kReadItemId || item[1] != kReadItem) status = UPF_STATUS_BAD_SUB_BLOCK;
        else if (!profile) status = UPF_STATUS_BAD_PROFILE;
        else if (setting >= UPF_SETTINGS) status = UPF_STATUS_BAD_SETTING;
        // Value indexes without checks, so it may run only once the profile and setting have
        // passed the tests above.
        const Bytes data = status == UPF_STATUS_DONE ? Value(s, profile, setting) : Bytes{0};
        // Rounds the sub-block up to a multiple of 4. The name "Silent" takes 14 bytes, so 8 + 14
        // = 22 becomes 24 and the resize below adds two zeros, while the data length field still
        // says 14.
        const std::uint32_t size = (kSubBlockHead + data.size() + 3) / 4 * 4;
        const std::uint8_t own = profile && s.profiles[profile - 1].own_name ? 1 : 0;
        const std::size_t at = a.size();
        a.insert(a.end(), {kReadAnswerId, static_cast<std::uint8_t>(size), setting, status, item[2], own, 0,
                           static_cast<std::uint8_t>(data.size())});
        a.insert(a.end(), data.begin(), data.end());
        a.resize(at + size, 0);
    }
    return out;
}

// One write sub-block's status, its value stored when it is 1.
std::uint8_t WriteOne(Store& s, const std::uint8_t* b, UpfStandinOutput& out) {
    // Reads the eight head bytes and then the data, so Write must first have checked that the
    // sub-block lies inside the request.
    const std::uint8_t setting = b[2];
    const std::uint8_t profile = ProfileOf(s, b[3]);
    const std::uint8_t length = b[7];
    const std::uint8_t* data = b + kSubBlockHead;
    if (b[0] != kWriteItemId) return UPF_STATUS_BAD_SUB_BLOCK;
    if (!profile) return UPF_STATUS_BAD_PROFILE;
    if (setting >= UPF_SETTINGS) return UPF_STATUS_BAD_SETTING;
    if (!Writable(setting)) return UPF_STATUS_NOT_WRITABLE;
    if (setting == UPF_SETTING_NAME) {
        const std::uint8_t st = NameStatus(data, length);
        if (st != UPF_STATUS_DONE) return st;
        // The storage failure is tested after the value checks, so a malformed name keeps its own
        // status, and before any assignment, so a failing store stays unchanged.
        if (s.fail) return UPF_STATUS_STORAGE;
        const Bytes given(data, data + length);
        const Bytes standard = DefaultOf(profile, UPF_SETTING_NAME);
        // A flagged write of "Silent" to profile 2 equals the default and so does not count as an
        // own name. The flag and the text are updated together so that they agree.
        const bool own = b[4] != 0 && Characters(given) > 0 && given != standard;
        s.profiles[profile - 1].own_name = own;
        Keep(s, profile, setting, own ? given : standard, out);
        return UPF_STATUS_DONE;
    }
    const std::uint8_t st = ValueStatus(setting, data, length);
    if (st != UPF_STATUS_DONE) return st;
    if (s.fail) return UPF_STATUS_STORAGE;
    Keep(s, profile, setting, Bytes(data, data + length), out);
    return UPF_STATUS_DONE;
}

UpfStandinOutput Write(Store& s, const std::uint8_t* p, std::uint32_t length) {
    UpfStandinOutput out;
    const std::uint32_t count = length >= kHeader ? p[3] : 0;
    Bytes items;
    std::uint32_t answered = 0;
    std::uint32_t at = kHeader;
    // The bound guarantees that the eight head bytes can be read, including b[1] and b[7], which
    // the fit test needs.
    for (std::uint32_t i = 0; i < count && at + kSubBlockHead <= length; ++i) {
        const std::uint8_t* b = p + at;
        // A sub-block longer than its data needs is taken; one shorter, or
        // reaching past the request, cannot be stepped over.
        const bool fits = b[1] >= kSubBlockHead + b[7] && at + b[1] <= length;
        const std::uint8_t status = fits ? WriteOne(s, b, out) : UPF_STATUS_BAD_SUB_BLOCK;
        items.insert(items.end(), {kWriteAnswerId, 8, b[2], b[3], status, 0, 0, 0});
        ++answered;
        // Without a usable length the start of the next sub-block is unknown, so this one is
        // answered and the scan stops. Other errors, such as a bad setting, let it continue.
        if (!fits) break;
        // A sub-block that fits is at least eight bytes long, so the scan always moves forward.
        at += b[1];
    }
    // Built after the scan because the number answered can be smaller than the count requested.
    out.answer = {p[0], UPF_SETTINGS_WRITE_RESP, 0, static_cast<std::uint8_t>(answered)};
    out.answer.insert(out.answer.end(), items.begin(), items.end());
    return out;
}

UpfStandinOutput Activate(Store& s, const std::uint8_t* p, std::uint32_t length) {
    UpfStandinOutput out;
    std::uint8_t status = UPF_STATUS_DONE;
    // Handle guarantees only two bytes, so p[2] and p[3] are read only after the length test. The
    // profile byte must be valid even for a return activation, which takes its target from
    // s.previous.
    const std::uint8_t profile = length >= 4 ? ProfileOf(s, p[2]) : 0;
    const std::uint8_t mode = length >= 4 ? p[3] : 0;
    if (length < 4) status = UPF_STATUS_BAD_LENGTH;
    else if (!profile) status = UPF_STATUS_BAD_PROFILE;
    else if (mode != UPF_ACTIVATE_NORMAL && mode != UPF_ACTIVATE_TIMED && mode != UPF_ACTIVATE_PREVIOUS)
        status = UPF_STATUS_OUT_OF_RANGE;
    else if (s.fail) status = UPF_STATUS_STORAGE;
    if (status == UPF_STATUS_DONE) {
        const std::uint8_t was = s.active;
        // Active and previous swap: from active 3 and previous 1, a return gives active 1 and
        // previous 3, and a second return undoes it.
        if (mode == UPF_ACTIVATE_PREVIOUS) {
            s.active = s.previous;
            s.previous = was;
            s.timed = false;
        } else if (mode == UPF_ACTIVATE_TIMED) {
            // A timed profile over a timed one keeps the profile from
            // before the first.
            if (!s.timed) s.previous = was;
            // Starting from profile 1, timed 2 and then timed 3 leaves previous at 1, so a return
            // goes back to 1 and not to 2.
            s.active = profile;
            s.timed = true;
        } else {
            // Activating the profile already active must not touch previous, or a return would
            // have nowhere else to go. It still ends a timed activation.
            if (profile != was) s.previous = was;
            s.active = profile;
            s.timed = false;
        }
        // The outcome is compared, not the mode, so an activation that ends on the same profile is
        // answered without an indication.
        if (s.active != was) out.before.push_back(Indication(s.active, UPF_SETTING_ACTIVE_PROFILE, {s.active}));
    }
    out.answer = {p[0], UPF_ACTIVATE_RESP, status, 0};
    return out;
}

UpfStandinOutput Reset(Store& s, const std::uint8_t* p, std::uint32_t length) {
    UpfStandinOutput out;
    std::uint8_t status = UPF_STATUS_DONE;
    const std::uint8_t profile = length >= 4 ? ProfileOf(s, p[2]) : 0;
    const std::uint8_t setting = length >= 4 ? p[3] : 0;
    if (length < 4) status = UPF_STATUS_BAD_LENGTH;
    else if (!profile) status = UPF_STATUS_BAD_PROFILE;
    else if (setting >= UPF_SETTINGS) status = UPF_STATUS_BAD_SETTING;
    else if (!Writable(setting)) status = UPF_STATUS_NOT_WRITABLE;
    else if (s.fail) status = UPF_STATUS_STORAGE;
    if (status == UPF_STATUS_DONE) {
        // Cleared along with the text, otherwise the default name would be reported as the
        // profile's own.
        if (setting == UPF_SETTING_NAME) s.profiles[profile - 1].own_name = false;
        Keep(s, profile, setting, DefaultOf(profile, setting), out);
    }
    out.answer = {p[0], UPF_SETTING_RESET_RESP, status, 0};
    return out;
}

// Dispatches on the second byte. An empty output means there is nothing to send, which MessageIn
// recognises by the empty answer. When s is g_store, the caller must hold g_lock.
UpfStandinOutput Handle(Store& s, const std::uint8_t* p, std::uint32_t length) {
    if (!p || length < 2) return {};
    switch (p[1]) {
    case UPF_SETTINGS_READ_REQ: return Read(s, p, length);
    case UPF_SETTINGS_WRITE_REQ: return Write(s, p, length);
    case UPF_ACTIVE_REQ: return {{}, {p[0], UPF_ACTIVE_RESP, 1, s.active}, {}};
    case UPF_ACTIVATE_REQ: return Activate(s, p, length);
    case UPF_SETTING_RESET_REQ: return Reset(s, p, length);
    default: return {};
    }
}

// ---- The server ----

std::uint8_t* Message(const Bytes& b) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(b.size()));
    if (m) std::memcpy(m, b.data(), b.size());
    return m;
}

// Each indication gets its own message; one that cannot be allocated is skipped and the rest still
// go out.
void Indicate(const std::vector<Bytes>& list) {
    for (const Bytes& b : list)
        if (std::uint8_t* m = Message(b)) CM_ComMgr_SendInd(&g_server, m);
}

// Here a2 is the payload and a1 the connection to answer. Without a1 the request is still recorded
// and carried out and its indications are sent, but no answer is.
OocWord MessageIn(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    auto* p = reinterpret_cast<std::uint8_t*>(a2);
    if (!p) return 0;
    const std::uint32_t length = kmf_payload_available(p);
    UpfStandinOutput out;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_requests.emplace_back(p, p + length);
        out = Handle(g_store, p, length);
    }
    // The output owns its bytes and the request was copied, so nothing refers to the payload any
    // more.
    CM_KMFMes_Free(p);
    Indicate(out.before);
    if (!out.answer.empty() && a1) {
        if (std::uint8_t* answer = Message(out.answer))
            ConnLayer_SendResponse(reinterpret_cast<void*>(a1), o, answer);
    }
    Indicate(out.after);
    return 0;
}

const OocEvent kEvents[] = {{CL_MESSAGE_IN, MessageIn}, {0, nullptr}};
const OocClass UpfStandin_Class = {&UpfStandin_Class, &ConnLayer_Class, kEvents, 1, sizeof(ConnLayer), "UPfServer"};

}  // namespace

void* upf_server_standin_create(std::uint16_t object) {
    return standin_conn_start(&g_server, &UpfStandin_Class, object, UPF_SERVER_RESOURCE);
}

void upf_server_standin_delete() { standin_conn_stop(&g_server); }

// Replaces the stored bytes with one byte, without range checks or an indication.
void upf_server_standin_setting_set(std::uint8_t setting, std::uint8_t value) {
    if (setting >= UPF_SETTINGS || setting == UPF_SETTING_ACTIVE_PROFILE) return;
    std::lock_guard<std::mutex> lock(g_lock);
    g_store.profiles[g_store.active - 1].settings[setting] = {value};
}

// Must be called without g_lock held, since the setter takes it. The value is stored before the
// message is allocated, so a false result for lack of a message leaves the new value in place.
bool upf_server_standin_indicate(std::uint8_t setting, std::uint8_t value) {
    if (!upf_server_standin_registered()) return false;
    upf_server_standin_setting_set(setting, value);
    std::uint8_t* m = Message(Indication(UPF_PROFILE_ACTIVE, setting, {value}));
    if (!m) return false;
    CM_ComMgr_SendInd(&g_server, m);
    return true;
}

bool upf_server_standin_registered() {
    return g_server.cls == &UpfStandin_Class && g_server.app_index != COMMMGR_NOT_REGISTERED_INDEX;
}

// Returns a copy made under the lock, so the caller can examine it while further requests arrive.
std::vector<std::vector<std::uint8_t>> upf_server_standin_requests() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_requests;
}

void upf_server_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_requests.clear();
    Defaults(g_store);
}

std::vector<std::uint8_t> upf_server_standin_profile_setting(std::uint8_t profile, std::uint8_t setting) {
    std::lock_guard<std::mutex> lock(g_lock);
    const std::uint8_t p = ProfileOf(g_store, profile);
    if (!p || setting >= UPF_SETTINGS) return {};
    return Value(g_store, p, setting);
}

bool upf_server_standin_own_name(std::uint8_t profile) {
    std::lock_guard<std::mutex> lock(g_lock);
    const std::uint8_t p = ProfileOf(g_store, profile);
    return p && g_store.profiles[p - 1].own_name;
}

std::uint8_t upf_server_standin_active() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_store.active;
}

std::uint8_t upf_server_standin_previous() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_store.previous;
}

// Skips the checks a write request goes through, leaves the own-name flag alone and sends nothing.
// The limit of 240 plus the 8-byte head makes 248, which fits the length byte that Read fills in.
void upf_server_standin_profile_setting_set(std::uint8_t profile, std::uint8_t setting,
                                            const std::vector<std::uint8_t>& bytes) {
    std::lock_guard<std::mutex> lock(g_lock);
    const std::uint8_t p = ProfileOf(g_store, profile);
    if (!p || setting >= UPF_SETTINGS || setting == UPF_SETTING_ACTIVE_PROFILE) return;
    // An answer's sub-block gives its length in a byte.
    g_store.profiles[p - 1].settings[setting].assign(bytes.begin(), bytes.begin() + std::min<std::size_t>(bytes.size(), 240));
}

void upf_server_standin_storage_fail(bool fail) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_store.fail = fail;
}

// Changes the shared store like a real request but does not add to g_requests. A length beyond 32
// bits is capped so that it cannot wrap to a small number.
UpfStandinOutput upf_server_standin_handle(const std::uint8_t* payload, std::size_t length) {
    std::lock_guard<std::mutex> lock(g_lock);
    return Handle(g_store, payload, static_cast<std::uint32_t>(std::min<std::size_t>(length, 0xFFFFFFFFu)));
}
