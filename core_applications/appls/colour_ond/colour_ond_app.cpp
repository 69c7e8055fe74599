// colour_ondApplication: the chain of reads at start (home network, SIM
// service table, service provider name, option 231, operator names), the
// choice of the name lines, the logo and the settings item.
#include "colour_ond_app.h"

#include <cstring>
#include <initializer_list>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "menu_server.h"
#include "os_mem.h"
#include "panel.h"
#include "soft_ind_appl.h"
#include "text.h"
#include "ui_types.h"

namespace {

// The resource number is also the high byte of the keys in MessageIn, and the low byte of an
// answer is the request's second byte plus one: request 0x19 to kSim comes back as 0x091A, request
// 5 to kNvd as 0x4306.
constexpr std::uint8_t kSim = 0x09;
constexpr std::uint8_t kNetwork = 0x0A;
constexpr std::uint8_t kMenu = 0x18;
constexpr std::uint8_t kNvd = 0x43;
constexpr std::uint16_t kAttrText = 0x3004;
constexpr std::uint16_t kAttrLogo = 0x3037;
constexpr unsigned kShortMax = 10;
constexpr unsigned kProviderMax = 15;
// Index into the display bytes kept from the 0x0E54 indication; a value other than 0 there makes
// NamesIndication ignore new names.
constexpr unsigned kFlagIgnoreNames = 41;

// Return points.
enum : std::uint16_t {
    // A step that several chains share does not know its caller. The caller pushes one of these
    // before it starts the step, and the step pops it when done to choose what follows. Each push
    // needs its pop, or a later step would continue the wrong chain.
    kRpIdleAfterRemove = 1, kRpStart = 3, kRpNames = 4, kRpOption = 5, kRpOptionIndication = 6, kRpBad = 7,
    kRpRemoveLogo = 8, kRpAttributes = 9, kRpGood = 10, kRpBadAnswer = 11, kRpItem = 12, kRpSave = 13,
    kRpShow = 14, kRpServices = 15,
};

colour_ondApplication g_app;
const ColourOndPorts* g_ports = &colour_ond_ports_phone;

colour_ondApplication* C(void* o) { return static_cast<colour_ondApplication*>(o); }

const PANEL_DEFINITION kNote = {nullptr, nullptr, 0x180};

void Push(colour_ondApplication* a, std::uint16_t id) { SM_StatePush(a->stack.stack(), id); }
std::uint16_t Pop(colour_ondApplication* a) { return SM_StatePop(a->stack.stack()); }

// The message passes to the receiver with the send and is not released here. When no message can
// be allocated, nothing is sent.
void Send(colour_ondApplication* a, std::uint8_t resource, std::initializer_list<std::uint8_t> bytes) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(bytes.size()));
    if (!m) return;
    std::memcpy(m, bytes.begin(), bytes.size());
    g_ports->send(resource, a, m);
}

void Idle(colour_ondApplication* a) {
    a->wait = COLOUR_OND_IDLE;
    a->menu_idle = COLOUR_OND_IDLE;
}

void ReadHome(colour_ondApplication* a) {
    // The wait is set before the request goes out, because MessageIn accepts the answer only in
    // the matching wait. The other requests follow the same order.
    a->wait = COLOUR_OND_WAIT_HOME;
    Send(a, kSim, {0, 0x19, 0x2F, 0});
}
void QueryServices(colour_ondApplication* a) {
    a->wait = COLOUR_OND_WAIT_SERVICES;
    Send(a, kSim, {0, 0x13, 0x13, 0});
}
void ReadOption(colour_ondApplication* a) {
    a->wait = COLOUR_OND_WAIT_OPTION;
    Send(a, kNvd, {0, 5, 0, 0, 0, COLOUR_OND_OPTION, 0, 0, 0xF9, 0, 0, 8, 0xFF, 0xFF, 0, 0});
}
void GetNames(colour_ondApplication* a) {
    a->wait = COLOUR_OND_WAIT_NAMES;
    Send(a, kNetwork, {0, 0});
}

// ---- Names ----

void Drop(std::uint16_t*& name) {
    if (name) os_block_dealloc(name);
    // The null makes a second Drop do nothing and lets the name tests in ShowNames see that there
    // is none.
    name = nullptr;
}

