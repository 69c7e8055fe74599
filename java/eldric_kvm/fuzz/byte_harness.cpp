#include "byte_harness.h"

#include <cstring>

#include "cldc_natives.h"
#include "host/fatal.h"
#include "kvm_image.h"
#include "vm_interface.h"

namespace kvm {

namespace {

// The harness whose VM runs now (one VM runs at a time).
ByteHarness* g_running = nullptr;

}  // namespace

ByteHarness::ByteHarness(const char* cls, const ClassImage& (*classes)())
    : cls_(cls),
      classes_(classes),
      methods_{{"next", "()[B", Next}, {"done", "(I)V", Done}},
      table_{cls, methods_, 2} {}

ByteHarness::~ByteHarness() { end(); }

void ByteHarness::Next(NativeCall&) {
    ByteHarness& h = *g_running;
    if (!h.pending_) return vm_push_ref(0);
    h.pending_ = false;
    const Ref a = vm_array_new(vm_primitive_array_class_get('B'), static_cast<std::int32_t>(h.size_));
    if (a && h.size_) std::memcpy(vm_array_elements(a), h.data_, h.size_);
    vm_push_ref(a);
}

void ByteHarness::Done(NativeCall&) {
    ByteHarness& h = *g_running;
    h.result_ = vm_pop_int();
    h.thread_ = vm_current_thread();
    vm_thread_suspend_current();
}

// No thread can run: the input is done, the run ends.
int ByteHarness::Wait(void*, std::int64_t) { return vm_threads_runnable() ? kWaitGoOn : kWaitYield; }

int ByteHarness::run(const std::uint8_t* data, std::size_t size) {
    data_ = data;
    size_ = size;
    pending_ = true;
    result_ = -1;
    g_running = this;
    if (!vm_) {
        Options options;
        options.image = &system_image();
        options.heap_size = kMaxHeapSize;
        const ClassImage& harness = classes_();
        for (std::size_t i = 0; i < harness.count; ++i) options.system_classes.push_back(harness.entries[i]);
        eldric_api::cldc_natives_add(options);
        options.natives.push_back(&table_);
        options.hooks.wait = Wait;
        vm_ = std::make_unique<Vm>(options);
        HOST_ASSERT(vm_->ok());
        HOST_ASSERT(vm_->start_static(cls_, "loop", "()V", {}));
    } else {
        vm_thread_resume(thread_);
    }
    const RunResult r = vm_->run();
    // Anything but the harness waiting for its next input is a fault of the
    // code it drives: an exception it does not catch, or a fatal error.
    HOST_ASSERT(r == RunResult::kYield);
    return result_;
}

void ByteHarness::end() {
    vm_.reset();
    thread_ = 0;
    if (g_running == this) g_running = nullptr;
}

}  // namespace kvm
