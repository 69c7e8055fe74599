// The JAR target: arbitrary bytes located as a JAR image and every entry read.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "jar.h"
#include "kvm_fuzz.h"

int kvm_jar_fuzz_one(const std::uint8_t* data, std::size_t size) {
    kvm::JarImage jar;
    if (!kvm::vm_jar_locate(data, size, jar)) return 0;
    int read = 0;
    std::vector<std::uint8_t> out;
    kvm::vm_jar_entries(jar, [&](const kvm::JarEntry& e) {
        // The reader itself refuses a size the entry's bytes cannot give.
        if (kvm::vm_jar_entry_read(jar, e, out, 12)) ++read;
        return true;
    });
    kvm::vm_jar_close(jar);
    return read > 0 ? 2 : 1;
}