// A copy of `count` characters (two bytes each, the first the high byte)
// from `p`, zero-terminated; null when there are none.
std::uint16_t* Copy(const std::uint8_t* p, unsigned count) {
    // Null stands for "no name" with all users, so an empty name and failed memory are handled
    // alike.
    if (count == 0) return nullptr;
    auto* s = static_cast<std::uint16_t*>(os_block_alloc((count + 1) * 2));
    if (!s) return nullptr;
    // Put together byte by byte, so neither the processor's byte order nor the alignment of p
    // matters: 0x00 0x41 gives 0x0041.
    for (unsigned i = 0; i < count; ++i) s[i] = static_cast<std::uint16_t>(p[2 * i] << 8 | p[2 * i + 1]);
    s[count] = 0;
    return s;
}

void Line(std::uint16_t* line, const std::uint16_t* name) {
    unsigned i = 0;
    // Stops one short of the line's size to leave room for the zero; longer names are cut. The
    // name must not be null.
    for (; i + 1 < COLOUR_OND_LINE_CHARS && name[i]; ++i) line[i] = name[i];
    line[i] = 0;
}

// The entries of a names answer or indication: their count at byte 3, the
// first at byte 4, each with its type at byte 0 and its length at byte 1.
// Names are read only within their entry and the payload. False when a
// registration entry reports a status other than 0 or 1.
bool ParseNames(colour_ondApplication* a, const std::uint8_t* p, std::uint32_t length) {
    // Names count as valid from here on, and only a registration entry with another status takes
    // that back below. The extra name is dropped at once, so a message without an entry of type 10
    // clears it, while the long and short names stay when there is no entry of type 0.
    a->names_valid = 1;
    Drop(a->extra_name);
    bool good = true;
    bool extra_from_status_1 = false;
    std::uint32_t at = 4;
    for (unsigned n = 0; length >= 4 && n < p[3]; ++n) {
        if (at + 2 > length) break;
        const std::uint8_t size = p[at + 1];
        // The length includes the two bytes of type and length, so less than 2 cannot be right and
        // would not move on to a next entry. An entry that reaches past the payload ends the
        // reading, and those before it stay in effect.
        if (size < 2 || at + size > length) break;
        const std::uint8_t* e = p + at;
        // A name that does not fit its entry is dropped whole, not cut. With size 12 and from 6, 3
        // characters fit (6 + 6 = 12), while 4 would need 14 and give 0.
        const auto chars = [&](unsigned from, unsigned count) { return from + 2 * count <= size ? count : 0u; };
        if (e[0] == 0 && size >= 6) {
            Drop(a->short_name);
            const std::uint8_t status = e[2];
            if (status != 0 && status != 1) {
                a->names_valid = 0;
                good = false;
            } else {
                Drop(a->long_name);
                const unsigned long_chars = chars(6, e[5]);
                a->long_name = Copy(e + 6, long_chars);
                // The short name's count follows the long name directly. A long name of 3
                // characters ends before byte 12, so byte 12 is the count and the short name
                // starts at 13.
                const unsigned after = 6 + 2 * long_chars;
                if (e[4] != 0 && after < size) {
                    unsigned short_chars = chars(after + 1, e[after]);
                    if (short_chars > kShortMax) short_chars = kShortMax;
                    a->short_name = Copy(e + after + 1, short_chars);
                }
                a->name_status_1 = status == 1;
            }
        } else if (e[0] == 10 && size >= 6) {
            const std::uint8_t status = e[2];
            // An entry with status 1 beats one with status 0 whichever comes first. Among entries
            // of equal status the last one wins.
            if (status == 1 || (status == 0 && !extra_from_status_1)) {
                Drop(a->extra_name);
                a->extra_name = Copy(e + 6, chars(6, e[5]));
                if (status == 1) extra_from_status_1 = true;
            }
        }
        at += size;
    }
    return good;
}

const PANEL_CHILD_ENTRY* Indication(std::uint16_t id) { return soft_ind_definition(id); }

void ShowIndication(colour_ondApplication* a, std::uint16_t id, const AttrWord* record) {
    ooc_send(a, PANELAPP_SOFT_IND_1, ooc_ptr(Indication(id)), ooc_ptr(record), 0);
}
void RemoveIndication(colour_ondApplication* a, std::uint16_t id) {
    ooc_send(a, PANELAPP_SOFT_IND_3, ooc_ptr(Indication(id)), 0, 0);
}

