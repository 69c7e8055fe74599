// The VM's own native tables.
#pragma once

#include <cstddef>

#include "kvm.h"

namespace kvm {

// The tables of the VM's natives, bound to the image's classes.
const NativeTable* core_native_tables(std::size_t& count);

// clone() of every array class.
void array_clone_native(NativeCall& call);

}  // namespace kvm
