// The loader and linker: classes from the image, then from the class path
// (folders and JARs);
// their layout, method tables and natives; verification before use; and the
// resolution of constant pool references with the access checks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "descriptors.h"
#include "verifier.h"
#include "vm_state.h"

namespace kvm {

namespace {

// A class file read from a folder is at most this large.
constexpr std::size_t kMaxClassFileSize = 1 << 20;
// Superclass chains deeper than this are refused.
constexpr std::size_t kMaxLoadDepth = 64;

// Packages a class of the class path may not join: the system classes'.
bool SystemPackage(std::string_view name) {
    // The trailing slash keeps the match to whole package names: "java/util/X" is refused, while
    // "javax/other/X" and "com/sunny/X" pass.
    for (std::string_view prefix : {"java/", "javax/microedition/", "com/sun/", "com/velto/"})
        if (name.substr(0, prefix.size()) == prefix) return true;
    return false;
}

// Reads a whole file into out. A missing file or one above the limit gives false and leaves out
// untouched; an empty file counts as success with empty out, so a caller that needs content must
// test for that itself.
bool ReadFile(const std::string& path, std::vector<std::uint8_t>& out, std::size_t limit = kMaxClassFileSize) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    // tellg gives -1 on failure, so the sign is tested before the cast. The limit is tested before
    // the resize, so an oversized file costs no memory.
    if (size < 0 || static_cast<std::size_t>(size) > limit) return false;
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<std::size_t>(size));
    if (size > 0) in.read(reinterpret_cast<char*>(out.data()), size);
    return static_cast<bool>(in) || size == 0;
}

// Folds a return descriptor into four kinds: nothing, long, reference, and 'I' for the rest, so a
// method returning Z, B, C or S is treated like one returning int. The descriptor must not be
// empty, since its first character is read unchecked.
char ReturnKind(std::string_view ret) {
    switch (ret[0]) {
    case 'V':
        return 'V';
    case 'J':
        return 'J';
    case 'L':
    case '[':
        return 'L';
    default:
        return 'I';
    }
}

// Bytes per element of a primitive array. A letter outside the list, F and D included, gives 0,
// which MakeArrayClass turns into a NoClassDefFoundError.
std::uint8_t ElementSize(char element) {
    switch (element) {
    case 'B':
    case 'Z':
        return 1;
    case 'C':
    case 'S':
        return 2;
    case 'I':
        return 4;
    case 'J':
        return 8;
    default:
        return 0;
    }
}

// A JAR file on the class path is at most this large.
constexpr std::size_t kMaxJarFileSize = std::size_t{1} << 30;

}  // namespace

// Builds class_path in search order: the configured paths as given, then the JARs held in memory.
// The first JAR that can't be read or located ends the work with false and the reason in error.
bool VmState::OpenClassPath() {
    const auto add_jar = [&](JarPath& jar, const std::string& what) {
        // Empty bytes mark a JAR that lies in the embedder's memory, with base and size already
        // set in image; otherwise the JAR is the file content held in bytes.
        if (!vm_jar_locate(jar.bytes.empty() ? jar.image.base : jar.bytes.data(),
                           jar.bytes.empty() ? jar.image.size : jar.bytes.size(), jar.image)) {
            error = "Invalid JAR: " + what;
            return false;
        }
        vm_jar_entries(jar.image, [&](const JarEntry& e) {
            jar.entries.emplace(std::string(e.name), e);
            return true;
        });
        // The index means different things by kind: for a JAR it counts in jars, for a folder in
        // options.class_path. With two folders and then a JAR, the JAR's entry is {true, 0}. It is
        // taken before the push_back, while jars.size() is still the place the JAR will get.
        class_path.push_back({true, jars.size()});
        // Moving the vector of bytes hands over its buffer without copying it, so pointers into
        // the content stay valid in the moved JarPath.
        jars.push_back(std::move(jar));
        return true;
    };
    for (std::size_t i = 0; i < options.class_path.size(); ++i) {
        const std::string& path = options.class_path[i];
        std::error_code ec;
        // The overload with an error code reports trouble without throwing. Whatever is not a
        // regular file, a path that doesn't exist included, is entered as a folder; lookups there
        // simply find nothing.
        if (!std::filesystem::is_regular_file(path, ec)) {
            class_path.push_back({false, i});
            continue;
        }
        JarPath jar;
        // An empty file must stop here, because add_jar would take empty bytes for an image in
        // memory.
        if (!ReadFile(path, jar.bytes, kMaxJarFileSize) || jar.bytes.empty()) {
            error = "Unable to read JAR: " + path;
            return false;
        }
        if (!add_jar(jar, path)) return false;
    }
    for (std::span<const std::uint8_t> image : options.jar_images) {
        JarPath jar;
        jar.image.base = image.data();
        jar.image.size = image.size();
        if (!add_jar(jar, "an image in memory")) return false;
    }
    return true;
}