// The first word counts the record's words, itself included. The records point at the global line
// buffers, so Line changes what the next ShowIndication displays without touching the record.
const AttrWord kLineA[] = {3, attr_long(kAttrText), reinterpret_cast<AttrWord>(colour_ond_line_a)};
const AttrWord kLineB[] = {3, attr_long(kAttrText), reinterpret_cast<AttrWord>(colour_ond_line_b)};
const AttrWord kLogo[] = {3, attr_long(kAttrLogo), reinterpret_cast<AttrWord>(&colour_ond_logo)};

// Fills line A by overwriting: each later rule that applies replaces the name an earlier one
// wrote, so the extra name is the strongest. With invalid names the display is left alone. Either
// way the return point pushed by the caller is popped and the application goes idle.
void ShowNames(colour_ondApplication* a) {
    if (a->names_valid) {
        bool line_a = false, line_b = false, extra = false;
        // This test and the one for line A below exclude each other, so the provider name appears
        // on one line at most. With condition 1 and a long name, the long name is on line A and
        // the provider on line B; with condition 0 and no status 1, the provider replaces the long
        // name on line A.
        if (a->provider && (a->condition == 1 || a->name_status_1)) {
            Line(colour_ond_line_b, a->provider);
            line_b = true;
        }
        if (a->long_name) {
            Line(colour_ond_line_a, a->long_name);
            line_a = true;
        }
        // Asked anew on each display, so a redraw follows a change of language. In these four
        // languages the short name, if there is one, replaces the long name.
        const std::uint8_t language = g_ports->language();
        if (a->short_name && (language == 22 || language == 23 || language == 33 || language == 34)) {
            Line(colour_ond_line_a, a->short_name);
            line_a = true;
        }
        if (a->provider && a->condition == 0 && !a->name_status_1) {
            Line(colour_ond_line_a, a->provider);
            line_a = true;
        }
        if (a->extra_name) {
            Line(colour_ond_line_a, a->extra_name);
            line_a = extra = true;
        }
        const bool logo = a->logo_on && !a->name_status_1 && a->match;
        // The logo takes the place of both lines, but an extra name has precedence and is shown as
        // text. The branches below do not take the logo down; callers that need that go through
        // RemoveLogo first.
        if (logo && !extra) {
            RemoveIndication(a, COLOUR_OND_IND_LINE_B);
            RemoveIndication(a, COLOUR_OND_IND_LINE_A);
            ShowIndication(a, COLOUR_OND_IND_LOGO, kLogo);
            a->line_a_shown = a->line_b_shown = 0;
            a->logo_shown = 1;
        } else if (line_a && line_b) {
            ShowIndication(a, COLOUR_OND_IND_LINE_B, kLineB);
            ShowIndication(a, COLOUR_OND_IND_LINE_A, kLineA);
            a->line_a_shown = a->line_b_shown = 1;
        } else if (line_a) {
            RemoveIndication(a, COLOUR_OND_IND_LINE_B);
            ShowIndication(a, COLOUR_OND_IND_LINE_A, kLineA);
            a->line_a_shown = 1;
            a->line_b_shown = 0;
        } else if (line_b) {
            RemoveIndication(a, COLOUR_OND_IND_LINE_A);
            ShowIndication(a, COLOUR_OND_IND_LINE_B, kLineB);
            a->line_a_shown = 0;
            a->line_b_shown = 1;
        } else {
            RemoveIndication(a, COLOUR_OND_IND_LINE_A);
            RemoveIndication(a, COLOUR_OND_IND_LINE_B);
            a->line_a_shown = a->line_b_shown = 0;
        }
    }
    Pop(a);
    Idle(a);
}

void RemoveLogo(colour_ondApplication* a) {
    if (a->logo_shown) {
        RemoveIndication(a, COLOUR_OND_IND_LOGO);
        a->logo_shown = 0;
    }
    switch (Pop(a)) {
        case kRpIdleAfterRemove:
            // NamesIndication pushed two return points, and this pops the lower one, kRpBad, so
            // that the stack is empty again before going idle.
            Pop(a);
            Idle(a);
            break;
        case kRpRemoveLogo:
            Push(a, kRpShow);
            ShowNames(a);
            break;
        default: Idle(a); break;
    }
}

