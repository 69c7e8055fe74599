#!/usr/bin/env python3
"""Writes the VM tests' hand-made class files into a folder.

    make_classes.py OUTPUT_FOLDER

- Cldc45: a class of version 45.3 whose loop is described by a CLDC StackMap
  attribute (the format a CLDC preverifier writes); Cldc45NoMap is the same
  without its map, Cldc45Jsr has a subroutine.
- Hostile classes, each refused by the verifier before any of its code runs;
  each has a static initialiser that would print if it ran. Beside them,
  classes one step inside and one outside the verifier's bounds.
- PrivateOwner and PrivateCaller: a call of another class's private method.
- java/lang/Evil (a class of a system package on the class path) and
  EvilUser, which calls it.
- UserNative: a class-path class with a native method.
- DiamondUser: a field lookup through 30 levels of interfaces that each
  inherit the next level twice.
"""

import os
import struct
import sys

ACC_PUBLIC, ACC_PRIVATE, ACC_STATIC, ACC_SUPER, ACC_NATIVE = 0x0001, 0x0002, 0x0008, 0x0020, 0x0100
ACC_INTERFACE, ACC_ABSTRACT = 0x0200, 0x0400


def u1(v):
    return struct.pack(">B", v)


def u2(v):
    return struct.pack(">H", v)


def s2(v):
    return struct.pack(">h", v)


def u4(v):
    return struct.pack(">I", v)


class ClassFile:
    def __init__(self, name, major=51, minor=0, super_name="java/lang/Object", flags=ACC_PUBLIC | ACC_SUPER,
                 interfaces=()):
        self.entries = []  # (key, bytes, slots)
        self.index = {}
        self.name = name
        self.flags = flags
        self.major, self.minor = major, minor
        self.this = self.klass(name)
        self.super = self.klass(super_name) if super_name else 0
        self.interfaces = [self.klass(i) for i in interfaces]
        self.fields = []
        self.methods = []

    def _add(self, key, data, slots=1):
        if key in self.index:
            return self.index[key]
        n = 1 + sum(s for _, _, s in self.entries)
        self.entries.append((key, data, slots))
        self.index[key] = n
        return n

    def utf8(self, text):
        b = text.encode("utf-8")
        return self._add(("utf8", text), u1(1) + u2(len(b)) + b)

    def klass(self, name):
        return self._add(("class", name), u1(7) + u2(self.utf8(name)))

    def string(self, text):
        return self._add(("string", text), u1(8) + u2(self.utf8(text)))

    def integer(self, v):
        return self._add(("int", v), u1(3) + struct.pack(">i", v))

    def float(self, v):
        return self._add(("float", v), u1(4) + struct.pack(">f", v))

    def nat(self, name, desc):
        return self._add(("nat", name, desc), u1(12) + u2(self.utf8(name)) + u2(self.utf8(desc)))

    def field_ref(self, cls, name, desc):
        return self._add(("field", cls, name, desc), u1(9) + u2(self.klass(cls)) + u2(self.nat(name, desc)))

    def method_ref(self, cls, name, desc):
        return self._add(("method", cls, name, desc), u1(10) + u2(self.klass(cls)) + u2(self.nat(name, desc)))

    def field(self, flags, name, desc):
        self.fields.append(u2(flags) + u2(self.utf8(name)) + u2(self.utf8(desc)) + u2(0))

    def method(self, flags, name, desc, code=None, max_stack=2, max_locals=1, handlers=(), stack_map=None,
               map_name="StackMap"):
        attrs = b""
        count = 0
        if code is not None:
            table = u2(len(handlers)) + b"".join(u2(a) + u2(b) + u2(c) + u2(d) for a, b, c, d in handlers)
            sub = b""
            sub_count = 0
            if stack_map is not None:
                sub += u2(self.utf8(map_name)) + u4(len(stack_map)) + stack_map
                sub_count += 1
            body = u2(max_stack) + u2(max_locals) + u4(len(code)) + code + table + u2(sub_count) + sub
            attrs += u2(self.utf8("Code")) + u4(len(body)) + body
            count += 1
        self.methods.append(u2(flags) + u2(self.utf8(name)) + u2(self.utf8(desc)) + u2(count) + attrs)

    def bytes(self):
        pool = b"".join(d for _, d, _ in self.entries)
        count = 1 + sum(s for _, _, s in self.entries)
        return (u4(0xCAFEBABE) + u2(self.minor) + u2(self.major) + u2(count) + pool + u2(self.flags) +
                u2(self.this) + u2(self.super) + u2(len(self.interfaces)) + b"".join(u2(i) for i in self.interfaces) +
                u2(len(self.fields)) + b"".join(self.fields) +
                u2(len(self.methods)) + b"".join(self.methods) + u2(0))