// Takes the first readable match in class path order; a JAR entry that fails to read does not end
// the search. Classes given in options.memory_classes or the class image are not looked at.
bool VmState::read_resource(std::string_view name, std::vector<std::uint8_t>& out) {
    const std::string key(name);
    for (const PathEntry& p : class_path) {
        if (p.jar) {
            const JarPath& jar = jars[p.index];
            const auto it = jar.entries.find(key);
            if (it != jar.entries.end() && vm_jar_entry_read(jar.image, it->second, out)) return true;
            continue;
        }
        const std::string path = options.class_path[p.index] + "/" + key;
        // No climbing out of the folder.
        if (path.find("../") != std::string::npos || path.find("..\\") != std::string::npos) continue;
        // Resources may be as large as a JAR, so the class file limit that ReadFile uses by
        // default is replaced here.
        if (ReadFile(path, out, kMaxJarFileSize)) return true;
    }
    // An attempt that failed halfway may have left bytes in out, so it is emptied before reporting
    // that nothing was found.
    out.clear();
    return false;
}

ClassInfo* VmState::find_loaded(std::string_view name) const {
    const auto it = by_name.find(std::string(name));
    return it == by_name.end() ? nullptr : it->second;
}

// The entry point for classes by internal name, such as "java/lang/String" or "[I". A class
// already registered is returned as it is, even one in the error state, which link_class reports
// later. Null means failure, with the reason in last_error.
ClassInfo* VmState::load_class(std::string_view name) {
    if (ClassInfo* c = find_loaded(name)) return c;
    // Checked before the first character is read and before LoadClassFile joins the name to folder
    // paths.
    if (!valid_class_name(name)) {
        fail("java/lang/NoClassDefFoundError", std::string(name));
        return nullptr;
    }
    if (name[0] == '[') return MakeArrayClass(name);
    return LoadClassFile(name);
}

