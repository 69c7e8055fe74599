#include "LinkDelegApplication.h"

#include "cm_connlayer.h"
#include "text.h"

namespace {

struct LinkDeleg {
    ConnLayer base;
    void* owner;
};
LinkDeleg g_dialog;
LinkDelegSeen g_seen;

OocWord Open(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    if (const auto* r = ooc_as<const LinkDelegRequest>(a1)) {
        g_seen.text.clear();
        if (r->text && text_is_id(r->text))
            g_seen.text = u"#" + std::u16string(1, static_cast<char16_t>(r->text - TEXT_ID(0)));
        else
            for (const std::uint16_t* t = r->text; t && *t && g_seen.text.size() < 200; ++t)
                g_seen.text += static_cast<char16_t>(*t);
        g_seen.first = r->first;
        g_seen.second = r->second;
        g_seen.options = r->options;
    }
    return 1;
}

OocWord Close(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    ++g_seen.closed;
    g_seen.open = false;
    return 1;
}

const OocEvent kEvents[] = {{LINK_DELEG_OPEN, Open}, {LINK_DELEG_CLOSE, Close}, {0, nullptr}};
const OocClass kClass = {&kClass, &ConnLayer_Class, kEvents, 2, sizeof(LinkDeleg), "LinkDelegApplication"};

}  // namespace

void* LinkDelegApplication_Create(void* owner) {
    if (g_seen.open) return nullptr;
    ooc_new(&kClass, &g_dialog, 0, 0);
    g_dialog.owner = owner;
    ++g_seen.created;
    g_seen.open = true;
    return &g_dialog;
}

LinkDelegSeen& link_deleg_standin_seen() { return g_seen; }

void link_deleg_standin_end() {
    if (!g_seen.open) return;
    g_seen.open = false;
    if (g_dialog.owner) ooc_send1(g_dialog.owner, LINK_DELEG_EXIT, 1);
    if (g_dialog.owner) ooc_send0(g_dialog.owner, LINK_DELEG_ENDED);
}
