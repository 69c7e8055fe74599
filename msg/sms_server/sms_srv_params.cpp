// SMS parameter sets and the server settings: the sets read from the SIM
// card at start-up and kept in a cache, read and written for the clients
// (0x14, 0x12), counted (0x16), with the default set of the settings record
// standing in for set 1 when the card fails; the server flag and the eight
// server entries of the settings record (0x18, 0x1A); the NVD server's
// change indication of the settings group.
#include <algorithm>
#include <cstring>

#include "os_mem.h"
#include "sms_srv_internal.h"

namespace {

constexpr std::uint8_t kSimSmsReply = 0xBD;
constexpr std::uint8_t kSimParamRead = 0x52, kSimParamWrite = 0x53;
constexpr std::uint8_t kSimCountReply = 0x24, kSimParamCount = 0x1F;
constexpr std::size_t kSimWriteLength = 70;
constexpr std::uint8_t kNvdSettingsGroup = 12;
constexpr std::uint8_t kIndicatorBits = 0x1F;

using Set = std::uint8_t[SMS_SRV_PARAM_SET_SIZE];

SmsSrvParamContext& Ctx(SMS_Server* s) { return s->ctx.params; }

// ---- Answers ----

void Reply(SMS_Server* s, std::uint8_t* m) { sms_srv_reply(s, s->client_proxy, m); }

std::int16_t End(SMS_Server* s) {
    sms_srv_client_release(s);
    return s->idle_state;
}

std::int16_t Short(SMS_Server* s, std::uint8_t id, std::uint8_t b2, std::uint8_t b3 = 0) {
    if (std::uint8_t* m = sms_srv_msg_new(SMS_SHORT_MSG_LENGTH, s->current_tid, id)) {
        m[2] = b2;
        m[3] = b3;
        Reply(s, m);
    }
    return End(s);
}

}  // namespace

std::uint8_t sms_srv_params_pid_shown(std::uint8_t pid) {
    if (pid <= 45) return pid;
    const bool known = (pid >= 48 && pid <= 50) || (pid >= 56 && pid <= 71) || pid == 95 ||
                       (pid >= 124 && pid <= 127) || pid >= 192;
    return known ? pid : 0;
}

std::uint8_t sms_srv_params_dcs_shown(std::uint8_t dcs) {
    if (dcs == 0) return 0;
    const bool reserved = (dcs >= 64 && dcs <= 191) || (dcs & 0xCC) == 0x0C || (dcs & 0xE4) == 0xC4 ||
                          (dcs & 0xF4) == 0xE4 || dcs > 247;
    return reserved ? 0 : dcs;
}