// Searches in a fixed order: options.system_classes, the class image, the class path, then
// options.memory_classes. The first two are defined as system classes and so get natives. Since
// they come first, nothing on the class path can replace a class they hold.
ClassInfo* VmState::LoadClassFile(std::string_view name) {
    const std::string key(name);
    for (const ClassImageEntry& e : options.system_classes)
        if (name == e.name) return DefineClass(name, {e.bytes, e.size}, true, {});
    if (options.image) {
        const ClassImageEntry* first = options.image->entries;
        const ClassImageEntry* last = first + options.image->count;
        // A binary search, so the image's entries must be sorted by strcmp order; an entry out of
        // order may not be found. lower_bound gives the first name not less than the key, hence
        // the test for equality afterwards.
        const ClassImageEntry* hit = std::lower_bound(
            first, last, key, [](const ClassImageEntry& e, const std::string& n) { return std::strcmp(e.name, n.c_str()) < 0; });
        if (hit != last && key == hit->name) return DefineClass(name, {hit->bytes, hit->size}, true, {});
    }
    // A name refused earlier brings back the same error without searching the class path or
    // logging again. Plain misses at the end of this method are not recorded, so they are searched
    // for anew on the next request.
    if (const auto it = refused.find(key); it != refused.end()) {
        last_error = it->second;
        return nullptr;
    }
    // fail comes first because it sets last_error, which is then kept for later requests.
    const auto refuse = [&](const char* cls, std::string message) -> ClassInfo* {
        fail(cls, std::move(message));
        refused[key] = last_error;
        return nullptr;
    };
    const std::string file = key + ".class";
    const auto in_jar = [&](const PathEntry& p) {
        return p.jar && jars[p.index].entries.count(file) > 0;
    };
    // The outcome is a refusal either way; the search only decides whether to log that the class
    // path holds such a class. Once one is found, the short circuit spares reading the remaining
    // places.
    if (SystemPackage(name)) {
        std::vector<std::uint8_t> ignored;
        bool present = false;
        for (const PathEntry& p : class_path)
            present = present || in_jar(p) || (!p.jar && ReadFile(options.class_path[p.index] + "/" + file, ignored));
        for (const ClassImageEntry& e : options.memory_classes) present = present || name == e.name;
        if (present) log("class " + key + " of the class path not loaded: a system package");
        return refuse("java/lang/NoClassDefFoundError", key);
    }
    // The first entry with a readable file decides. If DefineClass then rejects that file, its
    // error is returned and later entries are not tried.
    for (const PathEntry& p : class_path) {
        std::vector<std::uint8_t> bytes;
        if (p.jar) {
            const JarPath& jar = jars[p.index];
            const auto it = jar.entries.find(file);
            if (it == jar.entries.end()) continue;
            // A damaged entry reads as absent.
            if (!vm_jar_entry_read(jar.image, it->second, bytes) || bytes.size() > kMaxClassFileSize) continue;
            return DefineClass(name, {}, false, std::move(bytes));
        }
        if (!ReadFile(options.class_path[p.index] + "/" + file, bytes)) continue;
        return DefineClass(name, {}, false, std::move(bytes));
    }
    // Last in the order, so a class of the same name on the class path hides one given in memory.
    for (const ClassImageEntry& e : options.memory_classes)
        if (name == e.name) return DefineClass(name, {e.bytes, e.size}, false, {});
    fail("java/lang/NoClassDefFoundError", key);
    return nullptr;
}