void Attributes(colour_ondApplication* a) {
    // The conditional covers the whole chain of tests: the item gets 0 only when there is a
    // picture, the name status is not 1 and the stored network matches. In all other cases it gets
    // 0x24.
    const std::uint8_t attributes = a->picture != 0 && !a->name_status_1 && a->match ? 0 : 0x24;
    Send(a, kMenu, {0, 5, COLOUR_OND_ITEM >> 8, COLOUR_OND_ITEM & 0xFF, attributes});
    switch (Pop(a)) {
        case kRpAttributes:
            if (a->picture != 0 && !a->name_status_1 && a->logo_on) {
                Push(a, kRpShow);
                ShowNames(a);
            } else {
                // The logo may still be on display from before, so it is removed first, and
                // RemoveLogo then goes on to the names.
                Push(a, kRpRemoveLogo);
                RemoveLogo(a);
            }
            break;
        case kRpGood:
            Push(a, kRpShow);
            ShowNames(a);
            break;
        // kRpBadAnswer ends here: the menu item has been updated, but nothing is drawn from a
        // names answer that failed.
        default: Idle(a); break;
    }
}

// ---- Option 231 and the menu ----

void MenuSubtitleAndChoice(colour_ondApplication* a) {
    const std::uint16_t text = a->logo_on ? COLOUR_OND_TXT_ON : COLOUR_OND_TXT_OFF;
    const std::uint16_t choice = a->logo_on ? COLOUR_OND_ITEM_ON : COLOUR_OND_ITEM_OFF;
    if (auto* m = reinterpret_cast<MENU_ITEM_VALUE_REQ*>(CM_KMFMes_Alloc(sizeof(MENU_ITEM_VALUE_REQ)))) {
        // The structure comes from raw message memory, so fields not set below would hold
        // leftovers. The two messages are allocated separately, and failure of one does not hold
        // back the other.
        std::memset(m, 0, sizeof *m);
        m->id = MENU_REQ_ITEM_VALUE;
        m->item[0] = COLOUR_OND_ITEM >> 8;
        m->item[1] = COLOUR_OND_ITEM & 0xFF;
        m->slot = 2;
        m->value = ooc_ptr(TEXT_ID(text));
        m->value_type = 1;
        g_ports->send(kMenu, a, reinterpret_cast<std::uint8_t*>(m));
    }
    if (auto* m = reinterpret_cast<MENU_CURRENT_REQ*>(CM_KMFMes_Alloc(sizeof(MENU_CURRENT_REQ)))) {
        std::memset(m, 0, sizeof *m);
        m->id = MENU_REQ_CURRENT;
        m->child[0] = static_cast<std::uint8_t>(choice >> 8);
        m->child[1] = static_cast<std::uint8_t>(choice);
        m->menu[0] = COLOUR_OND_ITEM >> 8;
        m->menu[1] = COLOUR_OND_ITEM & 0xFF;
        g_ports->send(kMenu, a, reinterpret_cast<std::uint8_t*>(m));
    }
}

void ApplyOption(colour_ondApplication* a, const std::uint8_t* p, std::uint32_t length) {
    if (length >= 24 && p[2] == 0) {
        // The picture number has its high byte first: 00 01 02 03 gives 0x00010203. The cast on
        // the first byte keeps the shift by 24 out of the sign bit.
        a->picture = static_cast<std::uint32_t>(p[16]) << 24 | p[17] << 16 | p[18] << 8 | p[19];
        a->on_off = p[20];
        std::memcpy(a->stored, p + 21, 3);
    } else {
        // A failed or short answer counts as no picture and switched off. The stored network code
        // is not touched.
        a->picture = 0;
        a->on_off = 0xFF;
    }
    // The stored code ties the picture to one network; the logo counts only while the home network
    // has the same three bytes.
    a->match = std::memcmp(a->stored, a->home, 3) == 0;
    if (a->picture != 0 && a->match) {
        colour_ond_logo = {a->picture, 1};
        // The stored byte is inverted against logo_on: 0 means on, any other value off. Save
        // writes 0 and 0xFF to match.
        a->logo_on = a->on_off == 0;
    } else {
        colour_ond_logo = {0, 0xFFFF};
        a->logo_on = 0;
    }
    MenuSubtitleAndChoice(a);
}

