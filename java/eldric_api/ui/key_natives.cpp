// Key maps and display events of the Java UI: the ITU keypad's key code to
// game action tables, and the display library's requests for the phone's
// screen furniture (soft key labels, the scroll number, the status zone
// text, layout changes), handed to the application manager as records of
// notifications 1, 2, 3 and 5.
#include <cstdint>
#include <cstring>
#include <iterator>

#include "jam.h"
#include "jam_memory.h"
#include "java_display.h"
#include "os_mem.h"
#include "ui_natives.h"
#include "vm_interface.h"

namespace eldric_ui {

namespace {

using kvm::Ref;

// ---- Key maps ----

constexpr std::uint8_t kNoAction = 0x81;
constexpr std::uint32_t kNoKey = 0x80000000u;
constexpr unsigned kDeviceEntries = 69;  // key codes -11 to 57
constexpr int kFirstKeyCode = -11;
constexpr unsigned kGameEntries = 12;  // game actions 1 to 12

// {key code, game action} of the keys that are in the table.
constexpr struct {
    std::int8_t key;
    std::uint8_t action;
} kDeviceKeys[] = {
    {-11, 0}, {-10, 8}, {-7, 0}, {-6, 0}, {-4, 5}, {-3, 2}, {-2, 6}, {-1, 1}, {35, 12}, {42, 11}, {48, 0},
    {49, 0},  {51, 0},  {50, 1}, {52, 2}, {53, 8}, {54, 5}, {55, 9}, {56, 6}, {57, 10},
};

// {game action, key code}; the others have no key.
constexpr struct {
    std::uint8_t action;
    std::int32_t key;
} kGameKeys[] = {{1, 50}, {2, 52}, {5, 54}, {6, 56}, {8, 53}, {9, 55}, {10, 57}, {11, 42}, {12, 35}};

// A new primitive array of `length` elements copied from a table built in OS
// memory, or null when it cannot be made.
template <typename Fill>
Ref TableArray(int type, std::uint32_t length, std::uint32_t element_size, Fill fill) {
    const std::uint32_t bytes = length * element_size;
    void* table = os_block_alloc(bytes);
    if (!table) return 0;
    fill(static_cast<std::uint8_t*>(table));
    Ref array = 0;
    const std::size_t roots = kvm::vm_temp_root_count();
    kvm::vm_temp_root_reserve(1);
    kvm::vm_temp_root_push(&array);
    array = kvm::vm_array_new(kvm::vm_primitive_array_class_get(type), static_cast<std::int32_t>(length));
    if (array) std::memcpy(kvm::vm_array_elements(array), table, bytes);
    kvm::vm_temp_root_restore(roots);
    os_block_dealloc(table);
    return array;
}

void CreateDeviceKeyToGameKeyMap(kvm::NativeCall& call) {
    call.return_ref(TableArray('B', kDeviceEntries, 1, [](std::uint8_t* t) {
        std::memset(t, kNoAction, kDeviceEntries);
        for (const auto& k : kDeviceKeys) t[k.key - kFirstKeyCode] = k.action;
    }));
}

void CreateGameKeyToDeviceKeyMap(kvm::NativeCall& call) {
    call.return_ref(TableArray('I', kGameEntries, 4, [](std::uint8_t* t) {
        std::int32_t map[kGameEntries];
        for (auto& m : map) m = static_cast<std::int32_t>(kNoKey);
        for (const auto& g : kGameKeys) map[g.action - 1] = g.key;
        std::memcpy(t, map, sizeof map);
    }));
}

void GetKeyMapClassName(kvm::NativeCall& call) {
    static constexpr char kName[] = "com.velto.mid.impl.ujx.ui.ITUKeyMap";
    call.return_ref(kvm::vm_string_new(kName, sizeof kName - 1));
}

// ---- Records ----

// String {value [C, offset I, count I}, found once for each VM.
struct StringFields {
    std::uint32_t vm = 0;
    std::uintptr_t value = 0, offset = 0, count = 0;
};
StringFields g_string;

bool Offset(kvm::ClassInfo* c, const char* name, const char* signature, std::uintptr_t& out) {
    const kvm::FieldRecord* r = c ? kvm::vm_field_lookup(c, kvm::vm_name_type_key_get(name, signature)) : nullptr;
    if (!r) return false;
    out = kvm::vm_field_location(r);
    return true;
}

const StringFields* Strings() {
    if (g_string.vm != 0 && g_string.vm == kvm::vm_serial()) return &g_string;
    StringFields f;
    kvm::ClassInfo* c = kvm::vm_class_get("java/lang/String");
    if (!Offset(c, "value", "[C", f.value) || !Offset(c, "offset", "I", f.offset) ||
        !Offset(c, "count", "I", f.count)) {
        kvm::vm_fatal_error("String without its fields");
        return nullptr;
    }
    f.vm = kvm::vm_serial();
    g_string = f;
    return &g_string;
}

std::uint32_t Word(Ref object, std::uintptr_t offset) {
    std::uint32_t v;
    std::memcpy(&v, kvm::vm_object_address(object) + offset, 4);
    return v;
}

// The text of a string as {length, first character}; {0, null} for null or
// empty text and for a string whose fields do not fit its array.
void TextOf(Ref string, JamUiRecord& r) {
    r.length = 0;
    r.text = nullptr;
    const StringFields* f = string ? Strings() : nullptr;
    if (!f) return;
    const Ref value = Word(string, f->value);
    const auto offset = static_cast<std::int32_t>(Word(string, f->offset));
    const auto count = static_cast<std::int32_t>(Word(string, f->count));
    if (!value || count <= 0 || offset < 0 ||
        static_cast<std::int64_t>(offset) + count > static_cast<std::int64_t>(kvm::vm_array_length(value)))
        return;
    r.length = count;
    r.text = reinterpret_cast<std::uint16_t*>(kvm::vm_array_elements(value) + 2 * static_cast<std::size_t>(offset));
}

// Hands a new record to the application manager, which takes it over.
void Post(int type, std::int32_t word0, Ref text, bool with_text) {
    auto* r = static_cast<JamUiRecord*>(jam_mem_alloc_checked(sizeof(JamUiRecord)));
    if (!r) return;
    *r = JamUiRecord{{word0, 0}, 0, nullptr};
    if (with_text) TextOf(text, *r);
    jam_ui_notify(type, r);
}

void SoftLabelUpdateNative(kvm::NativeCall& call) {
    Post(JAM_NOTIFY_SOFT_LABEL, call.int_arg(1), call.ref_arg(0), true);
}

void ScrollBarDisplayNumber(kvm::NativeCall& call) { Post(JAM_NOTIFY_SCROLL_NUMBER, call.int_arg(0), 0, false); }

void NotifyLayoutChange(kvm::NativeCall& call) {
    java_display_layout_change_pending_set();
    Post(JAM_NOTIFY_LAYOUT, call.int_arg(0), 0, false);
}

void CheckLayoutChangeComplete(kvm::NativeCall& call) { call.return_int(java_display_layout_change_pending() ? 0 : 1); }

// An instance method: the display, then the text.
void NotifyStatusZoneUpdate(kvm::NativeCall& call) { Post(JAM_NOTIFY_STATUS_ZONE, 0, call.ref_arg(1), true); }

const kvm::NativeMethod kItuKeyMap[] = {
    {"createDeviceKeyToGameKeyMap", "()[B", CreateDeviceKeyToGameKeyMap},
    {"createGameKeyToDeviceKeyMap", "()[I", CreateGameKeyToDeviceKeyMap},
};
const kvm::NativeMethod kKeyMap[] = {{"getKeyMapClassName", "()Ljava/lang/String;", GetKeyMapClassName}};
const kvm::NativeMethod kSoftLabel[] = {{"updateNative", "(Ljava/lang/String;I)V", SoftLabelUpdateNative}};
const kvm::NativeMethod kScrollBar[] = {{"s_displayNumber", "(I)V", ScrollBarDisplayNumber}};
const kvm::NativeMethod kDisplay[] = {
    {"s_notifyLayoutChange", "(I)V", NotifyLayoutChange},
    {"s_checkLayoutChangeComplete", "()Z", CheckLayoutChangeComplete},
    {"notifyStatusZoneUpdate", "(Ljava/lang/String;)V", NotifyStatusZoneUpdate},
};

const kvm::NativeTable kTables[] = {
    {"com/velto/mid/impl/ujx/ui/ITUKeyMap", kItuKeyMap, std::size(kItuKeyMap)},
    {"com/velto/mid/impl/ujx/ui/KeyMap", kKeyMap, std::size(kKeyMap)},
    {"javax/microedition/lcdui/SoftLabel", kSoftLabel, std::size(kSoftLabel)},
    {"javax/microedition/lcdui/ScrollBar", kScrollBar, std::size(kScrollBar)},
    {"javax/microedition/lcdui/Display", kDisplay, std::size(kDisplay)},
};

}  // namespace

void key_natives_add(Tables& tables) {
    for (const auto& t : kTables) tables.push_back(&t);
}

}  // namespace eldric_ui