// Turns class file bytes into a registered ClassInfo: parse, load the supertypes, lay out, check
// the structure, bind natives, register. A null return leaves this class unregistered, so a later
// request starts again; supertypes loaded on the way stay. Pass own for bytes the class must keep,
// or bytes for memory that is read in place.
ClassInfo* VmState::DefineClass(std::string_view name, std::span<const std::uint8_t> bytes, bool system,
                                std::vector<std::uint8_t> own) {
    const std::string key(name);
    // loading holds the names being defined further up the call chain. If A extends B and B
    // extends A, defining A loads B, which asks for A again; A is not registered yet, so the
    // request arrives here and is caught.
    if (std::find(loading.begin(), loading.end(), key) != loading.end()) {
        fail("java/lang/ClassCircularityError", key);
        return nullptr;
    }
    // Interfaces nest through the same list as superclasses. With 64 definitions in progress the
    // next one is refused, which bounds the recursion between load_class and DefineClass.
    if (loading.size() >= kMaxLoadDepth) {
        fail("java/lang/NoClassDefFoundError", key + " (superclasses nested too deep)");
        return nullptr;
    }
    auto c = std::make_unique<ClassInfo>();
    c->bytes = std::move(own);
    // When the class owns its bytes, the view must be of c->bytes, not of the argument. The
    // ClassInfo lives on the heap and keeps its address when the unique_ptr moves into classes, so
    // the buffer lasts as long as the class.
    if (!c->bytes.empty() || bytes.empty()) bytes = c->bytes;
    std::string why;
    if (!read_class_file(bytes, c->file, why)) {
        fail("java/lang/ClassFormatError", key + ": " + why);
        return nullptr;
    }
    // The file was found by its path, so its content may declare another class, for example after
    // a rename or on a file system that ignores case. Registering it under the wrong name would
    // break lookups in by_name.
    if (c->file.name() != name) {
        fail("java/lang/NoClassDefFoundError", key + " (wrong name: " + std::string(c->file.name()) + ")");
        return nullptr;
    }
    c->name = key;
    c->package = std::string(package_of(name));
    c->system = system;
    c->flags = c->file.flags;

    loading.push_back(key);
    // Removes the name on each way out, early returns included. Nested definitions have removed
    // theirs by then, so the last element is this class's.
    struct Pop {
        std::vector<std::string>& v;
        ~Pop() { v.pop_back(); }
    } pop{loading};
    // Index 0 means no superclass; super then stays null, which ends the walks up the class chain.
    if (c->file.super_class) {
        ClassInfo* super = load_class(c->file.super_name());
        if (!super) return nullptr;
        if (super->is_interface()) {
            fail("java/lang/IncompatibleClassChangeError", "class " + key + " has interface " + super->name +
                                                              " as superclass");
            return nullptr;
        }
        if (super->flags & kAccFinal) {
            fail("java/lang/VerifyError", "class " + key + " cannot inherit from final class " + super->name);
            return nullptr;
        }
        // The comparison by name makes the test work even while object_class is not set yet.
        if (c->is_interface() && super != object_class && super->name != "java/lang/Object") {
            fail("java/lang/ClassFormatError", "interface " + key + " with superclass " + super->name);
            return nullptr;
        }
        c->super = super;
    }
    for (std::uint16_t index : c->file.interfaces) {
        ClassInfo* i = load_class(c->file.cp.class_name(index));
        if (!i) return nullptr;
        if (!i->is_interface()) {
            fail("java/lang/IncompatibleClassChangeError", "class " + key + " implements class " + i->name);
            return nullptr;
        }
        c->interfaces.push_back(i);
    }
    // Needs super and interfaces in place, since the layout starts from the superclass's slots and
    // method table and gathers the interfaces' own lists.
    if (!LayOut(c.get())) return nullptr;

    // Refused by the verifier at link time if its structure is wrong.
    if (!check_no_floating_point(c->file, why)) {
        // The class still loads and gets registered; the stored error is raised when link_class is
        // called.
        c->state = ClassState::kError;
        c->error_class = "java/lang/VerifyError";
        c->error_text = key + ": " + why;
    }
    for (const MethodInfo& m : c->methods) {
        // The first refusal is the one kept, so the remaining methods are skipped once the state
        // is kError.
        if (c->state == ClassState::kError || !m.def->has_code) continue;
        if (!check_method_structure(c->file, *m.def, why)) {
            c->state = ClassState::kError;
            c->error_class = "java/lang/VerifyError";
            c->error_text = key + "." + std::string(m.name) + std::string(m.descriptor) + ": " + why;
        }
    }
    // Natives are bound for system classes alone, so a class from the class path can't attach
    // itself to one by declaring a matching name.
    if (system) BindNatives(c.get());
    // One cache entry for each constant pool index, because the resolve methods use that index
    // directly.
    c->cp_cache.resize(c->file.cp.count());
    // Numbers start at 1, so 0 is not the id of a class.
    c->id = static_cast<std::uint32_t>(classes.size() + 1);
    ClassInfo* result = c.get();
    classes.push_back(std::move(c));
    // Registered last, so find_loaded can't return a class whose layout is unfinished.
    by_name[key] = result;
    if (tracing(kTraceClassLoading)) log("loaded " + key + (system ? " (image)" : ""));
    return result;
}

