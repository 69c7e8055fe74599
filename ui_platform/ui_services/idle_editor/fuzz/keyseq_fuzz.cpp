#include "keyseq_fuzz.h"

#include <cstring>
#include <vector>

#include "cm_connlayer.h"
#include "editor_ksd.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "prep_list.h"
#include "srvms.h"

namespace {

unsigned g_answers = 0;

OocWord Take(void*, std::uint16_t, OocWord, OocWord, OocWord a3) {
    ++g_answers;
    CM_KMFMes_Free(reinterpret_cast<std::uint8_t*>(a3));
    return 0;
}
OocWord Address(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0x24; }
OocWord Self(void* o, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(o); }
OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
const OocEvent kProxyEvents[] = {{CL_SEND_WITH_RESOURCE, Take}, {CL_ADDRESS, Address}, {CL_DUPLICATE, Self},
                                 {CL_RELEASE, Nothing}, {0, nullptr}};
const OocClass kProxy = {&kProxy, &Object_Class, kProxyEvents, 4, sizeof(OocObject), "FuzzProxy"};

void Setup() {
    static const bool ready = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)ready;
}

std::uint8_t* Message(const std::uint8_t* p, std::size_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n ? n : 1));
    if (m && n) std::memcpy(m, p, n);
    return m;
}

}  // namespace

unsigned keyseq_fuzz_one(const std::uint8_t* data, std::size_t size) {
    Setup();
    g_answers = 0;
    // The subscriptions start from the built-in table every time.
    ooc_send(const_cast<OocClass*>(&EditorKSD_Class), OOC_CONSTRUCT, 0, 0, 0);
    OocObject proxy{&kProxy};

    // A type 5 element with one template child of two items.
    MENU_ELEMENT_STATE states[2] = {};
    MENU_ITEM_DATA data_blocks[2] = {{1, 0, 0}, {2, 0x21, 0}};
    MENU_ITEM items[2] = {
        {&data_blocks[0], 1, 0, menu_item_kind_byte(1, 1, false), menu_item_type_byte(0, 0)},
        {&data_blocks[1], 2, 0, menu_item_kind_byte(1, 2, true), menu_item_type_byte(2, 1)},
    };
    MENU_ELEMENT child{&states[1], items, menu_pack(101, 1, 0), nullptr, nullptr, nullptr, nullptr, 0};
    MENU_ELEMENT* children[] = {&child, nullptr};
    MENU_ELEMENT element{&states[0], nullptr, menu_pack(100, MENU_TYPE_RUNTIME, 0), children, nullptr, nullptr, nullptr, 0};

    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t selector = data[at] & 3;
        const std::size_t n = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::uint8_t* p = data + at + 2;
        at += 2 + n;
        switch (selector) {
            case 0:
            case 1: {
                std::uint8_t* m = Message(p, n);
                if (!m) break;
                ooc_send(const_cast<OocClass*>(&EditorKSD_Class), selector == 0 ? EDITORKSD_SUBSCRIBE : EDITORKSD_UNSUBSCRIBE,
                         ooc_ptr(m), ooc_ptr(&proxy), 0);
                CM_KMFMes_Free(m);
                break;
            }
            case 2: {
                std::uint8_t* m = Message(p, n);
                if (!m) break;
                menu_runtime_children(&element, m, kmf_payload_available(m));
                CM_KMFMes_Free(m);
                menu_restore_children(&element);
                break;
            }
            default: {
                std::vector<ucs2_char> text(n / 2 + 1, 0);
                std::memcpy(text.data(), p, n / 2 * 2);
                // The text is both the pattern and the input.
                PrepList list = nullptr;
                if (!prep_list_new(&list, sizeof(const ucs2_char*))) break;
                const auto* t = text.data();
                prep_list_append(&list, &t);
                std::uint8_t full[2] = {}, prefix[2] = {};
                PREP_MATCH match{full, prefix, static_cast<std::uint8_t>(n / 2), 0};
                prep_check_match(&match, list, text.data());
                prep_list_free(list);
                break;
            }
        }
    }
    editor_ksd_clear();
    return g_answers;
}