namespace {

// Appends an address sub-block 0x82 of `form` for the 12-byte field.
std::size_t AddressBlock(std::uint8_t* out, std::uint8_t form, const std::uint8_t* field) {
    std::size_t count = form == SMS_ADDRESS_CENTRE ? sms_sb_centre_address_bytes(field[0])
                                                   : sms_sb_party_address_bytes(field[0]);
    count = std::min(count, SMS_SRV_SET_ADDRESS);
    const std::size_t n = SMS_SB_ADDRESS_FIXED + count;
    out[0] = SMS_SB_ADDRESS;
    out[1] = static_cast<std::uint8_t>(sms_sb_padded(n));
    out[2] = form;
    out[3] = static_cast<std::uint8_t>(count);
    std::memcpy(out + SMS_SB_ADDRESS_FIXED, field, count);
    return sms_sb_padded(n);
}

// The read answer 0x15 with status 0 and the 0x0B of the current set.
std::int16_t ReadAnswer(SMS_Server* s) {
    const std::uint8_t* c = Ctx(s).current;
    std::uint8_t sb[8 + 16 + 16 + SMS_SB_NAME_FIXED + SMS_SRV_SET_NAME_MAX + 4] = {};
    std::size_t at = sizeof(SmsSbParameterSet);
    std::uint8_t nested = 0;
    const std::uint8_t indicators = c[SMS_SRV_SET_INDICATORS];
    if (!(indicators & SMS_PARAM_ABSENT_CENTRE)) {
        at += AddressBlock(sb + at, SMS_ADDRESS_CENTRE, c + SMS_SRV_SET_CENTRE);
        ++nested;
    }
    if (!(indicators & SMS_PARAM_ABSENT_DESTINATION)) {
        at += AddressBlock(sb + at, SMS_ADDRESS_PARTY, c + SMS_SRV_SET_DESTINATION);
        ++nested;
    }
    const std::size_t name = std::min<std::size_t>(c[SMS_SRV_SET_NAME_LENGTH], SMS_SRV_SET_NAME_MAX);
    if (name) {
        std::uint8_t* n = sb + at;
        n[0] = SMS_SB_NAME;
        n[1] = static_cast<std::uint8_t>(sms_sb_padded(SMS_SB_NAME_FIXED + name));
        n[2] = static_cast<std::uint8_t>(name);
        n[3] = 0;
        std::memcpy(n + SMS_SB_NAME_FIXED, c + SMS_SRV_SET_NAME, name);
        at += n[1];
        ++nested;
    }
    auto* p = reinterpret_cast<SmsSbParameterSet*>(sb);
    p->id = SMS_SB_PARAMETER_SET;
    p->length = static_cast<std::uint8_t>(at);
    p->set = c[SMS_SRV_SET_NUMBER];
    p->indicators = indicators;
    p->pid = sms_srv_params_pid_shown(c[SMS_SRV_SET_PID]);
    p->dcs = sms_srv_params_dcs_shown(c[SMS_SRV_SET_DCS]);
    p->vp = c[SMS_SRV_SET_VP];
    p->nested = nested;
    if (std::uint8_t* m = sms_srv_msg_new(sizeof(SmsParamsReadResp) + at, s->current_tid, SMS_PARAMS_READ_RESP)) {
        m[2] = SMS_PARAMS_DONE;
        m[3] = 1;
        std::memcpy(m + sizeof(SmsParamsReadResp), sb, at);
        Reply(s, m);
    }
    return End(s);
}

// ---- Sets ----

SmsSrvParamSet* Cached(SMS_Server* s, std::uint8_t set) {
    for (SmsSrvParamSet* c = Ctx(s).cache; c; c = c->next)
        if (c->bytes[SMS_SRV_SET_NUMBER] == set) return c;
    return nullptr;
}

// The current set overwrites the cached set of its number or is appended.
void CacheUpdate(SMS_Server* s) {
    SmsSrvParamContext& p = Ctx(s);
    if (SmsSrvParamSet* c = Cached(s, p.current[SMS_SRV_SET_NUMBER])) {
        std::memcpy(c->bytes, p.current, SMS_SRV_PARAM_SET_SIZE);
        return;
    }
    auto* n = static_cast<SmsSrvParamSet*>(os_block_alloc(sizeof(SmsSrvParamSet)));
    if (!n) {
        sms_srv_trace("no memory to keep parameter set %u", p.current[SMS_SRV_SET_NUMBER]);
        return;
    }
    n->next = nullptr;
    std::memcpy(n->bytes, p.current, SMS_SRV_PARAM_SET_SIZE);
    SmsSrvParamSet** at = &p.cache;
    while (*at) at = &(*at)->next;
    *at = n;
    ++p.cached;
}

// A SIM card's reply 0xBD 0x52 as a set (its number left as `out` has it);
// false when the reply failed.
bool FromSim(const std::uint8_t* r, std::size_t n, std::uint8_t* out) {
    if (!sms_srv_sim_ok(r, n)) return false;
    const auto at = [&](std::size_t i) -> std::uint8_t { return i < n ? r[i] : 0xFF; };
    out[SMS_SRV_SET_INDICATORS] = at(5);
    out[SMS_SRV_SET_PID] = at(6);
    out[SMS_SRV_SET_DCS] = at(7);
    out[SMS_SRV_SET_VP] = at(32);
    for (std::size_t i = 0; i < SMS_SRV_SET_ADDRESS; ++i) {
        out[SMS_SRV_SET_DESTINATION + i] = at(8 + i);
        out[SMS_SRV_SET_CENTRE + i] = at(20 + i);
    }
    // The name comes as a number of characters, its terminator among them.
    const std::size_t chars = at(33) == 0xFF ? 0 : at(33);
    std::memset(out + SMS_SRV_SET_NAME, 0, SMS_SRV_SET_NAME_MAX);
    std::size_t length = chars == 0 ? 0 : chars < 18 ? 2 * chars : SMS_SRV_SET_NAME_MAX;
    for (std::size_t i = 0; i < length; ++i) out[SMS_SRV_SET_NAME + i] = 36 + i < n ? r[36 + i] : 0;
    if (length >= 2) out[SMS_SRV_SET_NAME + length - 2] = out[SMS_SRV_SET_NAME + length - 1] = 0;
    out[SMS_SRV_SET_NAME_LENGTH] = static_cast<std::uint8_t>(length);
    return true;
}

// Replace (a read): every field of the source; from a whole set its number.
void Replace(std::uint8_t* current, const std::uint8_t* source, bool whole) {
    const std::uint8_t number = current[SMS_SRV_SET_NUMBER];
    std::memcpy(current, source, SMS_SRV_PARAM_SET_SIZE);
    if (!whole) current[SMS_SRV_SET_NUMBER] = number;
}

// Merge (a write): the fields the request left absent from the source when
// it has them, its name when the request has none; absent only what both
// lack; from a whole set its number.
void Merge(std::uint8_t* current, const std::uint8_t* source, bool whole) {
    const std::uint8_t req = current[SMS_SRV_SET_INDICATORS];
    const std::uint8_t src = source[SMS_SRV_SET_INDICATORS];
    const auto take = [&](std::uint8_t bit) { return (req & bit) && !(src & bit); };
    if (take(SMS_PARAM_ABSENT_PID)) current[SMS_SRV_SET_PID] = source[SMS_SRV_SET_PID];
    if (take(SMS_PARAM_ABSENT_DCS)) current[SMS_SRV_SET_DCS] = source[SMS_SRV_SET_DCS];
    if (take(SMS_PARAM_ABSENT_VP)) current[SMS_SRV_SET_VP] = source[SMS_SRV_SET_VP];
    if (take(SMS_PARAM_ABSENT_DESTINATION))
        std::memcpy(current + SMS_SRV_SET_DESTINATION, source + SMS_SRV_SET_DESTINATION, SMS_SRV_SET_ADDRESS);
    if (take(SMS_PARAM_ABSENT_CENTRE))
        std::memcpy(current + SMS_SRV_SET_CENTRE, source + SMS_SRV_SET_CENTRE, SMS_SRV_SET_ADDRESS);
    if (current[SMS_SRV_SET_NAME_LENGTH] == 0) {
        current[SMS_SRV_SET_NAME_LENGTH] = std::min<std::uint8_t>(source[SMS_SRV_SET_NAME_LENGTH],
                                                                  static_cast<std::uint8_t>(SMS_SRV_SET_NAME_MAX));
        std::memcpy(current + SMS_SRV_SET_NAME, source + SMS_SRV_SET_NAME, SMS_SRV_SET_NAME_MAX);
    }
    current[SMS_SRV_SET_INDICATORS] = static_cast<std::uint8_t>((req & src & kIndicatorBits) | 0xE0);
    if (whole) current[SMS_SRV_SET_NUMBER] = source[SMS_SRV_SET_NUMBER];
}

bool DefaultSet(std::uint8_t* out) { return sms_srv_settings_read(0, SMS_SRV_PARAM_SET_SIZE, out); }

// The current set cleared: 0xFF, no name.
void Clear(std::uint8_t* current) {
    std::memset(current, 0xFF, SMS_SRV_PARAM_SET_SIZE);
    current[SMS_SRV_SET_NAME_LENGTH] = 0;
}

// Copies the address bytes of a 0x82 into a 12-byte field (0 as its first
// byte when the address is empty).
void AddressTake(const std::uint8_t* sb, std::size_t length, std::uint8_t* field) {
    const std::size_t count = length > 3 ? sb[3] : 0;
    const std::size_t n = std::min({count, SMS_SRV_SET_ADDRESS, length > 4 ? length - 4 : std::size_t{0}});
    if (n == 0) {
        field[0] = 0;
        return;
    }
    std::memcpy(field, sb + SMS_SB_ADDRESS_FIXED, n);
}

// The write request's 0x0B into the current set, read only inside the
// sub-block and the request.
void WriteRequestRead(SMS_Server* s, const std::uint8_t* payload, std::size_t n) {
    SmsSrvParamContext& p = Ctx(s);
    constexpr std::size_t kAt = sizeof(SmsParamsWriteReq);
    if (n < kAt + sizeof(SmsSbParameterSet) || payload[3] == 0) {
        p.set = 0;  // no such set: answered status 2
        return;
    }
    const std::uint8_t* sb = payload + kAt;
    const std::size_t total = std::min<std::size_t>(sb[1], n - kAt);
    const auto& fixed = *reinterpret_cast<const SmsSbParameterSet*>(sb);
    p.set = fixed.set;
    std::uint8_t* c = p.current;
    c[SMS_SRV_SET_NUMBER] = fixed.set;
    c[SMS_SRV_SET_INDICATORS] = fixed.indicators;
    if (!(fixed.indicators & SMS_PARAM_ABSENT_PID)) c[SMS_SRV_SET_PID] = fixed.pid;
    if (!(fixed.indicators & SMS_PARAM_ABSENT_DCS)) c[SMS_SRV_SET_DCS] = fixed.dcs;
    if (!(fixed.indicators & SMS_PARAM_ABSENT_VP)) c[SMS_SRV_SET_VP] = fixed.vp;
    // The nested ones in order: the service centre, the destination (each
    // unless absent), then the name when there are more.
    std::size_t at = sizeof(SmsSbParameterSet);
    unsigned taken = 0;
    const auto next = [&](std::size_t* length) -> const std::uint8_t* {
        if (taken >= fixed.nested || at + 2 > total) return nullptr;
        const std::size_t l = sms_sb_length(sb + at, total - at);
        if (l == 0) return nullptr;
        const std::uint8_t* b = sb + at;
        at += l;
        ++taken;
        *length = l;
        return b;
    };
    std::size_t length = 0;
    unsigned addresses = 0;
    if (!(fixed.indicators & SMS_PARAM_ABSENT_CENTRE)) {
        ++addresses;
        if (const std::uint8_t* a = next(&length)) AddressTake(a, length, c + SMS_SRV_SET_CENTRE);
    }
    if (!(fixed.indicators & SMS_PARAM_ABSENT_DESTINATION)) {
        ++addresses;
        if (const std::uint8_t* a = next(&length)) AddressTake(a, length, c + SMS_SRV_SET_DESTINATION);
    }
    if (fixed.nested > addresses) {
        if (const std::uint8_t* name = next(&length)) {
            std::size_t bytes = length > 2 ? std::min<std::size_t>(name[2], SMS_SRV_SET_NAME_MAX) : 0;
            std::memset(c + SMS_SRV_SET_NAME, 0, SMS_SRV_SET_NAME_MAX);
            if (bytes < 3) {
                bytes = 2;
            } else {
                const std::size_t room = length > SMS_SB_NAME_FIXED ? length - SMS_SB_NAME_FIXED : 0;
                std::memcpy(c + SMS_SRV_SET_NAME, name + SMS_SB_NAME_FIXED, std::min(bytes, room));
            }
            c[SMS_SRV_SET_NAME + bytes - 2] = c[SMS_SRV_SET_NAME + bytes - 1] = 0;
            c[SMS_SRV_SET_NAME_LENGTH] = static_cast<std::uint8_t>(bytes);
        }
    }
}

// The SIM card's write request 0xBC 0x53 of the current set.
void SimWrite(SMS_Server* s) {
    const std::uint8_t* c = Ctx(s).current;
    std::uint8_t* m = sms_srv_msg_new(kSimWriteLength, s->current_tid, 0xBC);
    if (!m) return;
    std::memset(m + 2, 0xFF, kSimWriteLength - 2);
    m[2] = kSimParamWrite;
    m[3] = c[SMS_SRV_SET_NUMBER];
    m[4] = c[SMS_SRV_SET_INDICATORS];
    m[5] = c[SMS_SRV_SET_PID];
    m[6] = c[SMS_SRV_SET_DCS];
    m[7] = c[SMS_SRV_SET_VP];
    if (!(c[SMS_SRV_SET_INDICATORS] & SMS_PARAM_ABSENT_DESTINATION))
        std::memcpy(m + 8, c + SMS_SRV_SET_DESTINATION, SMS_SRV_SET_ADDRESS);
    if (!(c[SMS_SRV_SET_INDICATORS] & SMS_PARAM_ABSENT_CENTRE))
        std::memcpy(m + 20, c + SMS_SRV_SET_CENTRE, SMS_SRV_SET_ADDRESS);
    const std::size_t name = std::min<std::size_t>(c[SMS_SRV_SET_NAME_LENGTH], SMS_SRV_SET_NAME_MAX);
    std::uint8_t chars = 1;
    if (name >= 2) {
        chars = static_cast<std::uint8_t>(name / 2);
        std::memcpy(m + 36, c + SMS_SRV_SET_NAME, name);
    } else {
        m[36] = m[37] = 0;
    }
    // The count in byte 32, and in byte 33 where the SIM server reads it.
    m[32] = chars;
    m[33] = chars;
    sms_srv_request(s, SMS_SRV_SIM_RESOURCE, m);
}

std::int16_t AwaitSim(std::uint8_t id, std::uint8_t sub, std::int16_t state) {
    sms_srv_await_sim(id, sub);
    return state;
}

std::int16_t WriteSet(SMS_Server* s) {
    SimWrite(s);
    return AwaitSim(kSimSmsReply, kSimParamWrite, SMS_ST_WAIT_WRITE_SET);
}

// The set number known: read from the cache or the card, or write.
std::int16_t Serve(SMS_Server* s) {
    SmsSrvParamContext& p = Ctx(s);
    const bool read = p.kind == SMS_PARAMS_READ_REQ;
    if (p.set == 0 || p.set > s->param_set_count)
        return Short(s, read ? SMS_PARAMS_READ_RESP : SMS_PARAMS_WRITE_RESP, SMS_PARAMS_NO_SET);
    if (const SmsSrvParamSet* c = Cached(s, p.set)) {
        if (read) {
            Replace(p.current, c->bytes, true);
            CacheUpdate(s);
            return ReadAnswer(s);
        }
        Merge(p.current, c->bytes, true);
        return WriteSet(s);
    }
    sms_srv_sim_param_read(s, s->current_tid, p.set);
    return AwaitSim(kSimSmsReply, kSimParamRead, read ? SMS_ST_WAIT_READ_SET : SMS_ST_WAIT_READ_BEFORE_WRITE);
}

std::uint8_t CountFrom(const std::uint8_t* r, std::size_t n) {
    return sms_srv_sim_ok(r, n) && n > 4 && r[4] != 0 ? r[4] : 1;
}

// ---- Server settings ----

std::int16_t SettingWrite(SMS_Server* s, const std::uint8_t* r, std::size_t n) {
    const auto at = [&](std::size_t i) -> int { return i < n ? r[i] : -1; };
    s->setting_kind = static_cast<std::uint8_t>(std::max(at(2), 0));
    const std::uint8_t kind = s->setting_kind;
    const auto answer = [&](std::uint8_t status) { return Short(s, SMS_SETTING_WRITE_RESP, kind, status); };
    if (kind == SMS_SETTING_ENTRY) s->setting_entry = static_cast<std::uint8_t>(std::max(at(6), 0));
    const bool valid = (kind == SMS_SETTING_FLAG && at(6) >= 0) ||
                       (kind == SMS_SETTING_ENTRY && at(10) >= 0 && s->setting_entry >= 1 &&
                        s->setting_entry <= SMS_SERVER_ENTRIES);
    if (!valid) return answer(SMS_SETTING_INVALID);
    if (kind == SMS_SETTING_FLAG) {
        s->setting_flag = r[6];
        std::uint8_t stored = 0;
        if (!sms_srv_settings_read(SMS_SRV_SETTINGS_SERVER_FLAG, 1, &stored)) return answer(SMS_SETTING_FAILURE);
        s->flag_changed = stored != s->setting_flag;
        if (!sms_srv_settings_write(SMS_SRV_SETTINGS_SERVER_FLAG, 1, &s->setting_flag))
            return answer(SMS_SETTING_FAILURE);
        if (s->flag_changed) {
            if (std::uint8_t* ind = sms_srv_msg_new(SMS_SHORT_MSG_LENGTH, s->current_tid, SMS_FLAG_CHANGED_IND)) {
                ind[2] = s->setting_flag;
                sms_srv_indicate(s, ind);
            }
            s->flag_changed = 0;
        }
        return answer(SMS_SETTING_DONE);
    }
    const std::size_t offset = SMS_SRV_SETTINGS_ENTRIES + 4u * (s->setting_entry - 1u);
    std::uint8_t entry[4];
    if (!sms_srv_settings_read(offset, 4, entry)) return answer(SMS_SETTING_FAILURE);
    const std::uint8_t mask = r[7];
    entry[0] = static_cast<std::uint8_t>(entry[0] & mask);
    for (int b = 0; b < 3; ++b)
        if (!(mask & (1u << b))) entry[1 + b] = r[8 + b];
    if (!sms_srv_settings_write(offset, 4, entry)) return answer(SMS_SETTING_FAILURE);
    return answer(SMS_SETTING_DONE);
}

std::int16_t SettingRead(SMS_Server* s, const std::uint8_t* r, std::size_t n) {
    const int kind = n > 2 ? r[2] : -1;
    const int entry = n > 3 ? r[3] : -1;
    const bool valid = kind == SMS_SETTING_FLAG || (kind == SMS_SETTING_ENTRY && entry >= 1 && entry <= SMS_SERVER_ENTRIES);
    if (!valid) return Short(s, SMS_SETTING_READ_RESP, SMS_SETTING_INVALID);
    std::uint8_t bytes[4];
    if (kind == SMS_SETTING_FLAG) {
        if (!sms_srv_settings_read(SMS_SRV_SETTINGS_SERVER_FLAG, 1, bytes))
            return Short(s, SMS_SETTING_READ_RESP, SMS_SETTING_FAILURE);
        if (std::uint8_t* m = sms_srv_msg_new(sizeof(SmsSettingReadResp) + sizeof(SmsSbServerFlag), s->current_tid,
                                              SMS_SETTING_READ_RESP)) {
            m[3] = 1;
            auto* sb = reinterpret_cast<SmsSbServerFlag*>(m + sizeof(SmsSettingReadResp));
            sb->id = SMS_SB_SERVER_FLAG;
            sb->length = SMS_SERVER_FLAG_SB_LENGTH;
            sb->value = bytes[0];
            Reply(s, m);
        }
        return End(s);
    }
    if (!sms_srv_settings_read(SMS_SRV_SETTINGS_ENTRIES + 4u * static_cast<unsigned>(entry - 1), 4, bytes))
        return Short(s, SMS_SETTING_READ_RESP, SMS_SETTING_FAILURE);
    if (std::uint8_t* m = sms_srv_msg_new(sizeof(SmsSettingReadResp) + sizeof(SmsSbServerEntry), s->current_tid,
                                          SMS_SETTING_READ_RESP)) {
        m[3] = 1;
        auto* sb = reinterpret_cast<SmsSbServerEntry*>(m + sizeof(SmsSettingReadResp));
        sb->id = SMS_SB_SERVER_ENTRY;
        sb->length = SMS_SERVER_ENTRY_SB_LENGTH;
        sb->entry = static_cast<std::uint8_t>(entry);
        std::memcpy(sb->bytes, bytes, 4);
        Reply(s, m);
    }
    return End(s);
}

}  // namespace

