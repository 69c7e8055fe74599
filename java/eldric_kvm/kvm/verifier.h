// The verifier: type checking with stack maps, as in CLDC. At load each
// method is checked structurally; before any code of the class runs, each
// is checked in one linear pass over the types with the map's frame at
// every branch target and handler. Maps are the CLDC StackMap attribute or,
// in versions 50 and 51, StackMapTable. Float, double, jsr and ret are
// refused, and so is a method with branches or handlers but no map.
#pragma once

#include <string>

#include "classfile.h"

namespace kvm {

class VmState;
struct ClassInfo;

// No float or double constant, descriptor or member reference in the class.
bool check_no_floating_point(const ClassFile& cf, std::string& error);

// The structural check of one method at load: opcodes known, operands inside
// the code, branch and handler targets on instruction starts, constant pool
// tags right for each instruction, locals below max_locals.
bool check_method_structure(const ClassFile& cf, const MethodDef& m, std::string& error);

// The type check of every method of the class; it may load the classes the
// types name (nothing else runs).
bool verify_class_types(VmState& vm, ClassInfo* c, std::string& error);

}  // namespace kvm
