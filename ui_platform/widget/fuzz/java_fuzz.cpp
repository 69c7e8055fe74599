/*
 * Feeds length-prefixed messages to a JavaWidget built by hand in a chosen state, while a small
 * owner object receives its notifications. The owner records each code, keeps the first exit text,
 * frees the text blocks and traps on a label or status pointer outside the widget. The records are
 * globals cleared at the start of an accepted input, so the accessors show the last one that was
 * run.
 */
#include "java_fuzz.h"

#include <algorithm>
#include <cstring>

#include "java_display.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ui_types.h"
#include "wgt_java.h"

namespace {

unsigned g_notes = 0;
std::vector<std::uint16_t> g_codes;
std::u16string g_text;

// The owner: counts the notifications and frees the texts of 45, as an
// owner must; every label and status pointer must lie in the widget.
JavaWidget* g_widget = nullptr;
bool InWidget(OocWord p) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(g_widget);
    const auto* q = reinterpret_cast<const std::uint8_t*>(p);
    // The end is exclusive: a pointer just past the widget does not count as inside.
    return q >= b && q < b + sizeof(JavaWidget);
}
OocWord Take(void*, std::uint16_t, OocWord a1, OocWord, OocWord) {
    const auto* r = reinterpret_cast<const UI_EVENT_REC*>(a1);
    ++g_notes;
    g_codes.push_back(r->code);
    if (r->code == JAVA_NOTE_EXIT_TEXTS) {
        // The text is copied before its block is freed, and clearing first means that a later
        // report replaces the text of an earlier one.
        g_text.clear();
        for (const auto* t = reinterpret_cast<const char16_t*>(r->a); t && *t; ++t) g_text.push_back(*t);
        os_block_dealloc(reinterpret_cast<void*>(r->a));
        os_block_dealloc(reinterpret_cast<void*>(r->b));
    }
    if (r->code == JAVA_NOTE_SOFT_KEY && !InWidget(r->b)) __builtin_trap();
    if (r->code == JAVA_NOTE_STATUS && !InWidget(r->b)) __builtin_trap();
    return 0;
}
const OocEvent kOwnerEvents[] = {{PANEL_HANDLE_EVENT, Take}, {0, nullptr}};
const OocClass kOwnerClass = {&kOwnerClass, &Object_Class, kOwnerEvents, 1, sizeof(OocObject), "JavaFuzzOwner"};

void Once() {
    static const bool done = [] {
        os_block_init(os_block_set_table);
        os_heap_init();
        return true;
    }();
    (void)done;
}

const JAVA_LAUNCH kLaunch = {1, 2, 3};

}  // namespace

unsigned java_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 1 << 12) return 0;
    Once();
    g_notes = 0;
    g_codes.clear();
    g_text.clear();
    java_display_test_close();
    static OocObject owner{&kOwnerClass};
    // A widget as the panel builds it, without the panel: the handling reads
    // only the fields below.
    static JavaWidget widget;
    // The widget is static and reused, so it is zeroed to keep one input's state out of the next.
    std::memset(&widget, 0, sizeof widget);
    widget.base.core.cls = &JavaWidget_Class.base;
    widget.base.core.parent = &owner;
    widget.base.core.id = 1;
    widget.launch = &kLaunch;
    widget.state = data[0] % 7;
    // The display is created only for states from JAVA_DISPLAY_STARTED on; in earlier ones the
    // pointer stays null from the memset.
    if (widget.state >= JAVA_DISPLAY_STARTED)
        widget.display = java_display_create(2, &widget.zones[0], &widget.zones[1], &widget.zones[2], &widget.zones[3]);
    // Set before the first message, because Take checks pointers against this widget while a
    // message is being handled.
    g_widget = &widget;
    std::size_t at = 1;
    while (at < size) {
        // A length byte that promises too much is cut to what is left: in the four bytes 4, 3, x,
        // y the state is 4 and the message gets 2 bytes, not 3.
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        // An empty message still gets a block of one byte, set to 0 below, so the handler is given
        // a readable first byte.
        std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(length ? length : 1));
        if (!m) break;
        if (length) std::memcpy(m, data + at + 1, length);
        else m[0] = 0;
        JavaWidget_HandleMessage(&widget, m);
        // The length byte itself is counted too, so even an empty message moves on and the loop
        // ends.
        at += 1 + length;
    }
    java_display_destroy(&widget.display);
    java_display_test_close();
    return g_notes;
}

const std::vector<std::uint16_t>& java_fuzz_codes() { return g_codes; }
const std::u16string& java_fuzz_text() { return g_text; }
