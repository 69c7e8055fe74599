// A fuzz target's VM that runs one harness class over arbitrary bytes: the
// class's static loop()V asks for each input with its native next()[B and
// reports on it with done(I), where its thread waits for the next input.
// The VM is made at the first input and kept for the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "kvm.h"

namespace kvm {

class ByteHarness {
public:
    // `cls`: the harness class, in `classes` (put beside the system image).
    ByteHarness(const char* cls, const ClassImage& (*classes)());
    ~ByteHarness();
    ByteHarness(const ByteHarness&) = delete;
    ByteHarness& operator=(const ByteHarness&) = delete;

    // Hands `data` to the harness and runs the VM until the harness waits
    // again: done()'s code. A run that ends otherwise (the harness threw, a
    // fatal error) fails an assertion.
    int run(const std::uint8_t* data, std::size_t size);
    // Ends the VM (before another VM of the process starts).
    void end();

private:
    static void Next(NativeCall&);
    static void Done(NativeCall&);
    static int Wait(void*, std::int64_t);

    const char* cls_;
    const ClassImage& (*classes_)();
    NativeMethod methods_[2];
    NativeTable table_;
    std::unique_ptr<Vm> vm_;
    Ref thread_ = 0;  // kept alive by its thread
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool pending_ = false;
    int result_ = -1;
};

}  // namespace kvm