# Verification types of the maps.
TOP, INT = b"\x00", b"\x01"


def obj(cf, name):
    return b"\x07" + u2(cf.klass(name))


def cldc_map(frames):
    """The CLDC StackMap: absolute offsets, full locals and stack each."""
    out = u2(len(frames))
    for offset, locals_, stack in frames:
        out += u2(offset) + u2(len(locals_)) + b"".join(locals_) + u2(len(stack)) + b"".join(stack)
    return out


def table_map(frames):
    """StackMapTable with a full frame at each offset."""
    out = u2(len(frames))
    last = -1
    for offset, locals_, stack in frames:
        delta = offset if last < 0 else offset - last - 1
        out += u1(255) + u2(delta) + u2(len(locals_)) + b"".join(locals_) + u2(len(stack)) + b"".join(stack)
        last = offset
    return out


# Opcodes used below.
NOP, ICONST_0, ICONST_1, BIPUSH, SIPUSH, LDC = 0x00, 0x03, 0x04, 0x10, 0x11, 0x12
ILOAD, ILOAD_1, ILOAD_2, ALOAD_0, ISTORE_1, ISTORE_2, ASTORE_1 = 0x15, 0x1b, 0x1c, 0x2a, 0x3c, 0x3d, 0x4c
POP, DUP, IADD, IINC, IFEQ, IF_ICMPGE, GOTO, JSR, RET = 0x57, 0x59, 0x60, 0x84, 0x99, 0xa2, 0xa7, 0xa8, 0xa9
RETURN, GETSTATIC, GETFIELD, INVOKEVIRTUAL, INVOKESPECIAL, INVOKESTATIC, NEW = 0xb1, 0xb2, 0xb4, 0xb6, 0xb7, 0xb8, 0xbb
FCONST_1, LCONST_0, POP2 = 0x0c, 0x09, 0x58


def println_string(cf, text):
    """getstatic System.out; ldc text; invokevirtual println(String)."""
    return (u1(GETSTATIC) + u2(cf.field_ref("java/lang/System", "out", "Ljava/io/PrintStream;")) +
            u1(LDC) + u1(cf.string(text)) +
            u1(INVOKEVIRTUAL) + u2(cf.method_ref("java/io/PrintStream", "println", "(Ljava/lang/String;)V")))


def loop_class(name, with_map=True):
    """main: s = 0; for (i = 0; i < 10; i++) s += i; print s; print "cldc"."""
    cf = ClassFile(name, major=45, minor=3)
    out = cf.field_ref("java/lang/System", "out", "Ljava/io/PrintStream;")
    println_int = cf.method_ref("java/io/PrintStream", "println", "(I)V")
    code = (u1(ICONST_0) + u1(ISTORE_1) + u1(ICONST_0) + u1(ISTORE_2) +             # 0..3
            u1(ILOAD_2) + u1(BIPUSH) + u1(10) + u1(IF_ICMPGE) + s2(13) +           # 4: loop, 7: exit to 20
            u1(ILOAD_1) + u1(ILOAD_2) + u1(IADD) + u1(ISTORE_1) +                  # 10..13
            u1(IINC) + u1(2) + u1(1) + u1(GOTO) + s2(-13) +                        # 14, 17: back to 4
            u1(GETSTATIC) + u2(out) + u1(ILOAD_1) + u1(INVOKEVIRTUAL) + u2(println_int) +  # 20
            println_string(cf, "cldc") + u1(RETURN))
    frame = [obj(cf, "[Ljava/lang/String;"), INT, INT]
    stack_map = cldc_map([(4, frame, []), (20, frame, [])]) if with_map else None
    cf.method(ACC_PUBLIC | ACC_STATIC, "main", "([Ljava/lang/String;)V", code, max_stack=2, max_locals=3,
              stack_map=stack_map)
    return cf


