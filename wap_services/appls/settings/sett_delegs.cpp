// The settings delegates: the limiter of the browsing settings' access, the
// check of a set before use, the reset of all sets, the default
// environment record and the idle editor's messages.
#include <cstring>

#include "confq_deleg.h"
#include "SimConfig.h"
#include "brsett.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cm_timer.h"
#include "kmf_msg.h"
#include "host/fatal.h"
#include "os_mem.h"
#include "pmm.h"
#include "sett_dialogs.h"
#include "sett_store.h"
#include "text.h"
#include "user_setting.h"
#include "wapsett_records.h"
#include "wapsett_store.h"
#include "zn.h"

namespace {

void Unexpected(int line) { host::assert_report("FALSE", __FILE__, line); }

template <typename T>
T* New(const OocClass* cls) {
    auto* o = static_cast<T*>(ooc_new(cls, nullptr, 0, 0));
    if (o) std::memset(reinterpret_cast<std::uint8_t*>(o) + sizeof(const OocClass*), 0, sizeof(T) - sizeof(const OocClass*));
    return o;
}

// ---- Settings-access limiter ----

constexpr std::uint16_t kEditorObject = 0x72;
constexpr std::uint16_t kEditorAdd = 0x6050, kEditorRemove = 0x6051, kEditorRead = 0x6053, kEditorConsume = 0x6054,
                        kEditorText = 0x605B;
constexpr unsigned kSequenceLength = 6;
constexpr unsigned kSequenceRead = 7;
constexpr std::uint8_t kUserSettingLimited = 19;

struct Limiter {
    const OocClass* cls;
    std::uint8_t unlocked;
    std::uint8_t registered;
};
Limiter* g_limiter = nullptr;

void ToEditor(std::uint16_t event, OocWord a1, OocWord a2 = 0, OocWord a3 = 0, OocWord* result = nullptr) {
    void* editor = CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, kEditorObject));
    if (!editor) return;
    const OocWord r = ooc_send(editor, event, a1, a2, a3);
    if (result) *result = r;
    ooc_send0(editor, CL_RELEASE);
}

OocWord LimiterText(void* o, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* l = static_cast<Limiter*>(o);
    if (l->unlocked || a2 != kSequenceLength) return 0;
    ucs2_char entered[kSequenceRead + 1] = {};
    OocWord n = 0;
    ToEditor(kEditorRead, 0, ooc_ptr(entered), kSequenceRead, &n);
    const std::string sequence = SimSettingsUnlockSequence();
    if (n != kSequenceLength || sequence.size() != kSequenceLength) return 0;
    for (unsigned i = 0; i < kSequenceLength; ++i)
        if (entered[i] != static_cast<unsigned char>(sequence[i])) return 0;
    l->unlocked = 1;
    ToEditor(kEditorConsume, 0);
    ToEditor(kEditorRemove, ooc_ptr(l));
    l->registered = 0;
    return 0;
}

OocWord LimiterFinalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    auto* l = static_cast<Limiter*>(o);
    if (l->registered) ToEditor(kEditorRemove, ooc_ptr(l));
    l->registered = 0;
    if (g_limiter == l) g_limiter = nullptr;
    return ooc_send_super(ooc_class_of(o), o, id, a1, a2, a3);
}

const OocEvent kLimiterEvents[] = {{kEditorText, LimiterText}, {OOC_FINALIZE, LimiterFinalize}, {0, nullptr}};
const OocClass kLimiterClass = {&kLimiterClass, &Object_Class, kLimiterEvents, 2, sizeof(Limiter),
                                "LimitSettingsAccess"};

// ---- Check of a set ----

enum : std::uint8_t { kValidIdle = 0, kValidNote = 1, kValidChecking = 2, kValidWaiting = 3 };

struct Validation {
    const OocClass* cls;
    void* owner;
    SettValidRequest request;
    std::uint8_t state;
    std::uint16_t problems;
    std::uint8_t noteResult;
    int error;
    std::uint32_t timer;
    SettValidAnswer answer;
};

Validation* V(void* o) { return static_cast<Validation*>(o); }

// The store's statuses '0', '1' and '2' (unknown type, set out of range,
// bad bearer) and any other.
std::uint8_t StatusOf(int error) {
    switch (error) {
        case WAPSETT_UNKNOWN_TYPE: return 253;
        case WAPSETT_BAD_SET: return 254;
        case WAPSETT_BAD_BEARER: return 255;
        default: return 252;
    }
}

