// The connection page (the active set of a type: edit it or choose another)
// and the activation of a set.
#include <cstring>

#include "brsett.h"
#include "dialog_frame.h"
#include "host/fatal.h"
#include "opt_app.h"
#include "os_mem.h"
#include "sett_dialogs.h"
#include "sett_store.h"
#include "text.h"

namespace {

void Unexpected(int line) { host::assert_report("FALSE", __FILE__, line); }

constexpr std::uint16_t kTxtSelect = 2776, kTxtBack = 2731, kTxtChoose = 1147, kTxtReadOnly = 684;
constexpr std::uint16_t kTxtNoName = 1406, kTxtNoName0 = 1407;
constexpr std::uint8_t kTitleKey = 6, kChooseTitleKey = 5, kActivatedKey = 3;

// ---- Activation ----

enum : std::uint8_t { kActIdle = 0, kActList = 1, kActNote = 2, kActDone = 3 };
constexpr std::uint8_t kSetsMax = 10;

struct Activation {
    const OocClass* cls;
    void* owner;
    void* dialog;  // the list while it is shown
    std::uint8_t state, type, result, chosen, capacity, activate, activated;
    std::uint8_t count;
    std::uint8_t sets[kSetsMax];  // list position → set index
    ucs2_char names[kSetsMax][21];
    OptListDelegStart options;
};

Activation* A(void* o) { return static_cast<Activation*>(o); }

void ActRun(Activation* a);
void ActGo(Activation* a, std::uint8_t state) {
    a->state = state;
    ActRun(a);
}

void ActNoteClosed(void* user, std::uint8_t result) {
    Activation* a = A(user);
    if (a->state != kActNote) return Unexpected(__LINE__);
    a->result = result == 0 ? SETT_ACTIVATION_EXIT : SETT_ACTIVATION_CHOSEN;
    ActGo(a, kActDone);
}

void ActList(Activation* a) {
    std::memset(&a->options, 0, sizeof a->options);
    const std::uint8_t kind = SettStore_Kind(a->type);
    a->count = 0;
    for (std::uint8_t i = 0; i < a->capacity && i < kSetsMax; ++i) {
        if (SettStore_IsReadOnly(a->type, i) && !SettStore_IsInUse(a->type, i)) continue;
        ucs2_char* name = SettStore_Name(a->type, i);
        const ucs2_char* text = name && name[0] ? name : text_get(TEXT_ID(i == 0 ? kTxtNoName0 : kTxtNoName),
                                                                  text_current_language);
        unsigned n = 0;
        while (text && text[n] && n < 20) {
            a->names[a->count][n] = text[n];
            ++n;
        }
        a->names[a->count][n] = 0;
        if (name) os_block_dealloc(name);
        if (i == a->chosen) a->options.selected = a->count;
        a->options.items[a->count] = a->names[a->count];
        a->sets[a->count++] = i;
    }
    if (a->count == 0) {
        a->result = SETT_ACTIVATION_BACK;
        return ActGo(a, kActDone);
    }
    a->options.count = a->count;
    a->options.title = TEXT_ID(BrowserSett_KindText(kind, kChooseTitleKey));
    a->options.texts[0] = TEXT_ID(kTxtChoose);
    a->options.texts[1] = TEXT_ID(kTxtBack);
    a->options.flags = OPT_FLAG_NO_GONE;
    void* dialog = opt_delegApplication_create(0, a);
    if (!dialog) {
        a->result = SETT_ACTIVATION_BACK;
        return ActGo(a, kActDone);
    }
    a->dialog = dialog;
    ooc_send1(dialog, OPT_DELEG_START, ooc_ptr(&a->options));
}

void ActRun(Activation* a) {
    switch (a->state) {
        case kActList: ActList(a); break;
        case kActNote:
            BrowserSett_ShowNote(ActNoteClosed, a, BrowserSett_KindText(SettStore_Kind(a->type), kActivatedKey), 0);
            break;
        case kActDone: {
            void* owner = a->owner;
            const std::uint8_t result = a->result, chosen = a->chosen;
            ooc_send0(a, OOC_DELETE);
            if (owner) ooc_send2(owner, SETT_ACTIVATION_ANSWER, result, chosen);
            break;
        }
        default: Unexpected(__LINE__); break;
    }
}

OocWord ActStart(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Activation* a = A(o);
    const auto* request = ooc_as<const SettActivationRequest>(a1);
    if (a->state != kActIdle || !request) return Unexpected(__LINE__), 0;
    if (request->flags > 1) return Unexpected(__LINE__), 0;
    a->activate = request->flags & 1;
    a->type = request->type;
    std::uint8_t active = 0;
    if (SettStore_ActiveSet(a->type, &active) != 0) active = 0;
    a->chosen = active;
    std::uint8_t capacity = 0;
    if (SettStore_SetCount(a->type, &capacity) != 0) capacity = 0;
    a->capacity = capacity;
    ActGo(a, kActList);
    return 1;
}

OocWord ActChosen(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Activation* a = A(o);
    if (a->state != kActList || a1 >= a->count) return Unexpected(__LINE__), 0;
    a->dialog = nullptr;
    a->chosen = a->sets[a1];
    if (!a->activate) {
        a->result = SETT_ACTIVATION_CHOSEN;
        ActGo(a, kActDone);
        return 0;
    }
    SettStore_SetActiveSet(a->type, a->chosen);
    SettStore_MarkDefined(a->type, a->chosen);
    a->activated = 1;
    if (a->type == 0) BrowserSett_ReportProxy(a->chosen);
    ActGo(a, kActNote);
    return 0;
}

OocWord ActBack(void* o, std::uint16_t id, OocWord, OocWord, OocWord) {
    Activation* a = A(o);
    if (a->state != kActList) return Unexpected(__LINE__), 0;
    a->dialog = nullptr;
    a->result = id == OPT_DELEG_BACK ? SETT_ACTIVATION_BACK : SETT_ACTIVATION_EXIT;
    ActGo(a, kActDone);
    return 0;
}

OocWord Ignore(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

const OocEvent kActEvents[] = {
    {SETT_ACTIVATION_START, ActStart}, {OPT_DELEG_CHOSEN, ActChosen}, {OPT_DELEG_BACK, ActBack},
    {OPT_DELEG_KEY, ActBack},          {OPT_DELEG_GONE, Ignore},      {0, nullptr},
};
const OocClass kActClass = {&kActClass, &Object_Class, kActEvents, 5, sizeof(Activation), "BrowserSett_Activation"};

// ---- Connection page ----

enum : std::uint8_t { kList = 0, kEdit = 1, kActivate = 2, kDoneBack = 3, kLeave = 4, kReadOnly = 5 };

struct Connection {
    const OocClass* cls;
    void* owner;
    BrowserSettConnectionDone done;
    std::uint8_t result, type, active, changed, state, focus, readOnly;
    ucs2_char name[21];
    SettListItem items[3];
    SettListBlock request;
    SettActivationRequest activation;
};

Connection* C(void* o) { return static_cast<Connection*>(o); }

void Run(Connection* c);
void Go(Connection* c, std::uint8_t state) {
    c->state = state;
    Run(c);
}

void ShowList(Connection* c) {
    // The active set as it is now: an activation may have changed it.
    std::uint8_t active = 0;
    if (SettStore_ActiveSet(c->type, &active) != 0) active = 0;
    c->active = active;
    c->readOnly = SettStore_IsReadOnly(c->type, active);
    BrowserSett_SetNameField(c->type, active, c->name, true);
    const SettListItem* kind = BrowserSett_KindItems(c->type);
    for (unsigned i = 0; i < 3; ++i) c->items[i] = kind[i];
    c->items[0].second = c->name;
    c->items[1].second = c->readOnly ? TEXT_ID(kTxtReadOnly) : nullptr;
    c->request = SettListBlock{TEXT_ID(kTxtSelect), TEXT_ID(kTxtBack),
                               TEXT_ID(BrowserSett_KindText(SettStore_Kind(c->type), kTitleKey)), c->items,
                               c->focus, 0};
    void* list = SettListDeleg_Create(c);
    if (!list) return Go(c, kLeave);
    ooc_send2(list, SETTLIST_SHOW, ooc_ptr(c), ooc_ptr(&c->request));
}

void EditDone(void* owner, std::uint8_t result, std::uint8_t changed) {
    Connection* c = C(owner);
    if (c->state != kEdit) return Unexpected(__LINE__);
    if (changed) c->changed = 1;
    if (result == 0) return Go(c, kLeave);
    c->focus = 1;
    Go(c, kList);
}

void ReadOnlyClosed(void* user, std::uint8_t result) {
    Connection* c = C(user);
    if (c->state != kReadOnly) return Unexpected(__LINE__);
    c->focus = 1;
    Go(c, result == 1 ? kList : kLeave);
}

void Run(Connection* c) {
    switch (c->state) {
        case kList: ShowList(c); break;
        case kEdit:
            if (!BrowserSett_Edit_Start(c, EditDone, c->type, c->active)) Go(c, kLeave);
            break;
        case kActivate: {
            void* a = BrowserSett_Activation_Create(c);
            if (!a) return Go(c, kLeave);
            c->activation = SettActivationRequest{c->type, 1};
            ooc_send1(a, SETT_ACTIVATION_START, ooc_ptr(&c->activation));
            break;
        }
        case kReadOnly: BrowserSett_ShowNote(ReadOnlyClosed, c, kTxtReadOnly, 1); break;
        case kDoneBack:
        case kLeave: {
            const BrowserSettConnectionDone done = c->done;
            void* owner = c->owner;
            const std::uint8_t result = c->state == kDoneBack ? 1 : 0, changed = c->changed;
            ooc_send0(c, OOC_DELETE);
            if (done) done(owner, result, changed);
            break;
        }
        default: Unexpected(__LINE__); break;
    }
}

OocWord ListEvent(void* o, std::uint16_t, OocWord, OocWord a2, OocWord a3) {
    Connection* c = C(o);
    if (c->state != kList) return Unexpected(__LINE__), 0;
    const auto* block = ooc_as<const SettListBlock>(a3);
    switch (a2) {
        case SETTLIST_CHOSEN:
            if (!block) return Unexpected(__LINE__), 0;
            if (block->selected == 0) Go(c, kActivate);
            else if (block->selected == 1) Go(c, c->readOnly ? kReadOnly : kEdit);
            else Unexpected(__LINE__);
            break;
        case SETTLIST_BACK: Go(c, kDoneBack); break;
        case SETTLIST_EXIT:
        case SETTLIST_BUSY: Go(c, kLeave); break;
        default: Unexpected(__LINE__); break;
    }
    return 0;
}

OocWord ActivationEvent(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    Connection* c = C(o);
    if (c->state != kActivate) return Unexpected(__LINE__), 0;
    switch (a1) {
        case SETT_ACTIVATION_EXIT: Go(c, kLeave); break;
        case SETT_ACTIVATION_BACK:
            c->focus = 0;
            Go(c, kList);
            break;
        case SETT_ACTIVATION_CHOSEN:
            c->changed = 1;
            c->focus = 0;
            Go(c, kList);
            break;
        default: Unexpected(__LINE__); break;
    }
    return 0;
}

const OocEvent kEvents[] = {{SETTLIST_ANSWER, ListEvent}, {SETT_ACTIVATION_ANSWER, ActivationEvent}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 2, sizeof(Connection), "BrowserSett_Connection"};

template <typename T>
T* New(const OocClass* cls) {
    auto* o = static_cast<T*>(ooc_new(cls, nullptr, 0, 0));
    if (o) std::memset(reinterpret_cast<std::uint8_t*>(o) + sizeof(const OocClass*), 0, sizeof(T) - sizeof(const OocClass*));
    return o;
}

}  // namespace

void* BrowserSett_Activation_Create(void* owner) {
    Activation* a = New<Activation>(&kActClass);
    if (a) a->owner = owner;
    return a;
}

void BrowserSett_Activation_End(void* activation) {
    Activation* a = A(activation);
    if (!a) return;
    a->owner = nullptr;
    if (a->state != kActList || !a->dialog) return;
    void* dialog = a->dialog;
    a->dialog = nullptr;
    DialogFrame_Of(dialog)->caller = nullptr;  // the list tells this one nothing more
    ooc_send0(dialog, OPT_DELEG_WITHDRAW);
    ooc_send0(a, OOC_DELETE);
}

void BrowserSett_Connection_Start(void* owner, BrowserSettConnectionDone done, std::uint8_t type) {
    BrowserSett_PagesStarted().push_back({"connection", type});
    Connection* c = New<Connection>(&kClass);
    if (!c) {
        if (done) done(owner, 0, 0);
        return;
    }
    c->owner = owner;
    c->done = done;
    c->type = type;
    Go(c, kList);
}
