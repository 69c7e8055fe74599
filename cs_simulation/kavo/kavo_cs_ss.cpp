#include "kavo_cs_ss.h"

#include <cstring>

#include "ss_server_net.h"
#include "gsm_lib.h"
#include "os_mem.h"

const std::uint8_t ss_sim_group_codes[SS_SIM_GROUPS] = {11, 13, 16, 24, 25, 89};

namespace {

SsNetworkState state;

// ---- Forwarding types ----

constexpr std::uint16_t kForwardingCodes[SS_SIM_FORWARDING_TYPES] = {SS_CODE_CFU, SS_CODE_CFB, SS_CODE_CFNRY,
                                                                      SS_CODE_CFNRC};
constexpr unsigned kCfu = 0;
constexpr unsigned kNoReply = 2;

int ForwardingType(std::uint16_t code) {
    for (unsigned t = 0; t < SS_SIM_FORWARDING_TYPES; ++t)
        if (kForwardingCodes[t] == code) return static_cast<int>(t);
    return -1;
}

bool IsForwardingCode(std::uint16_t code) {
    return code == SS_CODE_ALL_FORWARDING || code == SS_CODE_ALL_COND_FORWARDING || ForwardingType(code) >= 0;
}

// Whether SS code `code` covers forwarding type `t`: all forwarding covers
// the four, all conditional forwarding the three conditional ones.
bool Covers(std::uint16_t code, unsigned t) {
    if (code == SS_CODE_ALL_FORWARDING) return true;
    if (code == SS_CODE_ALL_COND_FORWARDING) return t != kCfu;
    return ForwardingType(code) == static_cast<int>(t);
}

bool IsBarringCode(std::uint16_t code) {
    switch (code) {
    case SS_CODE_BAOC:
    case SS_CODE_BOIC:
    case SS_CODE_BOIC_EXHC:
    case SS_CODE_BAIC:
    case SS_CODE_BIC_ROAM:
    case SS_CODE_ALL_BARRING:
    case SS_CODE_OUTGOING_BARRING:
    case SS_CODE_INCOMING_BARRING:
        return true;
    default:
        return false;
    }
}

bool HasNumber(unsigned t, unsigned group) { return state.forwarding[t].number_length[group] != 0; }

bool NoReplyTimeValid(std::uint8_t seconds) { return seconds != 0 && seconds <= 30 && seconds % 5 == 0; }

// ---- Forwarders to the SS server ----

const SsSimTap* tap = nullptr;

void SendResult(std::uint8_t operation, std::uint16_t ss_code, SsResultRecord* record) {
    if (tap) tap->result(operation, ss_code, record);
    ss_net_service_result(operation, ss_code, record);
}
void SendError(std::uint8_t error, void* record) {
    if (tap) tap->error(error, record);
    ss_net_error_kind2(error, record);
}
void SendUssd(UssdRecord* record) {
    if (tap) tap->ussd(record);
    ss_net_ussd_result(record);
}
void SendNotify(SsNotifyRecord* record) {
    if (tap) tap->notify(record);
    ss_net_notify(record);
}
void SendInfo(std::uint8_t* record) {
    if (tap) tap->info(record);
    ss_net_raw_result(record);
}

// The text answer: the text in GSM codes one to a byte, coding scheme 0x44.
constexpr unsigned kTextAnswerMax = 182;
void SendText(const char* text) {
    auto* copy = static_cast<std::uint8_t*>(os_block_alloc(kTextAnswerMax + 1));
    auto* record = static_cast<UssdRecord*>(os_block_alloc(sizeof(UssdRecord)));
    if (!copy || !record) {
        os_block_dealloc(copy);
        os_block_dealloc(record);
        return;
    }
    std::memset(copy, 0, kTextAnswerMax + 1);
    std::size_t n = std::strlen(text);
    if (n > kTextAnswerMax) n = kTextAnswerMax;
    std::memcpy(copy, text, n);
    gsm_alphabet_convert(GSM_CONVERT_TO_GSM, copy, static_cast<std::uint16_t>(n));
    *record = UssdRecord{0x44, USSD_TYPE_NOTIFY, copy, static_cast<std::uint8_t>(n)};
    SendUssd(record);
}

// ---- Records ----

SsResultRecord* NewRecord(std::uint8_t fill, std::uint8_t kind) {
    auto* record = static_cast<SsResultRecord*>(os_block_alloc(SS_RESULT_RECORD_SIZE));
    if (!record) return nullptr;
    std::memset(record, fill, SS_RESULT_RECORD_SIZE);
    record->kind = kind;
    return record;
}

void Info() {
    if (std::uint8_t* text = ss_sim_info_text()) SendInfo(text);
}

// The information text, then the result.
void Answer(std::uint8_t operation, std::uint16_t ss_code, SsResultRecord* record) {
    Info();
    SendResult(operation, ss_code, record);
}

void Error(std::uint8_t error) { SendError(error, nullptr); }

void ErrorNothingRegistered() {
    auto* extra = static_cast<SsErrorRecord*>(os_block_alloc(sizeof(SsErrorRecord)));
    if (extra) *extra = SsErrorRecord{1, 0};
    SendError(SS_ERROR_NOTHING_REGISTERED, extra);
}

// Kind 0, form 2: the SS data of call waiting.
void AnswerWaiting(std::uint8_t operation, std::uint8_t status, std::uint8_t basic_service) {
    SsResultRecord* record = NewRecord(0, SS_KIND_RESULT);
    if (record) {
        record->result.form = SS_FORM_DATA;
        SsData& data = record->result.data;
        data.flags = basic_service ? 3 | SS_DATA_BASIC_SERVICE_LIST : 3;
        data.ss_code = SS_CODE_CW;
        data.status = status;
        if (basic_service) {
            data.basic_service_count = 1;
            data.basic_service = basic_service;
        }
    }
    Answer(operation, SS_CODE_CW, record);
}

void FillFeature(SsForwardingFeature& f, std::uint8_t flags, std::uint8_t basic_service, std::uint8_t status,
                 const std::uint8_t* number, std::uint8_t length) {
    f.flags = flags;
    f.basic_service = basic_service;
    f.status = status;
    std::memcpy(f.number, number, SS_NUMBER_SIZE);
    f.number_length = length;
}

void SetForwardingHead(SsResultRecord* record, std::uint16_t ss_code) {
    record->result.form = SS_FORM_FORWARDING;
    record->result.forwarding.flags = 3;
    record->result.forwarding.ss_code = ss_code;
    record->result.forwarding.count = 0;
}

// A password text of the SS server: 4 characters.
bool SamePassword(const char* a, const char* b) { return std::memcmp(a, b, SS_PASSWORD_SIZE) == 0; }

bool PasswordRegistered() {
    for (char c : state.password)
        if (c) return true;
    return false;
}

// ---- Operations ----

void Erase(std::uint16_t ss_code, std::uint8_t basic_service) {
    if (!IsForwardingCode(ss_code)) return;
    const std::uint8_t m = ss_sim_group_mask(basic_service) & ~SS_GROUP_SHORT_MESSAGES_BIT;
    if (!m) return Error(SS_ERROR_NO_GROUP);
    for (unsigned t = 0; t < SS_SIM_FORWARDING_TYPES; ++t) {
        if (!Covers(ss_code, t)) continue;
        SsForwardingState& f = state.forwarding[t];
        f.active &= static_cast<std::uint8_t>(~m);
        for (unsigned g = 0; g < SS_SIM_GROUPS; ++g) {
            if (!ss_sim_group_match(basic_service, ss_sim_group_codes[g])) continue;
            std::memset(f.number[g], 0, SS_NUMBER_SIZE);
            f.number_length[g] = 0;
        }
    }
    SsResultRecord* record = nullptr;
    if (basic_service) {
        record = NewRecord(0, SS_KIND_RESULT);
        if (record) {
            SetForwardingHead(record, ss_code);
            record->result.forwarding.count = 1;
            SsForwardingFeature& f = record->result.forwarding.features[0];
            f.flags = SS_FEATURE_BASIC_SERVICE | SS_FEATURE_STATUS;
            f.basic_service = basic_service;
            f.status = SS_STATUS_PROVISIONED;
        }
    }
    Answer(SS_RESULT_ERASE, ss_code, record);
}

void Activate(std::uint16_t ss_code, const char* password, std::uint8_t basic_service) {
    std::uint8_t m = ss_sim_group_mask(basic_service);
    if (IsForwardingCode(ss_code) || ss_code == SS_CODE_CW) m &= ~SS_GROUP_SHORT_MESSAGES_BIT;
    if (IsBarringCode(ss_code)) {
        if (!ss_sim_password_check(password)) return Error(SS_ERROR_PASSWORD);
        const std::uint8_t clear = static_cast<std::uint8_t>(~m);
        switch (ss_code) {
        case SS_CODE_BAOC:
            state.barring_all_outgoing |= m;
            state.barring_international &= clear;
            state.barring_international_except_home &= clear;
            break;
        case SS_CODE_BOIC:
            state.barring_international |= m;
            state.barring_all_outgoing &= clear;
            state.barring_international_except_home &= clear;
            break;
        case SS_CODE_BOIC_EXHC:
            state.barring_international_except_home |= m;
            state.barring_all_outgoing &= clear;
            state.barring_international &= clear;
            break;
        case SS_CODE_BAIC:
            state.barring_all_incoming |= m;
            state.barring_incoming_roaming &= clear;
            break;
        case SS_CODE_BIC_ROAM:
            state.barring_incoming_roaming |= m;
            state.barring_all_incoming &= clear;
            break;
        default:  // the group codes change nothing
            break;
        }
        return Answer(SS_RESULT_ACTIVATE, ss_code, nullptr);
    }
    if (IsForwardingCode(ss_code)) {
        SsResultRecord* record = NewRecord(0, SS_KIND_RESULT);
        if (!record) return;
        SetForwardingHead(record, ss_code);
        switch (ss_sim_forwarding_activate(ss_code, record, basic_service)) {
        case 0:
            return Answer(SS_RESULT_ACTIVATE, ss_code, record);
        case SS_ERROR_NOTHING_REGISTERED:
            os_block_dealloc(record);
            return ErrorNothingRegistered();
        default:
            os_block_dealloc(record);
            return Error(SS_ERROR_CFU_ACTIVE);
        }
    }
    if (ss_code == SS_CODE_CW) {
        if (!m) return Error(SS_ERROR_NO_GROUP);
        state.waiting |= m;
        return AnswerWaiting(SS_RESULT_ACTIVATE, SS_STATUS_ACTIVE, basic_service);
    }
}

void Deactivate(std::uint16_t ss_code, const char* password, std::uint8_t basic_service) {
    std::uint8_t m = ss_sim_group_mask(basic_service);
    if (IsForwardingCode(ss_code) || ss_code == SS_CODE_CW) m &= ~SS_GROUP_SHORT_MESSAGES_BIT;
    const bool barring = IsBarringCode(ss_code);
    if (barring && !ss_sim_password_check(password)) return Error(SS_ERROR_PASSWORD);
    if (!m) return Error(SS_ERROR_NO_GROUP);
    const std::uint8_t clear = static_cast<std::uint8_t>(~m);
    const bool all = ss_code == SS_CODE_ALL_BARRING;
    const bool outgoing = all || ss_code == SS_CODE_OUTGOING_BARRING;
    const bool incoming = all || ss_code == SS_CODE_INCOMING_BARRING;
    if (outgoing || ss_code == SS_CODE_BAOC) state.barring_all_outgoing &= clear;
    if (outgoing || ss_code == SS_CODE_BOIC) state.barring_international &= clear;
    if (outgoing || ss_code == SS_CODE_BOIC_EXHC) state.barring_international_except_home &= clear;
    if (incoming || ss_code == SS_CODE_BAIC) state.barring_all_incoming &= clear;
    if (incoming || ss_code == SS_CODE_BIC_ROAM) state.barring_incoming_roaming &= clear;

    bool touched = false;
    bool any = false;
    bool equal = true;
    std::uint8_t first = 0;
    for (unsigned t = 0; t < SS_SIM_FORWARDING_TYPES; ++t) {
        if (!Covers(ss_code, t)) continue;
        touched = true;
        state.forwarding[t].active &= clear;
        const std::uint8_t r = ss_sim_registered_groups(kForwardingCodes[t], m);
        if (!r) continue;
        if (!any) first = r;
        else if (r != first) equal = false;
        any = true;
    }
    if (!touched) {
        if (ss_code == SS_CODE_CW) {
            state.waiting &= clear;
            return AnswerWaiting(SS_RESULT_DEACTIVATE, SS_STATUS_PROVISIONED, basic_service);
        }
        if (barring) return Answer(SS_RESULT_DEACTIVATE, ss_code, nullptr);
        return;
    }
    if (!any) return ErrorNothingRegistered();
    SsResultRecord* record = nullptr;
    if (equal && (first & 0x1B) != 0x1B) {
        record = NewRecord(0xFF, SS_KIND_RESULT);
        if (record) {
            SetForwardingHead(record, ss_code);
            std::uint8_t n = 0;
            for (unsigned g = 0; g < SS_SIM_GROUPS; ++g) {
                if (!(first >> g & 1)) continue;
                SsForwardingFeature& f = record->result.forwarding.features[n++];
                f.flags = SS_FEATURE_BASIC_SERVICE | SS_FEATURE_STATUS;
                f.basic_service = ss_sim_group_codes[g];
                f.status = SS_STATUS_REGISTERED;
            }
            record->result.forwarding.count = n;
        }
    }
    Answer(SS_RESULT_DEACTIVATE, ss_code, record);
}

void Interrogate(std::uint16_t ss_code, std::uint8_t basic_service) {
    SsResultRecord* record = NewRecord(0xFF, SS_KIND_INTERROGATION);
    if (!record) return;
    switch (ss_code) {
    case SS_CODE_CLIP:
        record->result.form = SS_FORM_STATUS;
        record->result.status = state.clip_provisioned ? SS_STATUS_ACTIVE : SS_STATUS_PROVISIONED;
        break;
    case SS_CODE_CLIR:
        record->result.form = SS_FORM_RESTRICTION;
        record->result.restriction.status = state.clir_provisioned ? SS_STATUS_ACTIVE : SS_STATUS_PROVISIONED;
        record->result.restriction.option = state.clir_option;
        break;
    case SS_CODE_COLP:
        ss_sim_interrogation_result(state.colp_provisioned, record, basic_service, 0);
        break;
    case SS_CODE_COLR:
        ss_sim_interrogation_result(state.colr_provisioned, record, basic_service, 0);
        break;
    case SS_CODE_BAOC:
        ss_sim_interrogation_result(state.barring_all_outgoing, record, basic_service, 0);
        break;
    case SS_CODE_BOIC:
        ss_sim_interrogation_result(state.barring_international, record, basic_service, 0);
        break;
    case SS_CODE_BOIC_EXHC:
        ss_sim_interrogation_result(state.barring_international_except_home, record, basic_service, 0);
        break;
    case SS_CODE_BAIC:
        ss_sim_interrogation_result(state.barring_all_incoming, record, basic_service, 0);
        break;
    case SS_CODE_BIC_ROAM:
        ss_sim_interrogation_result(state.barring_incoming_roaming, record, basic_service, 0);
        break;
    case SS_CODE_CW:
        ss_sim_interrogation_result(state.waiting, record, basic_service, 0);
        break;
    default:
        if (const int t = ForwardingType(ss_code); t >= 0)
            ss_sim_interrogation_result(state.forwarding[t].active, record, basic_service, ss_code);
        break;
    }
    Answer(SS_RESULT_INTERROGATE, ss_code, record);
}

// ---- USSD ----

// "*#123" followed by '#' or '1' to '4'.
struct UssdTestEntry {
    bool coded;
    std::uint8_t dcs;
    const std::uint8_t* data;
    std::uint8_t length;
};
const char kReply[] = "USSD reply from network";
const std::uint8_t kUcs2[] = {0x03, 0x9B, 0x03, 0x9C, 0x03, 0x9D};
const char kSent[] = "USSD string sent from network";
// kSent packed 7-bit (29 septets in 26 octets): its characters are their own
// GSM codes.
struct SentPacked {
    std::uint8_t octets[26];
    SentPacked() {
        gsm_pack_7bit(octets, reinterpret_cast<const std::uint8_t*>(kSent), sizeof kSent - 1);
    }
};
const SentPacked kSentPacked;
const UssdTestEntry kTestTable[5] = {
    {true, 0x44, reinterpret_cast<const std::uint8_t*>(kReply), sizeof kReply - 1},
    {true, 0x48, kUcs2, sizeof kUcs2},
    {true, 0x40, kSentPacked.octets, sizeof kSentPacked.octets},
    {true, 0x0F, kSentPacked.octets, sizeof kSentPacked.octets},
    {false, 0, reinterpret_cast<const std::uint8_t*>(kSent), sizeof kSent - 1},
};

const char kUsage[] =
    "USSD usage - *32202# to receive ussd error, *7097# for timeout, *7073# - for empty, *701# for notify, "
    "*702# for request, *703# for reply.";

struct DialogueRow {
    std::uint8_t state;
    const char* input;  // empty: anything else
    std::uint8_t next;
};
const DialogueRow kDialogue[13] = {
    {1, "1", 2}, {1, "2", 3}, {1, "3", 4}, {1, "", 1}, {2, "B", 1}, {2, "E", 0}, {2, "", 2},
    {3, "B", 1}, {3, "E", 0}, {3, "", 3}, {4, "B", 1}, {4, "E", 0}, {4, "", 4},
};
const char* const kDialogueTexts[5] = {"Bye!", "Menu: 1-Item 2-Item 3-Item", "Item1: B-back E-exit",
                                       "Item2: B-back E-exit", "Item3: B-back E-exit"};
const char kChooseMenu[] = "Choose one of 1,2,3 !";
const char kChooseItem[] = "Choose one of B,E !";

bool StartsWith(const char* text, const char* prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

// A packed-text answer of `type` and coding scheme `dcs`.
void SendPacked(const char* text, std::uint8_t type, std::uint8_t dcs) {
    std::uint8_t length = 0;
    std::uint8_t* data = ussd_sim_pack_text(text, &length);
    auto* record = static_cast<UssdRecord*>(os_block_alloc(sizeof(UssdRecord)));
    if (!data || !record) {
        os_block_dealloc(data);
        os_block_dealloc(record);
        return;
    }
    *record = UssdRecord{dcs, type, data, length};
    SendUssd(record);
}

void SendCoded(const UssdTestEntry& entry) {
    auto* data = static_cast<std::uint8_t*>(os_block_alloc(entry.length));
    auto* record = static_cast<UssdRecord*>(os_block_alloc(sizeof(UssdRecord)));
    if (!data || !record) {
        os_block_dealloc(data);
        os_block_dealloc(record);
        return;
    }
    std::memcpy(data, entry.data, entry.length);
    *record = UssdRecord{entry.dcs, USSD_TYPE_FINAL, data, entry.length};
    SendUssd(record);
}

void UssdTestCode(char selector) {
    int index = -1;
    if (selector == '#') index = 0;
    else if (selector >= '1' && selector <= '4') index = selector - '0';
    if (index < 0) {  // the table has no entry for it
        Info();
        return SendText(kUsage);
    }
    const UssdTestEntry& entry = kTestTable[index];
    if (!entry.coded) {
        Info();
        return SendText(reinterpret_cast<const char*>(entry.data));
    }
    if (entry.dcs <= 0x0F || entry.dcs == 0x40 || entry.dcs == 0x44) {
        Info();
        return SendCoded(entry);
    }
    Error(SS_ERROR_USSD);
}

void Ussd(const char* text, std::uint8_t dcs) {
    if (!state.ussd_support) return Error(SS_ERROR_USSD);
    if (state.ussd_state) {
        const char* answer = ussd_sim_dialogue_step(text);
        Info();
        return SendPacked(answer, state.ussd_state ? USSD_TYPE_REQUEST : USSD_TYPE_FINAL, dcs);
    }
    if (StartsWith(text, "*32202#")) return Error(SS_ERROR_USSD);
    if (StartsWith(text, "*7097#")) return;  // the SS server's supervision ends the request
    if (StartsWith(text, "*701#")) {
        Info();
        return SendPacked("USSD NOTIFY", USSD_TYPE_NOTIFY, dcs);
    }
    if (StartsWith(text, "*703#")) {
        Info();
        return SendPacked("USSD MO REPLY", USSD_TYPE_FINAL, dcs);
    }
    if (StartsWith(text, "*702#")) {
        state.ussd_state = 1;
        Info();
        return SendPacked(kDialogueTexts[1], USSD_TYPE_REQUEST, dcs);
    }
    if (StartsWith(text, "*#123")) return UssdTestCode(text[5]);
    if (StartsWith(text, "*7073#")) {
        Info();
        return SendUssd(nullptr);
    }
    Info();
    SendText(kUsage);
}

void ResetState() {
    state = SsNetworkState{};
    for (unsigned g = 0; g < SS_SIM_GROUPS; ++g) state.no_reply_time[g] = 30;
    state.clir_provisioned = 1;
    state.clir_option = 2;
    state.ussd_support = 1;
}

struct StartState {
    StartState() { ResetState(); }
} start_state;

}  // namespace

// ---- Groups ----

std::uint8_t ss_sim_group_mask(std::uint8_t basic_service) {
    switch (basic_service) {
    case 0: return 0x1F;
    case 10: return 0x07;
    case 11: return 0x01;
    case 13: return 0x02;
    case 16: return 0x04;
    case 19: return 0x03;
    case 20: return 0x18;
    case 24: return 0x08;
    case 25: return 0x10;
    case 89: return 0x20;
    default: return 0;
    }
}

bool ss_sim_group_match(std::uint8_t basic_service, std::uint8_t group_code) {
    switch (basic_service) {
    case 0: return group_code != 89;
    case 10: return group_code == 11 || group_code == 13 || group_code == 16;
    case 19: return group_code == 11 || group_code == 13;
    case 20: return group_code == 24 || group_code == 25;
    default: return group_code == basic_service;
    }
}

// ---- Records of their own ----

void ss_sim_notify_fill(SsNotifyRecord* record, std::uint16_t ss_code, std::uint8_t ss_status) {
    std::memset(record, 0, sizeof *record);
    record->present = SS_NOTIFY_CODE_PRESENT | SS_NOTIFY_STATUS_PRESENT;
    record->ss_code = ss_code;
    record->ss_status = ss_status;
}

std::uint8_t* ss_sim_info_text() {
    auto* text = static_cast<std::uint8_t*>(os_block_alloc(SS_INFO_TEXT_SIZE));
    if (!text) return nullptr;
    for (unsigned i = 0; i < 250; ++i) text[i] = static_cast<std::uint8_t>('0' + (i + 1) % 10);
    for (unsigned i = 0; i < 5; ++i) text[250 + i] = static_cast<std::uint8_t>('A' + i);
    return text;
}

// ---- Requests ----

void ss_sim_operation(std::uint8_t operation, std::uint16_t ss_code, char* password, std::uint8_t basic_service) {
    switch (operation) {
    case SS_OP_ERASE: Erase(ss_code, basic_service); break;
    case SS_OP_ACTIVATE: Activate(ss_code, password, basic_service); break;
    case SS_OP_DEACTIVATE: Deactivate(ss_code, password, basic_service); break;
    case SS_OP_INTERROGATE: Interrogate(ss_code, basic_service); break;
    default: break;
    }
    os_block_dealloc(password);
}

void ss_sim_register(std::uint16_t ss_code, std::uint8_t* number, std::uint8_t number_length,
                     std::uint8_t* subaddress, std::uint8_t, std::uint8_t no_reply_time,
                     std::uint8_t basic_service) {
    std::uint8_t digits[SS_NUMBER_SIZE] = {};
    if (number) std::memcpy(digits, number, SS_NUMBER_SIZE);
    os_block_dealloc(number);
    os_block_dealloc(subaddress);
    const std::uint8_t length = number_length > SS_NUMBER_SIZE ? SS_NUMBER_SIZE : number_length;

    std::uint8_t m = ss_sim_group_mask(basic_service) & ~SS_GROUP_SHORT_MESSAGES_BIT;
    if (!m) return Error(SS_ERROR_NO_GROUP);
    if (ss_code != SS_CODE_ALL_FORWARDING && ss_code != SS_CODE_CFU) {
        m &= static_cast<std::uint8_t>(~state.forwarding[kCfu].active);
        if (!m) return Error(SS_ERROR_CFU_ACTIVE);
    }
    for (unsigned t = 0; t < SS_SIM_FORWARDING_TYPES; ++t) {
        if (!Covers(ss_code, t)) continue;
        SsForwardingState& f = state.forwarding[t];
        f.active |= m;
        for (unsigned g = 0; g < SS_SIM_GROUPS; ++g) {
            if (!(m >> g & 1)) continue;
            std::memcpy(f.number[g], digits, SS_NUMBER_SIZE);
            f.number_length[g] = length;
            if (t == kNoReply && NoReplyTimeValid(no_reply_time)) state.no_reply_time[g] = no_reply_time;
        }
    }
    SsResultRecord* record = NewRecord(0xFF, SS_KIND_RESULT);
    if (record) {
        SetForwardingHead(record, ss_code);
        record->result.forwarding.count = 1;
        SsForwardingFeature& f = record->result.forwarding.features[0];
        std::uint8_t flags = basic_service ? 7 : 6;
        const bool timed = (ss_code == SS_CODE_ALL_COND_FORWARDING || ss_code == SS_CODE_CFNRY) && no_reply_time;
        if (timed) {
            flags |= SS_FEATURE_NO_REPLY_TIME;
            f.no_reply_time = no_reply_time;
        }
        FillFeature(f, flags, basic_service, SS_STATUS_REGISTERED_ACTIVE_ONLY, digits, length);
    }
    Answer(SS_RESULT_REGISTER, ss_code, record);
}

void ss_sim_password_register(std::uint16_t ss_code, char* old_password, char* new_password,
                              char* new_password_again) {
    const bool ok = ss_sim_password_check(old_password) && new_password && new_password_again &&
                    SamePassword(new_password, new_password_again);
    if (ok) {
        std::memcpy(state.password, new_password, SS_PASSWORD_SIZE);
        SsResultRecord* record = NewRecord(0, SS_KIND_PASSWORD);
        if (record) std::memcpy(record->password.password, new_password, SS_PASSWORD_SIZE);
        Answer(SS_RESULT_PASSWORD, ss_code, record);
    } else {
        Error(SS_ERROR_PASSWORD);
    }
    os_block_dealloc(old_password);
    os_block_dealloc(new_password);
    os_block_dealloc(new_password_again);
}

void ss_sim_tap_set(const SsSimTap* t) { tap = t; }

void ussd_sim_cancel() {}

void ussd_sim_request(std::uint32_t, std::uint8_t* string, std::uint8_t length, std::uint8_t dcs) {
    // n octets carry n + n / 7 septets.
    std::uint8_t text[255 + 255 / 7 + 1] = {};
    std::uint16_t septets = 0;
    if (string) {
        septets = static_cast<std::uint16_t>(length + length / 7);
        gsm_unpack_7bit(text, string, septets);
        if (length % 7 == 0 && septets && text[septets - 1] == '\r') --septets;
        text[septets] = 0;
        gsm_alphabet_convert(GSM_CONVERT_TO_PHONE, text, septets);
    }
    os_block_dealloc(string);
    Ussd(reinterpret_cast<const char*>(text), dcs);
}

// ---- Function keys ----

void kavo_ss_notify_cfu() {
    auto* record = static_cast<SsNotifyRecord*>(os_block_alloc(sizeof(SsNotifyRecord)));
    if (!record) return;
    ss_sim_notify_fill(record, SS_CODE_CFU, SS_STATUS_REGISTERED_ACTIVE);
    SendNotify(record);
}

void kavo_ussd_network_notify() { SendPacked("USSD notification received", USSD_TYPE_NOTIFY, 0x0F); }

void kavo_ussd_support_toggle() { state.ussd_support = !state.ussd_support; }

// ---- Steps ----

bool ss_sim_password_check(const char* password) {
    if (!PasswordRegistered()) return true;
    return password && SamePassword(password, state.password);
}

std::uint8_t ss_sim_forwarding_activate(std::uint16_t ss_code, SsResultRecord* record, std::uint8_t basic_service) {
    const std::uint8_t g = ss_sim_group_mask(basic_service);
    const std::uint8_t d = g & ~SS_GROUP_SHORT_MESSAGES_BIT;
    int first_group = -1;
    unsigned first_type = 0;
    std::uint8_t activated = 0;
    bool conflict = false;
    auto activate = [&](unsigned t, unsigned i) {
        state.forwarding[t].active |= static_cast<std::uint8_t>(1u << i);
        activated |= static_cast<std::uint8_t>(1u << i);
        if (first_group < 0 || static_cast<int>(i) < first_group) {
            first_group = static_cast<int>(i);
            first_type = t;
        }
    };
    for (unsigned t = 0; t < SS_SIM_FORWARDING_TYPES; ++t) {
        if (!Covers(ss_code, t)) continue;
        for (unsigned i = 0; i < SS_SIM_GROUPS; ++i) {
            if (!(d >> i & 1) || !HasNumber(t, i)) continue;
            const bool blocked = t != kCfu && (state.forwarding[kCfu].active >> i & 1);
            if (!blocked || ss_code == SS_CODE_ALL_FORWARDING) activate(t, i);
            else conflict = true;
        }
    }
    const bool timed = ss_code == SS_CODE_ALL_COND_FORWARDING || ss_code == SS_CODE_CFNRY;
    SsForwardingInfo& info = record->result.forwarding;
    if (activated != d) {
        std::uint8_t n = 0;
        for (int i = first_group; i >= 0 && i < static_cast<int>(SS_SIM_GROUPS); ++i) {
            const SsForwardingState& f = state.forwarding[first_type];
            if (!HasNumber(first_type, static_cast<unsigned>(i))) continue;
            SsForwardingFeature& feature = info.features[n++];
            FillFeature(feature, 7, ss_sim_group_codes[i], SS_STATUS_REGISTERED_ACTIVE, f.number[i], f.number_length[i]);
            if (timed) {
                feature.flags |= SS_FEATURE_NO_REPLY_TIME;
                feature.no_reply_time = state.no_reply_time[i];
            }
        }
        info.count = n;
    } else if (activated) {
        const SsForwardingState& f = state.forwarding[first_type];
        SsForwardingFeature& feature = info.features[0];
        FillFeature(feature, basic_service ? 7 : 6, basic_service ? ss_sim_group_codes[first_group] : 0,
                    SS_STATUS_REGISTERED_ACTIVE, f.number[first_group], f.number_length[first_group]);
        if (timed) {
            feature.flags |= SS_FEATURE_NO_REPLY_TIME;
            feature.no_reply_time = state.no_reply_time[first_group];
        }
        info.count = 1;
    }
    if (conflict) return SS_ERROR_CFU_ACTIVE;
    return activated ? 0 : SS_ERROR_NOTHING_REGISTERED;
}

std::uint8_t ss_sim_registered_groups(std::uint16_t ss_code, std::uint8_t mask) {
    const int t = ForwardingType(ss_code);
    if (t < 0) return 0;
    std::uint8_t r = 0;
    for (unsigned i = 0; i < SS_SIM_GROUPS; ++i)
        if ((mask >> i & 1) && HasNumber(static_cast<unsigned>(t), i)) r |= static_cast<std::uint8_t>(1u << i);
    return r;
}

void ss_sim_interrogation_result(std::uint8_t mask, SsResultRecord* record, std::uint8_t basic_service,
                                 std::uint16_t forwarding_code) {
    SsFormResult& r = record->result;
    if (!forwarding_code) {
        std::uint8_t n = 0;
        for (unsigned i = 0; i < SS_SIM_GROUPS; ++i)
            if (mask >> i & 1) r.groups.codes[n++] = ss_sim_group_codes[i];
        if (n) {
            r.form = SS_FORM_GROUPS;
            r.groups.count = n;
        } else {
            r.form = SS_FORM_STATUS;
            r.status = SS_STATUS_PROVISIONED;
        }
        return;
    }
    const std::uint8_t n = ss_sim_forwarding_features(mask, r.features.features, basic_service, forwarding_code);
    if (n) {
        r.form = SS_FORM_FEATURES;
        r.features.count = n;
    } else {
        r.form = SS_FORM_STATUS;
        r.status = (mask & ss_sim_group_mask(basic_service)) ? SS_STATUS_ALL : SS_STATUS_PROVISIONED;
    }
}

std::uint8_t ss_sim_forwarding_features(std::uint8_t mask, SsForwardingFeature* features, std::uint8_t basic_service,
                                        std::uint16_t forwarding_code) {
    const int t = ForwardingType(forwarding_code);
    if (t < 0) return 0;
    const SsForwardingState& f = state.forwarding[t];
    std::uint8_t n = 0;
    for (unsigned i = 0; i < SS_SIM_GROUPS; ++i) {
        const bool in_mask = mask >> i & 1;
        if (!in_mask && !HasNumber(static_cast<unsigned>(t), i)) continue;
        if (!ss_sim_group_match(basic_service, ss_sim_group_codes[i])) continue;
        const bool cfu_active = state.forwarding[kCfu].active >> i & 1;
        if (cfu_active && !(mask == 0 && i == 0) && t != static_cast<int>(kCfu)) continue;
        SsForwardingFeature& feature = features[n++];
        const bool no_reply = t == static_cast<int>(kNoReply);
        FillFeature(feature, no_reply ? 55 : 7, ss_sim_group_codes[i],
                    in_mask ? SS_STATUS_REGISTERED_ACTIVE : SS_STATUS_REGISTERED, f.number[i], f.number_length[i]);
        if (no_reply) feature.no_reply_time = state.no_reply_time[i];
    }
    return n;
}

std::uint8_t* ussd_sim_pack_text(const char* text, std::uint8_t* length) {
    *length = 0;
    std::size_t count = std::strlen(text);
    if (count > 255) count = 255;
    std::uint8_t codes[255];
    std::memcpy(codes, text, count);
    gsm_alphabet_convert(GSM_CONVERT_TO_GSM, codes, static_cast<std::uint16_t>(count));
    std::uint8_t packed[(255 * 7 + 7) / 8];
    const std::uint16_t n = gsm_pack_7bit(packed, codes, static_cast<std::uint16_t>(count));
    if (n && n % 7 == 0 && count % 8 != 0) packed[n - 1] |= 0x1A;
    auto* block = static_cast<std::uint8_t*>(os_block_alloc(n ? n : 1));
    if (!block) return nullptr;
    std::memcpy(block, packed, n);
    *length = static_cast<std::uint8_t>(n);
    return block;
}

const char* ussd_sim_dialogue_step(const char* text) {
    for (const DialogueRow& row : kDialogue) {
        if (row.state == state.ussd_state && row.input[0] && std::strcmp(row.input, text) == 0) {
            state.ussd_state = row.next;
            return kDialogueTexts[row.next];
        }
    }
    return state.ussd_state == 1 ? kChooseMenu : kChooseItem;
}

// ---- State ----

const SsNetworkState& ss_sim_state() { return state; }

std::uint8_t ss_sim_forwarding_active(std::uint16_t ss_code) {
    const int t = ForwardingType(ss_code);
    return t < 0 ? 0 : state.forwarding[t].active;
}

void ss_sim_reset() { ResetState(); }
