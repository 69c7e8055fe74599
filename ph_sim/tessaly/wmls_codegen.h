// Code nodes, their byte counts, and code generation for one function.
#pragma once

#include <cstdint>

#include "wmls_context.h"

namespace tessaly {

enum NodeKind : uint8_t {
    kNodeEmpty,
    kNodeConst,
    kNodeVar,
    kNodeVarDecl,
    kNodeBinary,
    kNodeUnary,
    kNodeUnaryPlus,
    kNodeLogical,
    kNodeCond,
    kNodeComma,
    kNodeAssign,
    kNodeAssignAddSub,
    kNodeAssignOp,
    kNodePreInc,
    kNodePreDec,
    kNodePostInc,
    kNodePostDec,
    kNodeLocalCall,
    kNodeLibCall,
    kNodeExtCall,
    kNodeList,
    kNodeIf,
    kNodeWhile,
    kNodeFor,
    kNodeContinue,
    kNodeBreak,
    kNodeReturn,
    kNodeReturnEmpty,
};

// Instruction bytes.
enum Op : uint8_t {
    OP_JUMP_FW = 0x01, OP_JUMP_FW_W = 0x02, OP_JUMP_BW = 0x03, OP_JUMP_BW_W = 0x04,
    OP_TJUMP_FW = 0x05, OP_TJUMP_FW_W = 0x06,
    OP_CALL = 0x09, OP_CALL_LIB = 0x0A, OP_CALL_LIB_W = 0x0B, OP_CALL_URL = 0x0C, OP_CALL_URL_W = 0x0D,
    OP_LOAD_VAR = 0x0E, OP_STORE_VAR = 0x0F, OP_INCR_VAR = 0x10, OP_DECR_VAR = 0x11,
    OP_LOAD_CONST = 0x12, OP_LOAD_CONST_W = 0x13,
    OP_CONST_0 = 0x14, OP_CONST_1 = 0x15, OP_CONST_M1 = 0x16, OP_CONST_ES = 0x17,
    OP_CONST_INVALID = 0x18, OP_CONST_TRUE = 0x19, OP_CONST_FALSE = 0x1A,
    OP_ADD_ASG = 0x1D, OP_SUB_ASG = 0x1E, OP_UMINUS = 0x1F,
    OP_ADD = 0x20, OP_SUB = 0x21, OP_MUL = 0x22, OP_DIV = 0x23, OP_IDIV = 0x24, OP_REM = 0x25,
    OP_B_AND = 0x26, OP_B_OR = 0x27, OP_B_XOR = 0x28, OP_B_NOT = 0x29,
    OP_B_LSHIFT = 0x2A, OP_B_RSSHIFT = 0x2B, OP_B_RSZSHIFT = 0x2C,
    OP_EQ = 0x2D, OP_LE = 0x2E, OP_LT = 0x2F, OP_GE = 0x30, OP_GT = 0x31, OP_NE = 0x32,
    OP_NOT = 0x33, OP_SCAND = 0x34, OP_SCOR = 0x35, OP_TOBOOL = 0x36, OP_POP = 0x37,
    OP_TYPEOF = 0x38, OP_ISVALID = 0x39, OP_RETURN = 0x3A, OP_RETURN_ES = 0x3B,
    OP_STORE_VAR_S = 0x40, OP_LOAD_CONST_S = 0x50, OP_CALL_S = 0x60, OP_CALL_LIB_S = 0x68,
    OP_INCR_VAR_S = 0x70, OP_JUMP_FW_S = 0x80, OP_JUMP_BW_S = 0xA0, OP_TJUMP_FW_S = 0xC0,
    OP_LOAD_VAR_S = 0xE0,
};

// Pseudo-operators of assignments that are not a plain binary operator.
enum : uint8_t { kAssignPlain = 0, kAssignAdd = 1, kAssignSub = 2 };

struct JumpRef;

struct Node {
    Node* a;  // operands and parts; lists keep their first item here
    Node* b;
    Node* c;
    Node* d;
    Node* next;  // next item of a list
    Node* last;  // lists: last item
    Node* tmp1;
    Node* tmp2;
    int32_t value;   // constant reference, variable, function or URL index
    int32_t value2;  // library id, function-name constant index
    int32_t value3;  // argument count of a library function, script-name constant
    uint32_t count;  // bytes the node's code takes at most
    uint32_t least;  // bytes it takes at least
    int line;
    uint8_t kind;
    uint8_t op;
    bool discarded;  // statement context: the value is not kept
    bool hasElse;
    // Emission state of loops.
    int start;
    JumpRef* breaks;
    JumpRef* continues;
    Node* outer;
};

// Node builders; each returns null (with error 1 set) when memory runs out
// or when the code the node stands for can no longer fit the unit.
Node* nodeEmpty(CompileContext* ctx);
Node* nodeConst(CompileContext* ctx, ConstRef ref);
Node* nodeVar(CompileContext* ctx, int index);
Node* nodeVarDecl(CompileContext* ctx, int index);
Node* nodeBinary(CompileContext* ctx, uint8_t op, Node* a, Node* b);
// op 0 is unary plus.
Node* nodeUnary(CompileContext* ctx, uint8_t op, Node* a);
Node* nodeLogical(CompileContext* ctx, bool isOr, Node* a, Node* b);
Node* nodeCond(CompileContext* ctx, Node* g, Node* a, Node* b);
Node* nodeComma(CompileContext* ctx, Node* a, Node* b);
// op: kAssignPlain, kAssignAdd, kAssignSub or a binary operator.
Node* nodeAssign(CompileContext* ctx, int index, uint8_t op, Node* e);
Node* nodeIncDec(CompileContext* ctx, int index, bool pre, bool inc);
Node* nodeList(CompileContext* ctx, Node* first);
// Null (error 1 set) when the list can no longer fit the unit.
Node* listAppend(CompileContext* ctx, Node* list, Node* item);
int listLength(const Node* list);
Node* nodeLocalCall(CompileContext* ctx, int function, Node* args);
Node* nodeLibCall(CompileContext* ctx, int libraryId, int function, int expectedArgs, Node* args);
Node* nodeExtCall(CompileContext* ctx, ConstRef script, ConstRef url, ConstRef name, Node* args);
Node* nodeIf(CompileContext* ctx, Node* g, Node* s, Node* t);
Node* nodeWhile(CompileContext* ctx, Node* g, Node* s);
Node* nodeFor(CompileContext* ctx, Node* init, Node* g, Node* n, Node* s);
Node* nodeJump(CompileContext* ctx, bool isBreak);
Node* nodeReturn(CompileContext* ctx, Node* e);

// Puts an expression into statement context (its value is dropped).
void markDiscarded(Node* n);

// Generates the code of the current function from its block and stores it
// with the function; resets the function arena and the variable table.
bool emitFunction(CompileContext* ctx, Node* body);

// Checks after the whole source: undefined functions, no extern function,
// argument counts of calls to functions defined later.
bool finalChecks(CompileContext* ctx);

}  // namespace tessaly
