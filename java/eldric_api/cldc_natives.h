// The natives of the CLDC class library beside the VM's own: the character
// converters' natives of com.sun.cldc.i18n.j2me.Conv (there are no native
// converters, so each answers 0 and the library's Java converters do the
// work) and direct code over the fields of String and StringBuffer for
// their hottest methods. Every VM that runs the class library binds them.
#pragma once

#include <cstddef>

#include "kvm.h"

namespace eldric_api {

// Class.resource, behind getResourceAsStream.
extern const kvm::NativeTable kClassNatives;
// Conv's seven natives.
extern const kvm::NativeTable kConvNatives;
// String.charAt, both indexOf(int...), equals.
extern const kvm::NativeTable kStringNatives;
// StringBuffer.append(String), append(int), toString.
extern const kvm::NativeTable kStringBufferNatives;

// Adds the tables above to the VM's options.
void cldc_natives_add(kvm::Options& options);

}  // namespace eldric_api