void Check(Validation* v) {
    v->problems = 0;
    v->error = -1;
    const SettValidRequest& r = v->request;
    if (r.skipName != 1) {
        std::uint8_t set[SETT_SET_BYTES];
        const int status = SettStore_ReadSet(r.type, r.index, set);
        if (status != 0) {
            v->error = status;
            return;
        }
        ucs2_char* name = SettStore_ReadString(SettWord(set + SETT_SET_NAME));
        if (!name || !name[0]) v->problems |= SETT_PROBLEM_NAME;
        if (name) os_block_dealloc(name);
    }
    std::uint8_t state = r.state;
    if (state == 0xFF) {
        const int status = SettStore_ReadState(r.type, r.index, &state);
        if (status != 0) {
            v->error = status;
            return;
        }
    }
    // The state's record is read whatever the state; only the data call and
    // GPRS records are checked.
    std::uint8_t field[SETT_FIELD_MAX_BYTES] = {};
    const int status = SettStore_ReadField(r.type, r.index, state, field, sizeof field);
    if (status != 0) {
        v->error = status;
        return;
    }
    if (state != SETT_BEARER_DATA_CALL && state != SETT_BEARER_GPRS) return;
    const std::size_t gateway = state == SETT_BEARER_DATA_CALL ? SETT_DATA_CALL_GATEWAY : SETT_GPRS_GATEWAY;
    ucs2_char* address = SettStore_ReadString(SettWord(field + gateway));
    if (!BrowserSett_IsValidIp(address)) v->problems |= SETT_PROBLEM_ADDRESS;
    if (address) os_block_dealloc(address);
    if (state == SETT_BEARER_DATA_CALL) {
        ucs2_char* number = SettStore_ReadString(SettWord(field + SETT_DATA_CALL_NUMBER));
        if (!number || !number[0]) v->problems |= SETT_PROBLEM_NUMBER;
        if (number) os_block_dealloc(number);
    }
}

void Answer(Validation* v) {
    v->answer.problems = v->problems;
    v->answer.noteResult = v->noteResult;
    if (v->error >= 0) v->answer.status = StatusOf(v->error);
    else v->answer.status = v->problems ? 0 : 1;
    v->state = kValidIdle;
    if (v->owner) ooc_send1(v->owner, SETT_VALID_ANSWER, ooc_ptr(&v->answer));
}

std::uint16_t ProblemNote(std::uint16_t problems) {
    if (problems & SETT_PROBLEM_NAME) return 1294;
    if (problems & SETT_PROBLEM_ADDRESS) return 1277;
    if (problems & SETT_PROBLEM_NUMBER) return 1276;
    return 3180;
}

void ValidNoteClosed(void* user, std::uint8_t result) {
    Validation* v = V(user);
    if (v->state != kValidNote) return Unexpected(__LINE__);
    v->noteResult = result == 2 ? 2 : 1;
    Answer(v);
}

OocWord ValidStart(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Validation* v = V(o);
    const auto* request = ooc_as<const SettValidRequest>(a1);
    if (v->state != kValidIdle || !request) return Unexpected(__LINE__), 0;
    v->request = *request;
    v->noteResult = 0;
    v->state = kValidWaiting;
    v->timer = CM_Timer_Create(0, 1, v);
    if (v->timer == 0) {
        v->state = kValidChecking;
        Check(v);
        Answer(v);
        return 1;
    }
    CM_Timer_Start(v->timer, 0);
    return 1;
}

OocWord ValidTimer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Validation* v = V(o);
    if (v->state != kValidWaiting || static_cast<std::uint32_t>(a1) != v->timer) return 0;
    CM_Timer_Stop(v->timer);
    CM_Timer_Delete(v->timer);
    v->timer = 0;
    v->state = kValidChecking;
    Check(v);
    if (v->request.notify != 0xFF || v->problems == 0 || v->error >= 0) {
        Answer(v);
        return 0;
    }
    v->state = kValidNote;
    BrowserSett_ShowNote(ValidNoteClosed, v, ProblemNote(v->problems), 1);
    return 0;
}

OocWord ValidEnd(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    Validation* v = V(o);
    if (v->timer) CM_Timer_Delete(v->timer);
    v->timer = 0;
    ooc_send0(v, OOC_DELETE);
    return 0;
}

const OocEvent kValidEvents[] = {{SETT_VALID_REQUEST, ValidStart}, {CM_TIMER_EXPIRY, ValidTimer},
                                 {SETT_VALID_END, ValidEnd}, {0, nullptr}};
