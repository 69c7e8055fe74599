#include "wire_response_fuzz.h"

#include <cstring>
#include <memory>

#include "cldc_natives.h"
#include "host/fatal.h"
#include "kvm.h"
#include "kvm_image.h"
#include "vm_interface.h"

namespace eldric_ui {

namespace {

struct Harness {
    std::unique_ptr<kvm::Vm> vm;
    kvm::Ref thread = 0;  // kept alive by its thread
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    bool pending = false;
    int result = -1;
};

Harness g_harness;

// The longest input handed over (the VM's heap holds it and the client's copies).
constexpr std::size_t kInputMax = 65536;

void Next(kvm::NativeCall&) {
    if (!g_harness.pending) return kvm::vm_push_ref(0);
    g_harness.pending = false;
    const kvm::Ref a =
        kvm::vm_array_new(kvm::vm_primitive_array_class_get('B'), static_cast<std::int32_t>(g_harness.size));
    if (a && g_harness.size) std::memcpy(kvm::vm_array_elements(a), g_harness.data, g_harness.size);
    kvm::vm_push_ref(a);
}

void Done(kvm::NativeCall&) {
    g_harness.result = kvm::vm_pop_int();
    g_harness.thread = kvm::vm_current_thread();
    kvm::vm_thread_suspend_current();
}

const kvm::NativeMethod kHarnessMethods[] = {
    {"next", "()[B", Next},
    {"done", "(I)V", Done},
};
const kvm::NativeTable kHarness = {"WireHarness", kHarnessMethods, 2};

// No thread can run: the input is done, the run ends.
int Wait(void*, std::int64_t) { return kvm::vm_threads_runnable() ? kvm::kWaitGoOn : kvm::kWaitYield; }

}  // namespace

int wire_response_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size > kInputMax) size = kInputMax;
    g_harness.data = data;
    g_harness.size = size;
    g_harness.pending = true;
    g_harness.result = -1;
    if (!g_harness.vm) {
        kvm::Options options;
        options.image = &kvm::system_image();
        options.heap_size = kvm::kMaxHeapSize;
        const kvm::ClassImage& harness = kvm::wire_harness_image();
        for (std::size_t i = 0; i < harness.count; ++i) options.system_classes.push_back(harness.entries[i]);
        eldric_api::cldc_natives_add(options);
        options.natives.push_back(&kHarness);
        options.hooks.wait = Wait;
        g_harness.vm = std::make_unique<kvm::Vm>(options);
        HOST_ASSERT(g_harness.vm->ok());
        HOST_ASSERT(g_harness.vm->start_static("WireHarness", "loop", "()V", {}));
    } else {
        kvm::vm_thread_resume(g_harness.thread);
    }
    const kvm::RunResult r = g_harness.vm->run();
    // Anything but the harness waiting for its next input is a fault of the
    // client: an exception other than an IOException, or a fatal error.
    HOST_ASSERT(r == kvm::RunResult::kYield);
    HOST_ASSERT(g_harness.result == 1 || g_harness.result == 2);
    return g_harness.result;
}

void wire_response_fuzz_end() {
    g_harness.vm.reset();
    g_harness.thread = 0;
}

}  // namespace eldric_ui
