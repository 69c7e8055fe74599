// The TextBox's editor: the phone's full-screen text editor for a MIDlet's
// TextBox (javax.microedition.lcdui.TextBox$EditorAdapter).
#include <cstdint>
#include <cstring>
#include <iterator>

#include "ui_natives.h"
#include "vm_interface.h"

namespace eldric_ui {

namespace {

constexpr std::int32_t kEditingCapacity = 900;

void StaticInitialiser(kvm::NativeCall&) {
    kvm::ClassInfo* c = kvm::vm_class_get("javax/microedition/lcdui/TextHandler");
    const kvm::FieldRecord* f =
        c ? kvm::vm_field_lookup(c, kvm::vm_name_type_key_get("EDITING_CAPACITY", "I")) : nullptr;
    if (!f) return;
    std::memcpy(reinterpret_cast<void*>(kvm::vm_field_location(f)), &kEditingCapacity, 4);
}

void Nothing(kvm::NativeCall&) {}

const kvm::NativeMethod kTextHandler[] = {{"nativeStaticInitialiser", "()V", StaticInitialiser}};
const kvm::NativeMethod kEditorAdapter[] = {
    {"editorAdapterInit", "()V", Nothing},   {"create", "()V", Nothing},
    {"destroy", "()V", Nothing},             {"setBufferContent", "()V", Nothing},
    {"setBufferSize", "()V", Nothing},       {"setInputConstraints", "()V", Nothing},
    {"setCommands", "()V", Nothing},         {"setPromptText", "()V", Nothing},
};

const kvm::NativeTable kTables[] = {
    {"javax/microedition/lcdui/TextHandler", kTextHandler, std::size(kTextHandler)},
    {"javax/microedition/lcdui/TextBox$EditorAdapter", kEditorAdapter, std::size(kEditorAdapter)},
};

}  // namespace

void textbox_natives_add(Tables& tables) {
    for (const auto& t : kTables) tables.push_back(&t);
}

}  // namespace eldric_ui