const OocClass kValidClass = {&kValidClass, &Object_Class, kValidEvents, 3, sizeof(Validation), "SettValidDeleg"};

// ---- Reset of all sets ----

struct Reset {
    const OocClass* cls;
    void* owner;
    BrsettDeleteDone done;
    void* query;
    ConfqDelegStart request;
};

Reset* R(void* o) { return static_cast<Reset*>(o); }

void ResetEnd(Reset* r) {
    void* owner = r->owner;
    const BrsettDeleteDone done = r->done;
    if (r->query) ooc_send0(r->query, 0x8460);
    r->query = nullptr;
    ooc_send0(r, OOC_DELETE);
    if (done) done(owner);
}

void ResetNoteClosed(void* user, std::uint8_t) { ResetEnd(R(user)); }

bool Unprovisioned(std::uint8_t type) {
    std::uint8_t set[SETT_SET_BYTES];
    if (SettStore_ReadSet(type, 0, set) != 0) return true;
    return (set[SETT_SET_FLAGS] & WAPSETT_FLAG_PROVISIONED) == 0;
}

void ResetAll() {
    for (std::uint8_t type = 0; type < 2; ++type) {
        const WapFullSet* def = WapSett_DefaultFullSet(type, 0);
        if (!def) continue;
        WapFullSet full = *def;
        full.flags = 3;
        WapSett_WriteFullSet(type, 0, &full);
        AppSett_Delete(type, 0);
    }
}

OocWord ResetAnswer(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Reset* r = R(o);
    if (r->query) ooc_send0(r->query, 0x8460);
    r->query = nullptr;
    if (a1 == CONFQ_ANSWER_YES) {
        ResetAll();
        BrowserSett_ShowNote(ResetNoteClosed, r, 1374, 0);
        return 0;
    }
    ResetEnd(r);
    return 0;
}

const OocEvent kResetEvents[] = {{CONFQ_DELEG_ANSWER, ResetAnswer}, {0, nullptr}};
const OocClass kResetClass = {&kResetClass, &Object_Class, kResetEvents, 1, sizeof(Reset), "BrsettDelete"};

}  // namespace

// ---- Interfaces ----

bool BrowserSett_IsAccessLimited() {
    std::uint8_t value = 0;
    return user_setting_get(kUserSettingLimited, 0, &value) == 0 && value == 1;
}

void* LimitSettingsAccess_Get() {
    if (g_limiter) return g_limiter;
    g_limiter = New<Limiter>(&kLimiterClass);
    if (!g_limiter) return nullptr;
    ToEditor(kEditorAdd, ooc_ptr(g_limiter));
    g_limiter->registered = 1;
    return g_limiter;
}

bool LimitSettingsAccess_IsUnlocked() { return g_limiter && g_limiter->unlocked; }

void LimitSettingsAccessSetUnlockedForTest(bool unlocked) {
    if (!g_limiter && !unlocked) return;
    if (!LimitSettingsAccess_Get()) return;
    g_limiter->unlocked = unlocked ? 1 : 0;
}

void LimitSettingsAccess_Delete() {
    if (!g_limiter) return;
    Limiter* l = g_limiter;
    ooc_send0(l, OOC_FINALIZE);
    ooc_send0(l, OOC_DELETE);
    g_limiter = nullptr;
}

bool BrowserSett_IsValidIp(const ucs2_char* text) {
    if (!text || !text[0]) return false;
    unsigned dots = 0, numbers = 0;
    const ucs2_char* p = text;
    while (*p) {
        if (*p == '.') {
            ++dots;
            ++p;
            continue;
        }
        if (*p < '0' || *p > '9') return false;
        std::uint32_t value = 0;
        unsigned digits = 0;
        while (*p >= '0' && *p <= '9') {
            if (++digits > 3) return false;
            value = value * 10 + (*p - '0');
            ++p;
        }
        if (value > 255) return false;
        if (numbers == 0 && value == 0) return false;
        ++numbers;
    }
    return dots == 3 && numbers == 4;
}

void* SettValidDeleg_Create(void* owner) {
    Validation* v = New<Validation>(&kValidClass);
    if (v) v->owner = owner;
    return v;
}