// Gives fields their slots, fills in the methods, and builds the method table and interface list.
// Superclass slots come first, so a superclass's slot numbers hold in subclass objects too. With 2
// inherited slots and fields int, long and String, these get slots 2, 3 and 5, and instance_slots
// ends at 6.
bool VmState::LayOut(ClassInfo* c) {
    if (c->super) {
        c->instance_slots = c->super->instance_slots;
        c->instance_refs = c->super->instance_refs;
    }
    c->fields.reserve(c->file.fields.size());
    for (const FieldDef& d : c->file.fields) {
        FieldInfo f;
        f.owner = c;
        f.name = c->file.cp.utf8(d.name);
        f.descriptor = c->file.cp.utf8(d.descriptor);
        f.flags = d.flags;
        f.constant_value = d.constant_value;
        // D counts as wide although floating point is refused, because the layout runs before
        // check_no_floating_point.
        f.wide = f.descriptor[0] == 'J' || f.descriptor[0] == 'D';
        f.reference = f.descriptor[0] == 'L' || f.descriptor[0] == '[';
        const std::uint32_t width = f.wide ? 2 : 1;
        if (f.flags & kAccStatic) {
            // Statics have their own numbering from 0 in each class; nothing is inherited. The
            // slot is the size before growing, and static_refs grows in step to tell which slots
            // hold references.
            f.slot = static_cast<std::uint32_t>(c->statics.size());
            c->statics.resize(c->statics.size() + width, 0);
            c->static_refs.resize(c->static_refs.size() + width, f.reference ? 1 : 0);
        } else {
            f.slot = c->instance_slots;
            c->instance_slots += width;
            // Kept as long as instance_slots, with 1 for a reference slot and 0 otherwise. Both
            // slots of a long stay 0.
            c->instance_refs.resize(c->instance_slots, 0);
            if (f.reference) c->instance_refs[f.slot] = 1;
        }
        c->fields.push_back(f);
    }
    // Slots are four bytes each. Dividing the room left after the header avoids a multiplication
    // that could overflow.
    if (c->instance_slots > (kMaxHeapSize - kHeaderBytes) / 4) {
        return fail("java/lang/ClassFormatError", c->name + ": too many fields");
    }
    c->methods.reserve(c->file.methods.size());
    for (const MethodDef& d : c->file.methods) {
        MethodInfo m;
        m.owner = c;
        // Points into c->file.methods, as do the code and handler pointers below, so the parsed
        // file must not change after this.
        m.def = &d;
        m.name = c->file.cp.utf8(d.name);
        m.descriptor = c->file.cp.utf8(d.descriptor);
        m.flags = d.flags;
        m.max_stack = d.max_stack;
        m.max_locals = d.max_locals;
        m.code = d.code.data();
        m.code_length = static_cast<std::uint32_t>(d.code.size());
        m.handlers = d.handlers.data();
        m.handler_count = static_cast<std::uint16_t>(d.handlers.size());
        MethodShape shape;
        parse_method_descriptor(m.descriptor, shape);
        // An instance method takes one more slot for its receiver.
        m.arg_slots = static_cast<std::uint16_t>(shape.arg_slots + (m.is_static() ? 0 : 1));
        m.ret = ReturnKind(shape.ret);
        c->methods.push_back(m);
    }
    // A separate pass, after the last push_back: from here on pointers to elements of methods are
    // handed out, to clinit, method tables and constant pool caches, so the vector must not grow
    // again.
    for (MethodInfo& m : c->methods)
        if (m.name == "<clinit>") c->clinit = &m;

    // The method table: the superclass's, each method that overrides one of
    // its entries in that entry's place, the others behind.
    if (!c->is_interface()) {
        // Starting from a copy keeps each inherited index, so one index reaches the right override
        // in any subclass. If the superclass has [a, b] and this class declares b and c, b takes
        // place 1 and c is added as 2.
        if (c->super) c->vtable = c->super->vtable;
        for (MethodInfo& m : c->methods) {
            // These are not dispatched through the table and keep the vtable_index they were
            // created with.
            if (m.is_static() || (m.flags & kAccPrivate) || m.name == "<init>") continue;
            // Runs on after a match, since one method can override several entries. Say p.A has a
            // package-private f at 3, and q.B, a subclass, a public f that gets 4. An f in p.C
            // extending q.B replaces both, and its vtable_index is 3, the first.
            for (std::size_t i = 0; i < c->vtable.size(); ++i) {
                const MethodInfo* old = c->vtable[i];
                if (old->name != m.name || old->descriptor != m.descriptor) continue;
                const bool overridable = (old->flags & (kAccPublic | kAccProtected)) ||
                                         old->owner->package == c->package;
                // A package-private method of another package is not overridden, so the new method
                // gets an entry of its own. Skipping before the final test also means such a
                // method, even if final, does not forbid the name.
                if (!overridable) continue;
                if (old->flags & kAccFinal)
                    return fail("java/lang/VerifyError", c->name + "." + std::string(m.name) +
                                                             std::string(m.descriptor) + " overrides a final method");
                c->vtable[i] = &m;
                if (m.vtable_index < 0) m.vtable_index = static_cast<std::int32_t>(i);
            }
            if (m.vtable_index < 0) {
                m.vtable_index = static_cast<std::int32_t>(c->vtable.size());
                c->vtable.push_back(&m);
            }
        }
    }
    // Every interface an instance is an instance of.
    const auto add = [c](ClassInfo* i) {
        if (std::find(c->all_interfaces.begin(), c->all_interfaces.end(), i) == c->all_interfaces.end())
            c->all_interfaces.push_back(i);
    };
    if (c->super)
        for (ClassInfo* i : c->super->all_interfaces) add(i);
    // Each interface was laid out when it loaded, so its own list is already complete and one
    // level is enough here. The add step drops duplicates reached by several ways.
    for (ClassInfo* i : c->interfaces) {
        add(i);
        for (ClassInfo* j : i->all_interfaces) add(j);
    }
    return true;
}