// ---- Entry points ----

void sms_srv_params_reset(SMS_Server* server) {
    sms_srv_params_cache_free(server);
    SmsSrvParamContext& p = Ctx(server);
    Clear(p.current);
    p.kind = 0;
    p.request = nullptr;
    p.set = 0;
    p.cached = 0;
}

void sms_srv_params_prepare(SMS_Server* server) {
    SmsSrvParamContext& p = Ctx(server);
    sms_srv_params_cache_free(server);
    Clear(p.current);
    p.current[SMS_SRV_SET_NUMBER] = 1;
    p.set = 1;
    p.kind = SMS_PARAMS_READ_REQ;
}

bool sms_srv_params_from_sim(SMS_Server* server, const std::uint8_t* reply, std::size_t n) {
    Set set;
    std::memcpy(set, Ctx(server).current, sizeof set);
    if (!FromSim(reply, n, set)) return false;
    Replace(Ctx(server).current, set, false);
    return true;
}

bool sms_srv_params_default_load(SMS_Server* server) {
    Set set;
    if (!DefaultSet(set)) return false;
    Replace(Ctx(server).current, set, true);
    return true;
}

void sms_srv_params_cache_add(SMS_Server* server) { CacheUpdate(server); }

void sms_srv_params_cache_free(SMS_Server* server) {
    SmsSrvParamContext& p = Ctx(server);
    while (SmsSrvParamSet* c = p.cache) {
        p.cache = c->next;
        os_block_dealloc(c);
    }
    p.cached = 0;
}

