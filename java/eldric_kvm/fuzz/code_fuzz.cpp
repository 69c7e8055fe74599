/*
 * Runs mutated bytecode inside an otherwise intact class. An input is cut into a method body by
 * Parse, Splice puts that body in place of run0's in the compiled template, and a VM made for this
 * one input verifies and runs the result, so no state passes between inputs. The seeds go the
 * other way: the template's numbered methods are written out in the form Parse reads, so the two
 * must change together.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "classfile.h"
#include "cldc_natives.h"
#include "host/fatal.h"
#include "kvm.h"
#include "kvm_fuzz.h"
#include "kvm_image.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Scheduling points a run may take: loops end at the limit.
constexpr std::uint64_t kStepLimit = 5000;

// Owns copies of the input's parts. Both limits come from one byte each, so they are at most 255
// although the class file gives them two.
struct Body {
    std::uint8_t max_stack = 0, max_locals = 0;
    Bytes code;
    Bytes handlers;  // 8 bytes each, as in the class file
    Bytes map;       // the StackMapTable attribute's contents; empty: none
};

// Big-endian reads without a bounds check: the caller makes sure of the bytes. 0x01 0x2C gives
// 300.
std::uint16_t Be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }
std::uint32_t Be32(const std::uint8_t* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}
// Writes the low 16 bits of v, high byte first; higher bits are dropped.
void Put16(Bytes& b, unsigned v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v >> 16);
    Put16(b, v & 0xFFFF);
}

// Returns false as soon as a part is cut short, and body may then be partly filled. The shortest
// input that parses has 7 bytes: four of header with a code length of 0, a handler count of 0 and
// a map length of 0. Bytes behind the map are ignored.
bool Parse(const std::uint8_t* data, std::size_t size, Body& body) {
    std::size_t at = 0;
    // at never passes size, so the subtraction cannot wrap; each step checks its bytes before at
    // moves over them.
    const auto has = [&](std::size_t n) { return n <= size - at; };
    if (!has(4)) return false;
    body.max_stack = data[0];
    body.max_locals = data[1];
    const std::size_t code_length = Be16(data + 2);
    at = 4;
    // The extra byte is the handler count read right after the code; the 2 in the next check is
    // the map length in the same way.
    if (!has(code_length + 1)) return false;
    body.code.assign(data + at, data + at + code_length);
    at += code_length;
    const std::size_t handlers = data[at++];
    if (!has(8 * handlers + 2)) return false;
    body.handlers.assign(data + at, data + at + 8 * handlers);
    at += 8 * handlers;
    const std::size_t map_length = Be16(data + at);
    at += 2;
    if (!has(map_length)) return false;
    body.map.assign(data + at, data + at + map_length);
    return true;
}

const kvm::ClassImageEntry* TemplateClass(const char* name) {
    const kvm::ClassImage& image = kvm::fuzz_template_image();
    for (std::size_t i = 0; i < image.count; ++i)
        if (std::strcmp(image.entries[i].name, name) == 0) return &image.entries[i];
    return nullptr;
}

// The result points into file.methods, so it is good only as long as file lives and its methods
// stay unchanged.
const kvm::MethodDef* FindMethod(const kvm::ClassFile& file, std::string_view name) {
    for (const kvm::MethodDef& m : file.methods)
        if (file.cp.utf8(m.name) == name && file.cp.utf8(m.descriptor) == "(IJ)I") return &m;
    return nullptr;
}

// The template with run0's Code attribute made of the body.
Bytes Splice(const Body& body) {
    const kvm::ClassImageEntry* e = TemplateClass("FuzzTemplate");
    HOST_ASSERT(e != nullptr);
    // The parsed method's code points into these bytes; the offset of the attribute is computed
    // from that below, so both must stay in place until the end.
    const Bytes bytes(e->bytes, e->bytes + e->size);
    kvm::ClassFile file;
    std::string error;
    HOST_ASSERT(kvm::read_class_file(bytes, file, error));
    const kvm::MethodDef* run0 = FindMethod(file, "run0");
    HOST_ASSERT(run0 != nullptr && run0->has_code);
    std::uint16_t map_name = 0;
    // The constant pool is copied unchanged, so the name for a new map must already be in the
    // template's pool. Index 0 is never an entry and serves as not found.
    for (std::uint16_t i = 1; i < file.cp.count(); ++i)
        if (file.cp.is(i, kvm::kCpUtf8) && file.cp.utf8(i) == "StackMapTable") map_name = i;
    HOST_ASSERT(map_name != 0);
    // The Code attribute: name, length, max_stack, max_locals, code length.
    const std::size_t start = static_cast<std::size_t>(run0->code.data() - bytes.data()) - 14;
    // The attribute's length does not count its own name and length fields, 6 bytes: with start
    // 100 and a length of 20 the attribute ends at 126.
    const std::size_t end = start + 6 + Be32(bytes.data() + start + 2);
    Bytes contents;
    Put16(contents, body.max_stack);
    Put16(contents, body.max_locals);
    Put32(contents, static_cast<std::uint32_t>(body.code.size()));
    contents.insert(contents.end(), body.code.begin(), body.code.end());
    // Exact, as Parse takes whole entries of 8 bytes: 24 bytes are 3 handlers.
    Put16(contents, static_cast<unsigned>(body.handlers.size() / 8));
    contents.insert(contents.end(), body.handlers.begin(), body.handlers.end());
    // The count of the Code attribute's own attributes: the map is the only one written, and those
    // the template had there are dropped.
    Put16(contents, body.map.empty() ? 0 : 1);
    if (!body.map.empty()) {
        Put16(contents, map_name);
        Put32(contents, static_cast<std::uint32_t>(body.map.size()));
        contents.insert(contents.end(), body.map.begin(), body.map.end());
    }
    Bytes out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
    Put16(out, Be16(bytes.data() + start));
    // Only this length needs to follow the new size, since a method in a class file has no byte
    // length of its own.
    Put32(out, static_cast<std::uint32_t>(contents.size()));
    out.insert(out.end(), contents.begin(), contents.end());
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(end), bytes.end());
    return out;
}

}  // namespace

int kvm_code_fuzz_one(const std::uint8_t* data, std::size_t size) {
    Body body;
    if (!Parse(data, size, body)) return 0;
    const Bytes spliced = Splice(body);
    kvm::Options options;
    options.image = &kvm::system_image();
    options.stack_size = 16384;
    eldric_api::cldc_natives_add(options);
    options.memory_classes.push_back({"FuzzTemplate", spliced.data(), static_cast<std::uint32_t>(spliced.size())});
    for (const char* name : {"FuzzTemplate$Op", "FuzzTemplate$Twice"}) {
        const kvm::ClassImageEntry* e = TemplateClass(name);
        HOST_ASSERT(e != nullptr);
        options.memory_classes.push_back(*e);
    }
    kvm::Vm vm(options);
    HOST_ASSERT(vm.ok());
    // The long argument takes two words, low half first, so run0 gets the words 3, 5 and 0.
    const std::uint64_t b = 5;
    if (!vm.start_static("FuzzTemplate", "run0", "(IJ)I",
                         {3, static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(b >> 32)}))
        return 1;
    const kvm::RunResult r = vm.run(kStepLimit);
    // A fatal error would be a verifier fault: the interpreter met code the
    // verifier should have refused.
    HOST_ASSERT(r != kvm::RunResult::kFatal);
    switch (r) {
    case kvm::RunResult::kFinished:
        return 2;
    case kvm::RunResult::kUncaught:
        return 3;
    default:
        return 4;
    }
}

std::vector<Bytes> kvm_code_fuzz_seeds() {
    const kvm::ClassImageEntry* e = TemplateClass("FuzzTemplate");
    HOST_ASSERT(e != nullptr);
    kvm::ClassFile file;
    std::string error;
    HOST_ASSERT(kvm::read_class_file(std::span<const std::uint8_t>(e->bytes, e->size), file, error));
    std::vector<Bytes> seeds;
    // Stops at the first number with no method, so the template's methods must be numbered without
    // a gap.
    for (int k = 1;; ++k) {
        const kvm::MethodDef* m = FindMethod(file, "run" + std::to_string(k));
        if (!m) break;
        Bytes seed = {static_cast<std::uint8_t>(m->max_stack), static_cast<std::uint8_t>(m->max_locals)};
        Put16(seed, static_cast<unsigned>(m->code.size()));
        seed.insert(seed.end(), m->code.begin(), m->code.end());
        seed.push_back(static_cast<std::uint8_t>(m->handlers.size()));
        for (const kvm::ExceptionEntry& h : m->handlers) {
            Put16(seed, h.start_pc);
            Put16(seed, h.end_pc);
            Put16(seed, h.handler_pc);
            Put16(seed, h.catch_type);
        }
        const bool table = m->map_kind == kvm::MapKind::kStackMapTable;
        // A map of another kind is left out, and its seed carries a map length of 0, which Splice
        // turns into a method without a map.
        Put16(seed, table ? static_cast<unsigned>(m->map.size()) : 0);
        if (table) seed.insert(seed.end(), m->map.begin(), m->map.end());
        seeds.push_back(std::move(seed));
    }
    return seeds;
}