// Looks natives up by a key such as "java/lang/Object.hashCode()I". A native method without an
// entry is left unbound, and loading goes on.
void VmState::BindNatives(ClassInfo* c) {
    for (MethodInfo& m : c->methods) {
        if (!(m.flags & kAccNative)) continue;
        const std::string key = c->name + "." + std::string(m.name) + std::string(m.descriptor);
        if (const auto it = natives.find(key); it != natives.end()) m.native = it->second;
    }
}

// Builds an array class without a class file, loading the component first. "[Ljava/lang/String;"
// loads "java/lang/String"; "[[I" loads "[I" and ends up with 2 dimensions. If the component fails
// to load, its error stands. object_class must be set already, since its method table is copied.
ClassInfo* VmState::MakeArrayClass(std::string_view name) {
    const std::string key(name);
    const std::string_view component = name.substr(1);
    auto c = std::make_unique<ClassInfo>();
    c->name = key;
    c->is_array = true;
    if (component[0] == 'L' || component[0] == '[') {
        const std::string_view inner = component[0] == 'L' ? component.substr(1, component.size() - 2) : component;
        ClassInfo* element = load_class(inner);
        if (!element) return nullptr;
        // Any reference component, an array included, is stored as a four-byte Ref and marked 'L';
        // component tells which class it is.
        c->element = 'L';
        c->element_size = 4;
        c->component = element;
        c->system = element->system;
        c->package = element->package;
        c->flags = static_cast<std::uint16_t>((element->flags & kAccPublic) | kAccFinal | kAccAbstract);
        c->dimensions = static_cast<std::uint8_t>(element->is_array ? element->dimensions + 1 : 1);
    } else {
        c->element = component[0];
        c->element_size = ElementSize(c->element);
        if (c->element_size == 0) {
            fail("java/lang/NoClassDefFoundError", key);
            return nullptr;
        }
        // component stays null for primitive elements, which is what stops the walk in
        // accessible_class.
        c->system = true;
        c->flags = kAccPublic | kAccFinal | kAccAbstract;
        c->dimensions = 1;
    }
    c->super = object_class;
    c->vtable = object_class->vtable;
    // An array class has no code to verify and no initializer, so it skips linking and
    // initialization.
    c->state = ClassState::kInitialized;
    c->id = static_cast<std::uint32_t>(classes.size() + 1);
    ClassInfo* result = c.get();
    classes.push_back(std::move(c));
    by_name[key] = result;
    return result;
}

// An array's name is already a descriptor and just gets another bracket: "[I" gives "[[I". A class
// name needs wrapping: "java/lang/String" gives "[Ljava/lang/String;".
ClassInfo* VmState::array_class_of(ClassInfo* element) {
    if (element->is_array) return load_class("[" + element->name);
    return load_class("[L" + element->name + ";");
}

ClassInfo* VmState::primitive_array_class(char element) {
    // The closing 0 is needed because the string_view is made from a plain character pointer.
    const char name[3] = {'[', element, 0};
    return load_class(name);
}

