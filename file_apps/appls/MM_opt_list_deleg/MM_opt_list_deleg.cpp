// The media options list: the owner's options merged with the verbs of the
// content's media object, shown through the options list dialog.
//
// The merged list keeps, for each of its places, what the place stands for
// (an owner option by its index in the owner's list, or a verb by its
// position in the verb list), so that a choice maps back without any
// arithmetic on the layout: owner entries left out (the empty place, and
// empty entries after it) never shift the indexes reported.
//
// Life: the request opens the list; a choice, back or exit closes it, and
// once the list has gone the delegate ends, unless a verb it started is
// still running: the verb's progress then reopens the list or ends the
// delegate. An end asked for by the owner (0x8460) waits for the list to go
// and for a running verb to report, and never reopens the list.
#include "MM_opt_list_deleg.h"

#include <cstring>

#include "MO_base.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "dialog_frame.h"
#include "host/fatal.h"
#include "opt_app.h"
#include "os_mem.h"
#include "panel_app.h"
#include "text.h"

extern const OocClass MM_opt_list_DelegApplication_Class;

namespace {

#define MMOPT_ASSERT(text) ::host::assert_report(text, "MM_opt_list_deleg", __LINE__)

constexpr std::uint8_t kNoIndex = 0xFF;
// What a place of the merged list stands for.
constexpr std::uint8_t kPlaceOwner = 0;
constexpr std::uint8_t kPlaceVerb = 1;

struct Place {
    std::uint8_t kind;   // kPlace*
    std::uint8_t index;  // the owner's index, or the verb's position in the verb list
};

struct MMOptDeleg {
    PanelApp base;
    void* owner;
    void* options_list;          // the options list dialog while it exists
    OptListDelegStart* options;  // the options request (owned; kept to reopen the list)
    MMOptListRequest* request;   // the owner's request (owned)
    void* media_object;
    MO_VERB* verbs;              // owned
    std::uint8_t verb_count;     // verbs used: the shown ones
    std::uint8_t verb_mode;
    std::uint8_t insertion_index;
    std::uint8_t first_verb_first;
    std::uint8_t verb_running;
    std::uint8_t skip_first_verb;
    // Beyond the fields of the list's layout: the list is closing (it has
    // answered or been withdrawn and its 0x9055 is still to come), the
    // owner asked the delegate to end, a verb asked for the list again
    // while the last one was still going.
    std::uint8_t list_closing;
    std::uint8_t ending;
    std::uint8_t reopen;
    std::uint8_t place_count;
    Place places[OPT_DELEG_ITEMS_MAX_COUNT];
};

MMOptDeleg* D(void* o) { return static_cast<MMOptDeleg*>(o); }

void Report(MMOptDeleg* d, OocWord code, std::uint8_t index = 0, std::uint8_t value = 0, std::uint32_t word = 0) {
    if (!d->owner) return;
    OocWord record = 0;
    if (code == MMOPT_OWNER_OPTION || code == MMOPT_VERB_RESULT) {
        auto* r = static_cast<MMOptListResult*>(os_block_alloc(sizeof(MMOptListResult)));
        if (r) {
            std::memset(r, 0, sizeof *r);
            r->index = index;
            r->value = value;
            r->word = word;
        }
        record = ooc_ptr(r);
    }
    ooc_send(d->owner, MMOPT_RESULT, code, record, 0);
}

void FreeBlock(void* p) {
    if (p) os_block_dealloc(p);
}

// Reports the end and deletes the delegate (its blocks go with it, see
// Finalize): nothing may touch it after. An owner's 0x8460 from inside the
// report finds it ending.
void End(MMOptDeleg* d) {
    d->ending = 1;
    Report(d, MMOPT_ENDED);
    ooc_send0(d, OOC_DELETE);
}

// Ends now when nothing is left to wait for; otherwise the list's going or
// the verb's progress ends it.
void Terminate(MMOptDeleg* d) {
    if (d->options_list) {
        if (!d->list_closing) {
            d->list_closing = 1;
            // A list that cannot be withdrawn (not shown yet) is ended.
            if (ooc_send0(d->options_list, OPT_DELEG_WITHDRAW) == 0) ooc_send0(d->options_list, DLG_TERMINATE);
        }
        return;
    }
    if (d->verb_running) return;
    End(d);
}

void OpenList(MMOptDeleg* d) {
    d->options_list = opt_delegApplication_create(0, d);
    if (!d->options_list) {
        d->ending = 1;
        return Terminate(d);
    }
    d->list_closing = 0;
    ooc_send1(d->options_list, OPT_DELEG_START, ooc_ptr(d->options));
}

void RunVerb(MMOptDeleg* d, std::uint8_t position) {
    d->verb_running = 1;
    ooc_send(d->media_object, MO_DO_VERB, ooc_ptr(d), d->verbs[position].verb, 0);
}

// Appends one item; false when the list is full.
bool Append(MMOptDeleg* d, const ucs2_char* text, std::uint8_t kind, std::uint8_t index) {
    OptListDelegStart* o = d->options;
    if (o->count >= OPT_DELEG_ITEMS_MAX_COUNT) {
        MMOPT_ASSERT("this->pOptListDelegStart->Count<=OPT_DELEG_ITEMS_MAX_COUNT");
        return false;
    }
    if (kind == kPlaceOwner && index == d->request->focus) o->selected = o->count;
    o->items[o->count] = text;
    o->icons[o->count] = 1;
    d->places[o->count] = Place{kind, index};
    ++o->count;
    return true;
}

const ucs2_char* VerbLabel(const MO_VERB& v) { return TEXT_ID(static_cast<std::uint16_t>(v.label)); }

void BuildItems(MMOptDeleg* d) {
    const MMOptListRequest& r = *d->request;
    const std::uint8_t count = r.count > MMOPT_ITEMS_MAX ? MMOPT_ITEMS_MAX : r.count;
    // The owner's empty place: the first empty entry of its list.
    std::uint8_t empty = kNoIndex;
    for (std::uint8_t i = 0; i < count; ++i) {
        if (!r.items[i]) {
            empty = i;
            break;
        }
    }
    d->insertion_index = empty;
    if (d->verbs && d->verb_count > 0) {
        if (d->first_verb_first && !Append(d, VerbLabel(d->verbs[0]), kPlaceVerb, 0)) return;
        // Without an empty place the verbs follow the owner's options.
        const std::uint8_t before = empty == kNoIndex ? count : empty;
        for (std::uint8_t i = 0; i < before; ++i)
            if (!Append(d, r.items[i], kPlaceOwner, i)) return;
        for (std::uint8_t v = 1; v < d->verb_count + (1 - d->first_verb_first); ++v)
            if (!Append(d, VerbLabel(d->verbs[v]), kPlaceVerb, v)) return;
        for (std::uint8_t i = static_cast<std::uint8_t>(before + 1); i < count; ++i)
            if (r.items[i] && !Append(d, r.items[i], kPlaceOwner, i)) return;
    } else {
        for (std::uint8_t i = 0; i < count; ++i)
            if (r.items[i] && !Append(d, r.items[i], kPlaceOwner, i)) return;
    }
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&MM_opt_list_DelegApplication_Class, o, id, a1, a2, a3);
    MMOptDeleg* d = D(o);
    std::memset(reinterpret_cast<std::uint8_t*>(d) + sizeof(PanelApp), 0, sizeof *d - sizeof(PanelApp));
    d->owner = ooc_as<void>(a2);
    d->insertion_index = kNoIndex;
    d->base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    CM_ComMgr_Register(o, 0, 0);
    CM_ComMgr_SetReady(o);
    return ooc_ptr(o);
}