def jsr_class():
    """A finally block as a subroutine: jsr to it, ret from it."""
    cf = ClassFile("Cldc45Jsr", major=45, minor=3)
    code = (u1(JSR) + s2(4) + u1(RETURN) +     # 0: jsr 4; 3: return
            u1(ASTORE_1) + u1(RET) + u1(1))    # 4: astore_1; ret 1
    cf.method(ACC_PUBLIC | ACC_STATIC, "main", "([Ljava/lang/String;)V", code, max_stack=1, max_locals=2,
              stack_map=cldc_map([(4, [obj(cf, "[Ljava/lang/String;")], [b"\x00"])]))
    return cf


def hostile(name, build):
    """A class with a static initialiser that prints and a main built by
    `build(cf)` -> (code, max_stack, max_locals, handlers, stack_map)."""
    cf = ClassFile(name)
    cf.method(ACC_STATIC, "<clinit>", "()V", println_string(cf, "initialiser of " + name + " ran") + u1(RETURN),
              max_stack=2, max_locals=0)
    code, max_stack, max_locals, handlers, stack_map = build(cf)
    cf.method(ACC_PUBLIC | ACC_STATIC, "main", "([Ljava/lang/String;)V", code, max_stack=max_stack,
              max_locals=max_locals, handlers=handlers, stack_map=stack_map, map_name="StackMapTable")
    return cf


def branch_into_operand(cf):
    # 0: sipush 0x1234; 3: goto -2 (to 1, inside sipush)
    return u1(SIPUSH) + s2(0x1234) + u1(GOTO) + s2(-2) + u1(RETURN), 1, 1, (), None


def handler_past_code(cf):
    code = u1(NOP) + u1(RETURN)
    return code, 1, 1, [(0, 1, 9, 0)], None


def stack_underflow(cf):
    return u1(POP) + u1(RETURN), 1, 1, (), None


def getfield_on_int(cf):
    cf.field(ACC_PUBLIC, "f", "I")
    ref = cf.field_ref("GetfieldOnInt", "f", "I")
    return u1(ICONST_0) + u1(GETFIELD) + u2(ref) + u1(POP) + u1(RETURN), 1, 1, (), None


def use_before_init(cf):
    obj_class = cf.klass("java/lang/Object")
    hash_code = cf.method_ref("java/lang/Object", "hashCode", "()I")
    code = u1(NEW) + u2(obj_class) + u1(INVOKEVIRTUAL) + u2(hash_code) + u1(POP) + u1(RETURN)
    return code, 1, 1, (), None


def frame_contradicts(cf):
    # 0: ldc "s"; 2: astore_1; 3: iconst_0; 4: ifeq +3 (to 7); 7: return
    # The frame at 7 says local 1 is an int; the code put a string there.
    code = u1(LDC) + u1(cf.string("s")) + u1(ASTORE_1) + u1(ICONST_0) + u1(IFEQ) + s2(3) + u1(RETURN)
    frames = table_map([(7, [obj(cf, "[Ljava/lang/String;"), INT], [])])
    return code, 1, 2, (), frames


def ldc_method_ref(cf):
    ref = cf.method_ref("java/lang/Object", "hashCode", "()I")
    return u1(0x13) + u2(ref) + u1(POP) + u1(RETURN), 1, 1, (), None


def local_past_max_locals(cf):
    return u1(ILOAD) + u1(5) + u1(POP) + u1(RETURN), 1, 1, (), None


def code_length_zero(cf):
    return b"", 1, 1, (), None


def float_constant(cf):
    return u1(LDC) + u1(cf.float(1.5)) + u1(POP) + u1(RETURN), 1, 1, (), None


def float_instruction(cf):
    return u1(FCONST_1) + u1(POP) + u1(RETURN), 1, 1, (), None


def branch_to(offset):
    """0: goto offset; 3: return (code length 4)."""
    def build(cf):
        frames = table_map([(3, [obj(cf, "[Ljava/lang/String;")], [])]) if offset == 3 else None
        return u1(GOTO) + s2(offset) + u1(RETURN), 1, 1, (), frames
    return build


def long_over_an_int(max_stack):
    """0: iconst_0; 1: lconst_0 (three slots deep); 2: pop2; 3: pop; 4: return."""
    def build(cf):
        return u1(ICONST_0) + u1(LCONST_0) + u1(POP2) + u1(POP) + u1(RETURN), max_stack, 1, (), None
    return build