// Verifies a class once, supertypes first. A refusal is stored in the class, so each later call
// fails with the same error. If a supertype fails, this class stays kLoaded and another try meets
// the supertype's stored error.
bool VmState::link_class(ClassInfo* c) {
    if (c->state == ClassState::kError) return fail(c->error_class, c->error_text);
    if (c->state != ClassState::kLoaded) return true;
    if (c->super && !link_class(c->super)) return false;
    for (ClassInfo* i : c->interfaces)
        if (!link_class(i)) return false;
    std::string why;
    if (!verify_class_types(*this, c, why)) {
        c->state = ClassState::kError;
        c->error_class = "java/lang/VerifyError";
        c->error_text = why;
        if (tracing(kTraceVerifier)) log("refused " + c->name + ": " + why);
        return fail(c->error_class, c->error_text);
    }
    if (tracing(kTraceVerifier)) log("verified " + c->name);
    c->state = ClassState::kLinked;
    return true;
}

// ---- Lookups and access ----

FieldInfo* VmState::find_field(ClassInfo* c, std::string_view name, std::string_view descriptor) {
    // The class's own fields, its interfaces' (each once, however often it
    // is inherited), then its superclass's.
    const auto own = [&](ClassInfo* k) -> FieldInfo* {
        for (FieldInfo& f : k->fields)
            if (f.name == name && f.descriptor == descriptor) return &f;
        return nullptr;
    };
    for (ClassInfo* k = c; k; k = k->super) {
        if (FieldInfo* f = own(k)) return f;
        for (ClassInfo* i : k->all_interfaces)
            if (FieldInfo* f = own(i)) return f;
    }
    return nullptr;
}

// Looks in this class alone. Constructors have to be found this way, as they are not inherited.
MethodInfo* VmState::find_declared_method(ClassInfo* c, std::string_view name, std::string_view descriptor) {
    for (MethodInfo& m : c->methods)
        if (m.name == name && m.descriptor == descriptor) return &m;
    return nullptr;
}

// The class chain goes first, so an implementation wins over an interface's declaration. The
// interfaces matter for an abstract class that leaves an interface method undeclared.
MethodInfo* VmState::find_method(ClassInfo* c, std::string_view name, std::string_view descriptor) {
    for (ClassInfo* k = c; k; k = k->super)
        if (MethodInfo* m = find_declared_method(k, name, descriptor)) return m;
    for (ClassInfo* i : c->all_interfaces)
        if (MethodInfo* m = find_declared_method(i, name, descriptor)) return m;
    return nullptr;
}

// Tells whether a value of class s may be used as t, covering interfaces and arrays as well as
// superclasses.
bool VmState::is_subclass(const ClassInfo* s, const ClassInfo* t) const {
    if (s == t) return true;
    if (t->is_interface()) {
        if (s->is_array) return false;
        return std::find(s->all_interfaces.begin(), s->all_interfaces.end(), t) != s->all_interfaces.end();
    }
    // Arrays of references follow their components: String[] fits Object[], and int[][] fits
    // Object[] because int[] fits Object. Arrays of primitives fit just their own class, which the
    // first test has caught, or Object itself.
    if (s->is_array) {
        if (!t->is_array) return t == object_class;
        if (s->element != 'L' || t->element != 'L') return false;
        return is_subclass(s->component, t->component);
    }
    if (t->is_array) return false;
    for (const ClassInfo* k = s->super; k; k = k->super)
        if (k == t) return true;
    return false;
}

// An array is as accessible as its innermost element class. For int[][] the walk stops at int[],
// which is public.
bool VmState::accessible_class(const ClassInfo* c, const ClassInfo* from) const {
    while (c->is_array && c->component) c = c->component;
    return (c->flags & kAccPublic) || c->package == from->package;
}

// Owner is the class that declares the member, and from the class whose code uses it. Without any
// access flag the member is open to its package.
bool VmState::accessible_member(const ClassInfo* owner, std::uint16_t flags, const ClassInfo* from) const {
    if (flags & kAccPublic) return true;
    if (flags & kAccPrivate) return owner == from;
    const bool same_package = owner->package == from->package;
    if (flags & kAccProtected) return same_package || is_subclass(from, owner);
    return same_package;
}

// ---- Resolution ----