void Note(colour_ondApplication* a, std::uint16_t text) {
    // Static, because the send passes on only the address, and the words must still be there after
    // this function returns. The next note overwrites them.
    static AttrWord record[3];
    record[0] = 3;
    record[1] = attr_long(kAttrText);
    record[2] = ooc_ptr(TEXT_ID(text));
    ooc_send(a, PANELAPP_NOTE_1, ooc_ptr(&kNote), ooc_ptr(record), 0);
}

void Save(colour_ondApplication* a, bool on) {
    a->logo_on = on;
    Push(a, kRpSave);
    a->on_off = on ? 0 : 0xFF;
    std::uint8_t* m = CM_KMFMes_Alloc(28);
    if (m) {
        // The data after these 16 bytes has the layout that ApplyOption reads: picture at 16 to
        // 19, the on/off byte at 20, the network code at 21 to 23. A change to one has to be made
        // in the other.
        const std::uint8_t head[16] = {0, 7, 0, 0, 0, COLOUR_OND_OPTION, 0, 0, 0xF9, 0, 0, 4, 0xFF, 0xFF, 0, 0};
        std::memcpy(m, head, 16);
        m[16] = static_cast<std::uint8_t>(a->picture >> 24);
        m[17] = static_cast<std::uint8_t>(a->picture >> 16);
        m[18] = static_cast<std::uint8_t>(a->picture >> 8);
        m[19] = static_cast<std::uint8_t>(a->picture);
        m[20] = a->on_off;
        // Written back as read, so switching the logo on or off does not tie the picture to
        // another network.
        std::memcpy(m + 21, a->stored, 3);
        std::memset(m + 24, 0, 4);
    }
    Note(a, on ? COLOUR_OND_TXT_SAVED_ON : COLOUR_OND_TXT_SAVED_OFF);
    if (m) g_ports->send(kNvd, a, m);
    MenuSubtitleAndChoice(a);
    // The application goes idle without waiting for the write's answer, which MessageIn has no
    // case for.
    Pop(a);
    Idle(a);
}

void ItemChosen(colour_ondApplication* a) {
    Push(a, kRpItem);
    // The missing logo is tested first, so only one note appears when both reasons hold. With a
    // usable logo and a name status other than 1 there is no note.
    if (a->picture == 0 || !a->match)
        Note(a, COLOUR_OND_TXT_NO_LOGO);
    else if (a->name_status_1)
        Note(a, COLOUR_OND_TXT_NETWORK_NAME);
    Pop(a);
    Idle(a);
}

// ---- Answers and indications ----

void Home(colour_ondApplication* a, const std::uint8_t* p, std::uint32_t length) {
    // An answer too short for the code (the SIM server's answer while the
    // card is not ready ends at byte 5) leaves it unknown, a code no
    // network has; the start goes on.
    if (length >= 7) {
        a->home[0] = p[4];
        // Only the low half of this byte is kept: 0xF1 becomes 0x01. The stored code is compared
        // without such a mask, so its second byte has to have a zero high half to match.
        a->home[1] = p[5] & 0x0F;
        a->home[2] = p[6];
    } else {
        a->home[0] = 0xFF;
        a->home[1] = 0x0F;
        a->home[2] = 0xFF;
    }
    if (Pop(a) == kRpStart) {
        Push(a, kRpServices);
        QueryServices(a);
    }
}

void AfterProvider(colour_ondApplication* a) {
    if (Pop(a) == kRpServices) {
        Push(a, kRpOption);
        ReadOption(a);
    }
}

void Services(colour_ondApplication* a, const std::uint8_t* p, std::uint32_t length) {
    if (length >= 4 && p[3] == 1) {
        a->wait = COLOUR_OND_WAIT_PROVIDER;
        // The return point kRpServices stays on the stack during this extra request. AfterProvider
        // pops it, whether or not the provider was asked for.
        Send(a, kSim, {0, 0x21, 0x2C, 0});
        return;
    }
    AfterProvider(a);
}