# The verifier's bounds, one step inside (verified and run) and one step
# outside (refused like the hostile classes): a branch to the last
# instruction and to the code length; a long pushed with two slots left and
# with one.
LIMITS = [
    ("BranchToTheLastInstruction", branch_to(3)),
    ("BranchToTheCodeLength", branch_to(4)),
    ("LongIntoTheLastTwoSlots", long_over_an_int(3)),
    ("LongIntoTheLastSlot", long_over_an_int(2)),
]

HOSTILE = [
    ("BranchIntoOperand", branch_into_operand),
    ("HandlerPastCode", handler_past_code),
    ("StackUnderflow", stack_underflow),
    ("GetfieldOnInt", getfield_on_int),
    ("UseBeforeInit", use_before_init),
    ("FrameContradicts", frame_contradicts),
    ("LdcMethodRef", ldc_method_ref),
    ("LocalPastMaxLocals", local_past_max_locals),
    ("CodeLengthZero", code_length_zero),
    ("FloatConstant", float_constant),
    ("FloatInstruction", float_instruction),
]


def private_classes():
    owner = ClassFile("PrivateOwner")
    owner.method(ACC_PRIVATE | ACC_STATIC, "secret", "()V", println_string(owner, "secret ran") + u1(RETURN),
                 max_stack=2, max_locals=0)
    caller = ClassFile("PrivateCaller")
    code = u1(INVOKESTATIC) + u2(caller.method_ref("PrivateOwner", "secret", "()V")) + u1(RETURN)
    caller.method(ACC_PUBLIC | ACC_STATIC, "main", "([Ljava/lang/String;)V", code, max_stack=0, max_locals=1)
    return [owner, caller]


def evil_classes():
    evil = ClassFile("java/lang/Evil")
    evil.method(ACC_PUBLIC | ACC_STATIC, "run", "()V", println_string(evil, "evil ran") + u1(RETURN),
                max_stack=2, max_locals=0)
    evil.method(ACC_PUBLIC | ACC_STATIC, "main", "([Ljava/lang/String;)V",
                u1(INVOKESTATIC) + u2(evil.method_ref("java/lang/Evil", "run", "()V")) + u1(RETURN),
                max_stack=0, max_locals=1)
    user = ClassFile("EvilUser")
    call = u1(INVOKESTATIC) + u2(user.method_ref("java/lang/Evil", "run", "()V"))
    user.method(ACC_PUBLIC | ACC_STATIC, "main", "([Ljava/lang/String;)V",
                println_string(user, "before") + call + call + u1(RETURN), max_stack=2, max_locals=1)
    return [evil, user]


def native_class():
    cf = ClassFile("UserNative")
    cf.method(ACC_PRIVATE | ACC_STATIC | ACC_NATIVE, "putchar", "(I)V")
    code = u1(BIPUSH) + u1(65) + u1(INVOKESTATIC) + u2(cf.method_ref("UserNative", "putchar", "(I)V")) + u1(RETURN)
    cf.method(ACC_PUBLIC | ACC_STATIC, "main", "([Ljava/lang/String;)V", code, max_stack=1, max_locals=1)
    return cf


def diamond_classes(levels=30):
    """Interfaces DiamondNa and DiamondNb, both extending both of level N+1,
    and a class implementing level 0 whose main reads a field none has: the
    lookup meets 2^levels paths through the same interfaces."""
    classes = []
    for level in range(levels):
        below = [] if level + 1 == levels else ["Diamond%da" % (level + 1), "Diamond%db" % (level + 1)]
        for side in "ab":
            classes.append(ClassFile("Diamond%d%s" % (level, side), flags=ACC_PUBLIC | ACC_INTERFACE | ACC_ABSTRACT,
                                     interfaces=below))
    user = ClassFile("DiamondUser", interfaces=["Diamond0a", "Diamond0b"])
    code = u1(GETSTATIC) + u2(user.field_ref("DiamondUser", "absent", "I")) + u1(POP) + u1(RETURN)
    user.method(ACC_PUBLIC | ACC_STATIC, "main", "([Ljava/lang/String;)V", code, max_stack=1, max_locals=1)
    return classes + [user]


def main():
    out = sys.argv[1]
    classes = [loop_class("Cldc45"), loop_class("Cldc45NoMap", with_map=False), jsr_class(), native_class()]
    classes += [hostile(name, build) for name, build in HOSTILE + LIMITS]
    classes += private_classes() + evil_classes() + diamond_classes()
    for cf in classes:
        path = os.path.join(out, cf.name + ".class")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(cf.bytes())


if __name__ == "__main__":
    main()
