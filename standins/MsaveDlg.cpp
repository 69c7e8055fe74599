#include "MsaveDlg.h"

#include <cstring>
#include <mutex>

#include "os_mem.h"

namespace {

struct MsaveDlgStandin {
    const OocClass* cls;
    void* owner;
    kmf_sb_node* fields;  // a copy of the field list given
};

std::mutex g_lock;
MsaveDlgStandin* g_open = nullptr;
std::vector<MsaveSeen> g_started;
int g_alive = 0;
bool g_take_fields = false;
bool g_refuse = false;
std::vector<MsaveStartSeen> g_field_starts;

std::u16string TextAt(const std::uint8_t* b, std::uint16_t length, unsigned from) {
    std::u16string t;
    for (unsigned i = from; i + 1 < length; i += 2) {
        const char16_t c = static_cast<char16_t>(b[i] | b[i + 1] << 8);
        if (!c) break;
        t += c;
    }
    return t;
}

OocWord StartFields(MsaveDlgStandin* d, const MsaveStart* s) {
    MsaveStartSeen seen{};
    if (s) {
        seen.mode = s->mode;
        seen.field_index = s->field_index;
        seen.notes = s->notes;
        seen.follow_up = s->follow_up;
        if (s->fields) {
            const std::uint8_t* h = kmf_sb_bytes(s->fields);
            seen.memory = h[5];
            std::memcpy(&seen.location, h + 6, 2);
            for (const kmf_sb_node* f = kmf_sb_seq_first(s->fields); f; f = f->next) {
                const std::uint8_t* b = kmf_sb_bytes(f);
                // The node's room: a new field's length is only written when
                // the list is sent.
                const std::uint16_t length = kmf_sb_table_size(b[0]);
                MsaveFieldSeen x{b[0], b[4], 0, {}};
                if (b[0] == 11) {
                    x.number_type = b[5];
                    x.text = TextAt(b, length, 10);
                } else {
                    x.text = TextAt(b, length, 6);
                }
                seen.fields.push_back(x);
            }
            d->fields = kmf_sb_seq_copy(s->fields);
        }
    }
    std::lock_guard<std::mutex> lock(g_lock);
    g_field_starts.push_back(seen);
    g_open = d;
    return 1;
}


OocWord Start(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    bool fields;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        fields = g_take_fields;
    }
    if (fields) return StartFields(static_cast<MsaveDlgStandin*>(o), ooc_as<const MsaveStart>(a1));
    const auto* b = ooc_as<const MSAVE_BLOCK>(a1);
    MsaveSeen seen{};
    if (b) {
        seen.kind = b->kind;
        seen.mark = b->mark;
        seen.one = b->one;
        seen.zero = b->zero;
        if (const MSAVE_SEQUENCE* s = b->sequence) {
            seen.first = s->first;
            seen.last = s->last;
            for (unsigned i = 0; i < s->count && i < 3; ++i) {
                seen.ids.push_back(s->items[i].id);
                seen.marks.push_back(s->items[i].mark);
                std::u16string t;
                for (const ucs2_char* c = s->items[i].text; c && *c && t.size() < 200; ++c)
                    t += static_cast<char16_t>(*c);
                seen.texts.push_back(t);
            }
        }
    }
    std::lock_guard<std::mutex> lock(g_lock);
    g_started.push_back(seen);
    g_open = static_cast<MsaveDlgStandin*>(o);
    return 1;
}

const OocEvent kEvents[] = {{MSAVE_DLG_START, Start}, {0, nullptr}};
const OocClass kClass = {&kClass, &Object_Class, kEvents, 1, sizeof(MsaveDlgStandin), "msave_dlgApplication"};

}  // namespace

void* msave_dlg_standin_create(OocWord, void* owner) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_refuse) return nullptr;
    }
    auto* d = static_cast<MsaveDlgStandin*>(ooc_new(&kClass, nullptr, 0, 0));
    if (!d) return nullptr;
    d->owner = owner;
    std::lock_guard<std::mutex> lock(g_lock);
    ++g_alive;
    return d;
}

std::vector<MsaveSeen> msave_dlg_standin_started() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_started;
}

bool msave_dlg_standin_end(OocWord result) {
    MsaveDlgStandin* d;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        d = g_open;
        g_open = nullptr;
        if (d) --g_alive;
    }
    if (!d) return false;
    void* owner = d->owner;
    if (d->fields) kmf_sb_seq_free(d->fields);
    ooc_send0(d, OOC_DELETE);
    if (owner) ooc_send1(owner, MSAVE_DLG_RESULT, result);
    return true;
}

bool msave_dlg_standin_finish(std::uint32_t code, std::uint8_t field_index, std::uint8_t status, bool with_entry,
                              std::uint8_t memory, std::uint16_t location, bool no_record) {
    MsaveDlgStandin* d;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        d = g_open;
        g_open = nullptr;
        if (d) --g_alive;
    }
    if (!d) return false;
    void* owner = d->owner;
    kmf_sb_node* entry = d->fields;
    d->fields = nullptr;
    ooc_send0(d, OOC_DELETE);
    MsaveResult* r = nullptr;
    if (!no_record) {
        r = static_cast<MsaveResult*>(os_block_alloc(sizeof(MsaveResult)));
        std::memset(r, 0, sizeof *r);
        r->code = code;
        r->field_index = field_index;
        r->status = status;
        if (with_entry && entry) {
            kmf_sb_bytes(entry)[5] = memory;
            std::memcpy(kmf_sb_bytes(entry) + 6, &location, 2);
            r->entry = entry;
            entry = nullptr;
        }
    }
    if (entry) kmf_sb_seq_free(entry);
    if (owner) ooc_send1(owner, MSAVE_DLG_RESULT, ooc_ptr(r));
    else if (r) {
        if (r->entry) kmf_sb_seq_free(r->entry);
        os_block_dealloc(r);
    }
    return true;
}

void msave_dlg_standin_take_fields(bool on) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_take_fields = on;
}
void msave_dlg_standin_refuse(bool refuse) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_refuse = refuse;
}
std::vector<MsaveStartSeen> msave_dlg_standin_field_starts() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_field_starts;
}

int msave_dlg_standin_alive() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_alive;
}

void msave_dlg_standin_reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_open = nullptr;
    g_started.clear();
    g_alive = 0;
    g_take_fields = false;
    g_refuse = false;
    g_field_starts.clear();
}