std::int16_t sms_srv_params_start(SMS_Server* s, void* proxy, std::uint8_t* payload, std::uint16_t key,
                                  SmsSrvInput input) {
    const std::size_t n = sms_srv_msg_size(payload);
    if ((key >> 8) == SMS_SRV_NVD_RESOURCE) {
        // The settings group changed under the server: a flag a client set
        // to 1 is taken back, the stored byte left as it is.
        if (n > 2 && payload[2] == kNvdSettingsGroup && s->setting_flag == 1) {
            s->setting_flag = 0;
            if (std::uint8_t* ind = sms_srv_msg_new(SMS_SHORT_MSG_LENGTH, s->current_tid, SMS_FLAG_CHANGED_IND))
                sms_srv_indicate(s, ind);
        }
        sms_srv_msg_free(payload);
        return s->idle_state;
    }
    sms_srv_client_take(s, proxy);
    s->current_tid = input.tid;
    SmsSrvParamContext& p = Ctx(s);
    std::int16_t next = s->idle_state;
    switch (input.id) {
        case SMS_SETTING_WRITE_REQ:
            next = SettingWrite(s, payload, n);
            break;
        case SMS_SETTING_READ_REQ:
            next = SettingRead(s, payload, n);
            break;
        case SMS_PARAMS_COUNT_REQ:
            p.kind = SMS_PARAMS_COUNT_REQ;
            if (s->param_set_count == 0) {
                sms_srv_sim_param_count(s, s->current_tid);
                next = AwaitSim(kSimCountReply, kSimParamCount, SMS_ST_WAIT_COUNT_ONLY);
            } else {
                next = Short(s, SMS_PARAMS_COUNT_RESP, 0, s->param_set_count);
            }
            break;
        case SMS_PARAMS_READ_REQ:
        case SMS_PARAMS_WRITE_REQ:
            if (!s->params_loaded) {
                next = Short(s, SMS_PARAMS_READ_RESP, SMS_PARAMS_NOT_READ);
                break;
            }
            Clear(p.current);
            p.kind = static_cast<std::uint8_t>(input.id);
            if (input.id == SMS_PARAMS_READ_REQ) {
                p.set = n > 2 ? payload[2] : 0;
                p.current[SMS_SRV_SET_NUMBER] = p.set;
            } else {
                WriteRequestRead(s, payload, n);
            }
            if (s->param_set_count == 0) {
                sms_srv_sim_param_count(s, s->current_tid);
                next = AwaitSim(kSimCountReply, kSimParamCount, SMS_ST_WAIT_REQUEST_COUNT);
            } else {
                next = Serve(s);
            }
            break;
        default:
            next = End(s);
            break;
    }
    sms_srv_msg_free(payload);
    return next;
}