ClassInfo* VmState::resolve_class(ClassInfo* from, std::uint16_t index) {
    // Each cache belongs to the referring class, so a filled entry also stands for a passed access
    // check. The entry is set after that check, and failures are not cached: the next use resolves
    // again and raises the error again.
    CpCache& e = from->cp_cache[index];
    if (e.klass) return e.klass;
    ClassInfo* c = load_class(from->file.cp.class_name(index));
    if (!c) return nullptr;
    if (!accessible_class(c, from)) {
        fail("java/lang/IllegalAccessError", "tried to access class " + c->name + " from class " + from->name);
        return nullptr;
    }
    e.klass = c;
    return c;
}

FieldInfo* VmState::resolve_field(ClassInfo* from, std::uint16_t index) {
    CpCache& e = from->cp_cache[index];
    if (e.field) return e.field;
    const ConstantPool& cp = from->file.cp;
    // The class part of the reference has its own pool index, so resolve_class checks and caches
    // it separately.
    ClassInfo* c = resolve_class(from, cp.first(index));
    if (!c) return nullptr;
    FieldInfo* f = find_field(c, cp.ref_name(index), cp.ref_descriptor(index));
    if (!f) {
        fail("java/lang/NoSuchFieldError", std::string(cp.ref_name(index)));
        return nullptr;
    }
    // Checked against the class that declares the field, which may be a superclass of the one
    // named in the reference.
    if (!accessible_member(f->owner, f->flags, from)) {
        fail("java/lang/IllegalAccessError", "tried to access field " + f->owner->name + "." + std::string(f->name) +
                                                 " from class " + from->name);
        return nullptr;
    }
    e.field = f;
    return f;
}

// interface_ref tells which kind of reference the caller has; a class where an interface belongs,
// or the reverse, is an IncompatibleClassChangeError. Cached on success, like fields.
MethodInfo* VmState::resolve_method(ClassInfo* from, std::uint16_t index, bool interface_ref) {
    CpCache& e = from->cp_cache[index];
    if (e.method) return e.method;
    const ConstantPool& cp = from->file.cp;
    ClassInfo* c = resolve_class(from, cp.first(index));
    if (!c) return nullptr;
    const std::string_view name = cp.ref_name(index);
    const std::string_view descriptor = cp.ref_descriptor(index);
    MethodInfo* m = nullptr;
    if (interface_ref) {
        if (!c->is_interface()) {
            fail("java/lang/IncompatibleClassChangeError", "found class " + c->name + ", but interface was expected");
            return nullptr;
        }
        m = find_method(c, name, descriptor);
        if (!m) {
            // Objects behind an interface reference still have Object's public methods, so a call
            // such as toString resolves to those.
            m = find_declared_method(object_class, name, descriptor);
            if (m && !(m->flags & kAccPublic)) m = nullptr;
        }
    } else {
        if (c->is_interface()) {
            fail("java/lang/IncompatibleClassChangeError", "found interface " + c->name + ", but class was expected");
            return nullptr;
        }
        // Arrays declare no methods of their own: clone goes to the VM's array_clone, and other
        // names are looked up in Object.
        if (c->is_array && name == "clone" && descriptor == "()Ljava/lang/Object;") {
            m = array_clone;
        } else {
            m = find_method(c->is_array ? object_class : c, name, descriptor);
        }
    }
    if (!m) {
        fail("java/lang/NoSuchMethodError", c->name + "." + std::string(name) + std::string(descriptor));
        return nullptr;
    }
    if (!accessible_member(m->owner, m->flags, from)) {
        fail("java/lang/IllegalAccessError", "tried to access method " + m->owner->name + "." + std::string(m->name) +
                                                 std::string(m->descriptor) + " from class " + from->name);
        return nullptr;
    }
    e.method = m;
    return m;
}

// Interning gives equal literals one object, and the cache saves the repeated lookup. Ref 0 means
// not resolved yet, so a failed intern leaves the entry open for another try.
Ref VmState::resolve_string(ClassInfo* from, std::uint16_t index) {
    CpCache& e = from->cp_cache[index];
    if (e.string) return e.string;
    const Ref s = intern(from->file.cp.string_text(index));
    if (!s) {
        fail("java/lang/OutOfMemoryError", "");
        return 0;
    }
    e.string = s;
    return s;
}

}  // namespace kvm