void Provider(colour_ondApplication* a, const std::uint8_t* p, std::uint32_t length) {
    // Dropped before the answer is examined, so a failed read leaves no name from an earlier card.
    // The old condition may stay, but ShowNames looks at it only together with a provider name.
    Drop(a->provider);
    // Byte 38 is the last one used, hence 39. The name's 15 characters at most lie in bytes 4 to
    // 33, so the loop below stays inside the checked length.
    if (length >= 39 && p[2] == 0x2C && p[3] == 1) {
        a->condition = p[38];
        unsigned n = 0;
        while (n < kProviderMax && (p[4 + 2 * n] | p[5 + 2 * n]) != 0) ++n;
        a->provider = Copy(p + 4, n);
    }
    AfterProvider(a);
}

void Option(colour_ondApplication* a, const std::uint8_t* p, std::uint32_t length) {
    ApplyOption(a, p, length);
    // The same read serves the chain at start, which goes on to the names, and a change of the
    // option, which only updates the menu item and the display.
    switch (Pop(a)) {
        case kRpOption:
            Push(a, kRpNames);
            GetNames(a);
            break;
        case kRpOptionIndication:
            Push(a, kRpAttributes);
            Attributes(a);
            break;
        default: Idle(a); break;
    }
}

void NamesAnswer(colour_ondApplication* a, const std::uint8_t* p, std::uint32_t length) {
    // An answer that reports a failure changes nothing.
    const bool good = length >= 3 && p[2] == 0 && ParseNames(a, p, length);
    if (Pop(a) == kRpNames) {
        // Both outcomes pass through Attributes, since the option read just before may have
        // changed the item's state. The return point then decides whether names are drawn.
        Push(a, good ? kRpGood : kRpBadAnswer);
        Attributes(a);
    } else {
        Idle(a);
    }
}

void NamesIndication(colour_ondApplication* a, const std::uint8_t* p, std::uint32_t length) {
    if (a->display[kFlagIgnoreNames] != 0) return Idle(a);
    if (ParseNames(a, p, length)) {
        Push(a, kRpAttributes);
        Attributes(a);
        return;
    }
    // A refused registration has made the names invalid, so ShowNames would leave the old lines
    // standing; they are taken down here.
    if (a->line_b_shown) RemoveIndication(a, COLOUR_OND_IND_LINE_B);
    if (a->line_a_shown) RemoveIndication(a, COLOUR_OND_IND_LINE_A);
    a->line_a_shown = a->line_b_shown = 0;
    Push(a, kRpBad);
    // RemoveLogo pops this one first and then kRpBad beneath it, so the order of the two pushes
    // matters.
    Push(a, kRpIdleAfterRemove);
    RemoveLogo(a);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    colour_ondApplication* a = C(o);
    // The class pointer is needed to dispatch messages, so it is saved across the clearing of the
    // object. The base class is constructed only afterwards, as the clearing would wipe what it
    // sets.
    const OocClass* cls = a->base.base.cls;
    std::memset(static_cast<void*>(a), 0, sizeof *a);
    a->base.base.cls = cls;
    ooc_send_super(&colour_ondApplication_Class, o, id, a1, a2, a3);
    a->stack = SM_StateStackN<3>{};
    // a2 carries the object number that colour_ondApplication_create gave to ooc_new. Registration
    // comes before the subscriptions.
    g_ports->register_object(o, static_cast<std::uint16_t>(a2));
    g_ports->subscribe(o);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    colour_ondApplication* a = C(o);
    Push(a, kRpStart);
    ReadHome(a);
    return 0;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    colour_ondApplication* a = C(o);
    const auto* p = reinterpret_cast<const std::uint8_t*>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    const std::uint32_t length = p ? kmf_payload_available(p) : 0;
    // Answers are accepted only in their own wait and indications only when idle, so a message at
    // another time changes nothing here. Whatever happens, the message goes on to the base class
    // at the end.
    const bool idle = a->wait == COLOUR_OND_IDLE;
    if (p) switch (key) {
        case 0x091A: if (a->wait == COLOUR_OND_WAIT_HOME) Home(a, p, length); break;
        case 0x0914: if (a->wait == COLOUR_OND_WAIT_SERVICES) Services(a, p, length); break;
        case 0x0922: if (a->wait == COLOUR_OND_WAIT_PROVIDER) Provider(a, p, length); break;
        case 0x09EF:
            if (idle && length >= 5 && p[2] == 0x0D && p[3] == 11 && p[4] == 8) {
                // Enters the start chain after its first step: services, provider, option and
                // names are read again, while the home network code is kept.
                Push(a, kRpServices);
                QueryServices(a);
            }
            break;
        case 0x0A01: if (a->wait == COLOUR_OND_WAIT_NAMES) NamesAnswer(a, p, length); break;
        case 0x0A02: if (idle) NamesIndication(a, p, length); break;
        case 0x0E54:
            // A shorter indication is ignored as a whole, so the flags are never a mix of old and
            // new bytes.
            if (idle && length >= COLOUR_OND_DISPLAY_BYTES) std::memcpy(a->display, p, COLOUR_OND_DISPLAY_BYTES);
            break;
        case 0x1800:
            if (a->menu_idle == COLOUR_OND_IDLE && length >= 5 && p[4] == 3) {
                const std::uint16_t item = static_cast<std::uint16_t>(p[2] << 8 | p[3]);
                if (item == COLOUR_OND_ITEM) ItemChosen(a);
                else if (item == COLOUR_OND_ITEM_ON) Save(a, true);
                else if (item == COLOUR_OND_ITEM_OFF) Save(a, false);
            }
            break;
        case 0x4306: if (a->wait == COLOUR_OND_WAIT_OPTION) Option(a, p, length); break;
        case 0x430A:
            if (idle && length >= 3 && p[2] == COLOUR_OND_OPTION) {
                // The option's new content is not taken from this indication but read again, and
                // the chain ends in a redraw.
                Push(a, kRpOptionIndication);
                ReadOption(a);
            }
            break;
        case 0x7A01:
            if (idle && a->names_valid && length >= 3 && p[2] == 6) {
                Push(a, kRpShow);
                ShowNames(a);
            }
            break;
        default: break;
    }
    return ooc_send_super(&colour_ondApplication_Class, o, id, a1, a2, a3);
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct}, {CL_START, Start}, {CL_MESSAGE_IN, MessageIn}, {0, nullptr}};