void BrsettDelete_Start(void* owner, OocWord value, BrsettDeleteDone done) {
    BrowserSett_PagesStarted().push_back({"delete", static_cast<std::uint32_t>(value)});
    Reset* r = New<Reset>(&kResetClass);
    if (!r) {
        if (done) done(owner);
        return;
    }
    r->owner = owner;
    r->done = done;
    if (Unprovisioned(0) && Unprovisioned(1)) {
        BrowserSett_ShowNote(ResetNoteClosed, r, 1397, 1);
        return;
    }
    r->query = confq_delegApplication_create(0, r);
    if (!r->query) return ResetEnd(r);
    std::memset(&r->request, 0, sizeof r->request);
    r->request.message = TEXT_ID(1416);
    r->request.first = TEXT_ID(2765);
    r->request.second = TEXT_ID(2731);
    r->request.flag = 1;
    ooc_send1(r->query, CONFQ_DELEG_START, ooc_ptr(&r->request));
}

// The record's one default lives with the record's set in the WAP settings
// store; this only stores it.
void BrowserSett_WriteEnvDefaults() {
    static_assert(ENV_SETT_DEFAULT_BYTES == ENV_SETT_RECORD_SIZE && ENV_SETT_DEFAULT_GROUP == ENV_SETT_GROUP);
    EnvSett_WriteDefaults();
}

// ---- The idle editor's messages ----

namespace {

constexpr std::uint8_t kPanelResource = 0x0E;

// A message {transaction, id, value (big-endian)} with `extra` bytes more.
std::uint8_t* EditorMessage(std::uint8_t transaction, std::uint8_t id, std::uint16_t value, std::uint32_t extra) {
    std::uint8_t* m = CM_KMFMes_Alloc(4 + extra);
    if (!m) return nullptr;
    m[0] = transaction;
    m[1] = id;
    m[2] = static_cast<std::uint8_t>(value >> 8);
    m[3] = static_cast<std::uint8_t>(value);
    return m;
}

int ToObject(void* object, std::uint8_t* m) {
    if (!m) return -1;
    if (!object) {
        CM_KMFMes_Free(m);
        return -1;
    }
    ooc_send(object, CL_SEND_WITH_RESOURCE, ooc_ptr(object), kPanelResource, ooc_ptr(m));
    return 0;
}

}  // namespace

int EditorKmf_Pack60(void* sender, std::uint8_t transaction, std::uint16_t value, const ucs2_char* text) {
    std::uint32_t n = 0;
    while (text && text[n]) ++n;
    std::uint8_t* m = EditorMessage(transaction, 0x60, value, 2 * (n + 1));
    if (!m) return -1;
    // The sequence's code units as the panel server keeps them, terminator included.
    for (std::uint32_t i = 0; i <= n; ++i) {
        const ucs2_char c = i < n ? text[i] : 0;
        std::memcpy(m + 4 + 2 * i, &c, 2);
    }
    return CM_ComMgr_SendToResource(kPanelResource, sender, m);
}

int EditorKmf_Pack61(void* sender, std::uint8_t transaction, std::uint16_t value) {
    std::uint8_t* m = EditorMessage(transaction, 0x61, value, 0);
    return m ? CM_ComMgr_SendToResource(kPanelResource, sender, m) : -1;
}

int EditorKmf_Pack62(void* object, std::uint8_t transaction, std::uint16_t value) {
    return ToObject(object, EditorMessage(transaction, 0x62, value, 0));
}

int EditorKmf_Pack63(void* object, std::uint8_t transaction, std::uint16_t value, std::uint8_t byte) {
    std::uint8_t* m = EditorMessage(transaction, 0x63, value, 1);
    if (m) m[4] = byte;
    return ToObject(object, m);
}

int EditorKmf_Pack64(void* object, std::uint8_t transaction, std::uint16_t value) {
    return ToObject(object, EditorMessage(transaction, 0x64, value, 0));
}

int EditorKmf_Pack65(void* object, std::uint8_t transaction, std::uint16_t value, std::uint8_t byte) {
    std::uint8_t* m = EditorMessage(transaction, 0x65, value, 1);
    if (m) m[4] = byte;
    return ToObject(object, m);
}

int EditorKmf_Pack66(void* sender, zn_address address, std::uint8_t transaction, std::uint16_t value) {
    std::uint8_t* m = EditorMessage(transaction, 0x66, value, 0);
    return m ? CM_ComMgr_SendToAddress(address, sender, kPanelResource, m) : -1;
}

int EditorKmf_Pack67(void* sender, zn_address address, std::uint8_t transaction, std::uint16_t value) {
    std::uint8_t* m = EditorMessage(transaction, 0x67, value, 0);
    return m ? CM_ComMgr_SendToAddress(address, sender, kPanelResource, m) : -1;
}