OocWord Request(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    MMOptDeleg* d = D(o);
    auto* r = ooc_as<MMOptListRequest>(a1);
    if (!r) return 0;
    if (d->request || d->options) {
        // One request per delegate: a second one is the owner's to keep.
        MMOPT_ASSERT("MM_opt_list_DelegApplication: a second request");
        return 0;
    }
    d->request = r;
    if (r->media_object) {
        d->media_object = r->media_object;
        d->verb_mode = r->verb_mode;
        d->skip_first_verb = r->skip_first_verb;
        ooc_send(d->media_object, MO_STOP, 0, 0, 0);
        const OocWord n = ooc_send(d->media_object, MO_GET_VERBS, ooc_ptr(&d->verbs), d->verb_mode, 0);
        d->verb_count = static_cast<std::uint8_t>(n > 0xFF ? 0xFF : n);
        if (d->verbs && d->verb_count > 0) {
            // A first verb without a label cannot be shown: it is left out
            // as a skipped one is. A first entry without a default verb (-1)
            // is not in the count: the media object counts the entries after
            // it only, so nothing is taken off.
            if (d->verbs[0].label != 0 && !d->skip_first_verb) d->first_verb_first = 1;
            else if (d->verbs[0].verb != 0xFFFFFFFFu) --d->verb_count;
        }
    }
    d->options = static_cast<OptListDelegStart*>(os_block_alloc(sizeof(OptListDelegStart)));
    if (!d->options) {
        Terminate(d);
        return 1;
    }
    std::memset(d->options, 0, sizeof *d->options);
    d->options->title = r->title;
    d->options->texts[0] = r->soft_key_1;
    d->options->texts[1] = r->soft_key_2;
    d->options->flags = r->flags & ~std::uint32_t{OPT_FLAG_ICONS | OPT_FLAG_REPORT_FOCUS};
    std::memcpy(d->options->item_flags, r->item_flags, sizeof d->options->item_flags);
    BuildItems(d);
    d->place_count = d->options->count;
    if (d->options->count == 0) {
        // Nothing to show: the delegate ends at once.
        MMOPT_ASSERT("this->pOptListDelegStart->Count>0");
        Terminate(d);
        return 1;
    }
    OpenList(d);
    return 1;
}

