/*
 * Puts an input that reads as a class file into a fresh VM, under the name it gives itself, and
 * links it to learn whether it is accepted.
 */
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "classfile.h"
#include "kvm.h"
#include "kvm_fuzz.h"
#include "kvm_image.h"

int kvm_class_fuzz_one(const std::uint8_t* data, std::size_t size) {
    kvm::ClassFile file;
    std::string error;
    if (!kvm::read_class_file(std::span<const std::uint8_t>(data, size), file, error)) return 0;
    // The class entry points into this string, so it is declared before the VM and outlives it.
    const std::string name(file.name());
    kvm::Options options;
    options.image = &kvm::system_image();
    options.system_classes.push_back({name.c_str(), data, static_cast<std::uint32_t>(size)});
    kvm::Vm vm(options);
    if (!vm.ok()) return 1;
    return vm.link_class(name) ? 2 : 1;
}