// ---- The phone's environment ----

const std::uint16_t kIndications[] = {0xFFFF, 0x0E54, 0x0A02, 0x430A, 0x7A01, 0x09EF, 0x091A, 0};
// Both levels end by a marker: the inner list by 0, the outer one by a null pointer.
const std::uint16_t* const kSubscriptions[] = {kIndications, nullptr};

std::uint16_t PhoneRegister(void* o, std::uint16_t number) { return CM_ComMgr_Register(o, number, 0); }
void PhoneSubscribe(void* o) { CM_ComMgr_SetSubscriptions(o, kSubscriptions); }
void PhoneSend(std::uint8_t resource, void* sender, std::uint8_t* message) {
    CM_ComMgr_SendToResource(resource, sender, message);
}
std::uint8_t PhoneLanguage() { return text_current_language; }

}  // namespace

// These buffers and the logo below are global because the constant display records hold their
// addresses.
std::uint16_t colour_ond_line_a[COLOUR_OND_LINE_CHARS];
std::uint16_t colour_ond_line_b[COLOUR_OND_LINE_CHARS];
ColourOndLogo colour_ond_logo = {0, 0xFFFF};

const ColourOndPorts colour_ond_ports_phone = {PhoneRegister, PhoneSubscribe, PhoneSend, PhoneLanguage};
// Null puts the phone's own functions back. The pointer is read on each use, so a replacement has
// to be set before the application is created for its registration to go through it.
void colour_ond_ports_use(const ColourOndPorts* ports) { g_ports = ports ? ports : &colour_ond_ports_phone; }

// The count 3 leaves out the closing null entry of kEvents and has to change with the list.
const OocClass colour_ondApplication_Class = {&colour_ondApplication_Class, &PanelApp_Class, kEvents, 3,
                                              sizeof(colour_ondApplication), "colour_ondApplication"};

void colour_ondApplication_create(std::uint16_t object) {
    // A second call leaves an application that is already built and registered alone, since
    // constructing it again would clear its state. Before the first call the static object is all
    // zero, so its class pointer does not match.
    if (g_app.base.base.cls == &colour_ondApplication_Class &&
        g_app.base.base.app_index != COMMMGR_NOT_REGISTERED_INDEX)
        return;
    ooc_new(&colour_ondApplication_Class, &g_app, object, 0);
}

colour_ondApplication* colour_ondApplication_get() { return &g_app; }