OocWord Chosen(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    MMOptDeleg* d = D(o);
    if (!d->options_list || d->list_closing) return 0;
    d->list_closing = 1;
    const auto a = static_cast<std::uint8_t>(a1);
    if (a >= d->place_count) {
        MMOPT_ASSERT("MM_opt_list_DelegApplication: a choice outside the list");
        return 0;
    }
    d->options->selected = a;
    const Place p = d->places[a];
    if (p.kind == kPlaceVerb) RunVerb(d, p.index);
    else Report(d, MMOPT_OWNER_OPTION, p.index, static_cast<std::uint8_t>(a2));
    return 0;
}

OocWord Back(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    MMOptDeleg* d = D(o);
    if (!d->options_list || d->list_closing) return 0;
    d->list_closing = 1;
    Report(d, MMOPT_BACK);
    return 0;
}

OocWord Exit(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    MMOptDeleg* d = D(o);
    if (!d->options_list || d->list_closing) return 0;
    d->list_closing = 1;
    Report(d, MMOPT_EXIT);
    return 0;
}

OocWord Gone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    MMOptDeleg* d = D(o);
    if (!d->options_list) return 0;
    d->options_list = nullptr;
    d->list_closing = 0;
    if (d->reopen) {
        d->reopen = 0;
        if (!d->ending) {
            OpenList(d);
            return 0;
        }
    }
    Terminate(d);
    return 0;
}

OocWord FocusMoved(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    // The list is asked without focus reports.
    MMOPT_ASSERT("MM_opt_list_DelegApplication: unexpected 0x9056");
    return 0;
}

OocWord Notified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord a3) {
    MMOptDeleg* d = D(o);
    if (a1 != MO_NOTE_DETAILS || !d->verb_running) return 0;
    d->verb_running = 0;
    switch (a2) {
        case 1:
            if (d->ending) return Terminate(d), 0;
            // The last list may still be going: it is reopened once gone.
            if (d->options_list) d->reopen = 1;
            else OpenList(d);
            break;
        case 2:
            Report(d, MMOPT_EXIT);
            d->ending = 1;
            Terminate(d);
            break;
        case 3:
        case 4:
            Report(d, MMOPT_VERB_RESULT, 0, 0, static_cast<std::uint32_t>(a3));
            d->ending = 1;
            Terminate(d);
            break;
        default:
            if (d->ending) Terminate(d);
            break;
    }
    return 0;
}

OocWord TerminateEvent(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    MMOptDeleg* d = D(o);
    if (d->ending) return 0;
    d->ending = 1;
    d->reopen = 0;
    Terminate(d);
    return 0;
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    MMOptDeleg* d = D(o);
    FreeBlock(d->verbs);
    FreeBlock(d->options);
    FreeBlock(d->request);
    d->verbs = nullptr;
    d->options = nullptr;
    d->request = nullptr;
    return ooc_send_super(&MM_opt_list_DelegApplication_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {MMOPT_REQUEST, Request},
    {OPT_DELEG_CHOSEN, Chosen},
    {OPT_DELEG_BACK, Back},
    {OPT_DELEG_KEY, Exit},
    {OPT_DELEG_GONE, Gone},
    {OPT_DELEG_FOCUS, FocusMoved},
    {MO_NOTIFY, Notified},
    {MMOPT_TERMINATE, TerminateEvent},
    {OOC_FINALIZE, Finalize},
    {0, nullptr},
};

}  // namespace

const OocClass MM_opt_list_DelegApplication_Class = {&MM_opt_list_DelegApplication_Class,
                                                     &PanelApp_Class,
                                                     kEvents,
                                                     10,
                                                     sizeof(MMOptDeleg),
                                                     "MM_opt_list_DelegApplication"};

void* MM_opt_list_DelegApplication_create(void* owner) {
    return ooc_new(&MM_opt_list_DelegApplication_Class, nullptr, ooc_ptr(owner), 0);
}
