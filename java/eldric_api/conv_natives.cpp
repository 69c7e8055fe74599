// Conv's natives: the platform offers no converters of its own, so each
// takes its arguments off the stack and answers 0; the class library then
// keeps to its Java converters. Beside them Class's resource reader.
#include <cstdint>
#include <string>

#include "cldc_natives.h"
#include "vm_interface.h"

namespace eldric_api {

namespace {

// Pops `words` argument words (all of these natives are static) and answers 0.
template <int words>
void AnswerZero(kvm::NativeCall&) {
    for (int i = 0; i < words; ++i) kvm::vm_pop_int();
    kvm::vm_push_int(0);
}

const kvm::NativeMethod kConv[] = {
    {"getHandler", "(Ljava/lang/String;)I", AnswerZero<1>},
    {"getMaxByteLength", "(I)I", AnswerZero<1>},
    {"getByteLength", "(I[BII)I", AnswerZero<4>},
    {"byteToChar", "(I[BII[CII)I", AnswerZero<7>},
    {"charToByte", "(I[CII[BII)I", AnswerZero<7>},
    {"sizeOfByteInUnicode", "(I[BII)I", AnswerZero<4>},
    {"sizeOfUnicodeInByte", "(I[CII)I", AnswerZero<4>},
};

// Class.resource(String): the class path resource's bytes, or null.
void ClassResource(kvm::NativeCall&) {
    const std::string name = kvm::vm_string_contents_get(kvm::vm_pop_ref());
    kvm::vm_push_ref(kvm::vm_resource_open(name.c_str()));
}

const kvm::NativeMethod kClass[] = {
    {"resource", "(Ljava/lang/String;)[B", ClassResource},
};

}  // namespace

const kvm::NativeTable kClassNatives = {"java/lang/Class", kClass, 1};

const kvm::NativeTable kConvNatives = {"com/sun/cldc/i18n/j2me/Conv", kConv, sizeof kConv / sizeof kConv[0]};

void cldc_natives_add(kvm::Options& options) {
    options.natives.push_back(&kClassNatives);
    options.natives.push_back(&kConvNatives);
    options.natives.push_back(&kStringNatives);
    options.natives.push_back(&kStringBufferNatives);
}

}  // namespace eldric_api