std::int16_t sms_srv_params_step(SMS_Server* s, void*, std::uint8_t* payload, std::uint16_t, SmsSrvInput input,
                                 std::int16_t state) {
    if (input.primitive) {
        sms_srv_primitive_free(payload);
        return state;
    }
    const std::size_t n = sms_srv_msg_size(payload);
    SmsSrvParamContext& p = Ctx(s);
    const bool ok = sms_srv_sim_ok(payload, n);
    std::int16_t next = s->idle_state;
    switch (state) {
        case SMS_ST_WAIT_COUNT_ONLY:
            s->param_set_count = CountFrom(payload, n);
            next = Short(s, SMS_PARAMS_COUNT_RESP, 0, s->param_set_count);
            break;
        case SMS_ST_WAIT_REQUEST_COUNT:
            s->param_set_count = CountFrom(payload, n);
            next = Serve(s);
            break;
        case SMS_ST_WAIT_READ_SET: {
            Set source;
            std::memcpy(source, p.current, sizeof source);
            if (ok && FromSim(payload, n, source)) {
                Replace(p.current, source, false);
            } else if (!(p.set == 1 && DefaultSet(source))) {
                next = Short(s, SMS_PARAMS_READ_RESP, SMS_PARAMS_FAILURE);
                break;
            } else {
                Replace(p.current, source, true);
            }
            CacheUpdate(s);
            next = ReadAnswer(s);
            break;
        }
        case SMS_ST_WAIT_READ_BEFORE_WRITE: {
            Set source;
            std::memcpy(source, p.current, sizeof source);
            if (ok && FromSim(payload, n, source)) {
                Merge(p.current, source, false);
            } else if (p.set == 1 && DefaultSet(source)) {
                Merge(p.current, source, true);
            } else {
                next = Short(s, SMS_PARAMS_WRITE_RESP, SMS_PARAMS_FAILURE);
                break;
            }
            next = WriteSet(s);
            break;
        }
        case SMS_ST_WAIT_WRITE_SET:
            if (ok || (p.set == 1 && sms_srv_settings_write(0, SMS_SRV_PARAM_SET_SIZE, p.current))) {
                CacheUpdate(s);
                next = Short(s, SMS_PARAMS_WRITE_RESP, SMS_PARAMS_DONE);
            } else {
                next = Short(s, SMS_PARAMS_WRITE_RESP, SMS_PARAMS_FAILURE);
            }
            break;
        default:
            next = End(s);
            break;
    }
    sms_srv_msg_free(payload);
    return next;
}
