// The class image: the class library's classes, built into the VM library
// at build time and searched before any class path.
#pragma once

#include "kvm.h"

namespace kvm {

const ClassImage& system_image();

}  // namespace kvm
