#include "wmls_codegen.h"

#include <cstdlib>
#include <cstring>

#include "Tessaly.h"
#include "wmls_funcpool.h"

namespace tessaly {

struct JumpRef {
    JumpRef* next;
    int pos;
    int width;
    uint8_t base;  // short-form base: 0x80 jump, 0xC0 conditional jump
};

namespace {

constexpr uint32_t kCountCap = 1u << 24;

uint32_t w(uint32_t n) { return n < 32 ? 1 : n < 256 ? 2 : 3; }
uint32_t constSize(int32_t ref) { return ref <= 15 ? 1 : ref <= 255 ? 2 : 3; }
uint32_t loadSize(int32_t i) { return i <= 31 ? 1 : 2; }
uint32_t cnt(const Node* n) { return n ? n->count : 0; }
uint32_t low(const Node* n) { return n ? n->least : 0; }
uint32_t sat(uint64_t v) { return v > kCountCap ? kCountCap : static_cast<uint32_t>(v); }

void recount(Node* n) {
    uint64_t c = 0;
    const uint32_t pop = n->discarded ? 1 : 0;
    switch (n->kind) {
        case kNodeEmpty: case kNodeContinue: case kNodeBreak: case kNodeReturnEmpty:
            c = n->kind == kNodeEmpty ? 0 : n->kind == kNodeReturnEmpty ? 1 : 3;
            break;
        case kNodeConst: c = constSize(n->value); break;
        case kNodeVar: case kNodeVarDecl: c = loadSize(n->value); break;
        case kNodeBinary: c = uint64_t(cnt(n->a)) + cnt(n->b) + 1 + pop; break;
        case kNodeUnary: c = uint64_t(cnt(n->a)) + 1 + pop; break;
        case kNodeUnaryPlus: c = uint64_t(cnt(n->a)) + 2 + pop; break;
        case kNodeLogical: c = uint64_t(cnt(n->a)) + cnt(n->b) + w(cnt(n->b) + 1) + 2 + pop; break;
        case kNodeCond: {
            uint32_t g = cnt(n->a), a = cnt(n->b), b = cnt(n->c);
            c = uint64_t(g) + w(sat(uint64_t(a) + w(b))) + a + w(b) + b;
            break;
        }
        case kNodeComma: c = uint64_t(cnt(n->a)) + cnt(n->b); break;
        case kNodeAssign:
            c = (n->value <= 15 ? 1 : 2) + uint64_t(cnt(n->a)) + (n->discarded ? 0 : loadSize(n->value));
            break;
        case kNodeAssignAddSub:
            c = 2 + uint64_t(cnt(n->a)) + (n->discarded ? 0 : loadSize(n->value));
            break;
        case kNodeAssignOp:
            c = (n->value <= 15 ? 3 : 5) + uint64_t(cnt(n->a)) + (n->discarded ? 0 : loadSize(n->value));
            break;
        case kNodePreInc: c = n->value <= 7 ? 2 : n->value <= 31 ? 3 : 4; break;
        case kNodePreDec: case kNodePostInc: case kNodePostDec: c = n->value <= 31 ? 3 : 4; break;
        case kNodeLocalCall: c = uint64_t(cnt(n->a)) + (n->value <= 7 ? 1 : 2) + pop; break;
        case kNodeLibCall: {
            uint32_t f = static_cast<uint32_t>(n->value), L = static_cast<uint32_t>(n->value2);
            c = uint64_t(cnt(n->a)) + (f <= 7 && L <= 255 ? 2 : L <= 255 ? 3 : 4) + pop;
            break;
        }
        case kNodeExtCall:
            c = uint64_t(cnt(n->a)) + constSize(n->value3) + constSize(n->value2) +
                (n->value > 255 || n->value2 > 255 ? 5 : 3);
            break;
        case kNodeList:
            for (Node* i = n->a; i; i = i->next) c += i->count;
            break;
        case kNodeIf:
            if (n->hasElse) {
                uint32_t s = cnt(n->b), t = cnt(n->c);
                c = uint64_t(cnt(n->a)) + w(sat(uint64_t(s) + w(t))) + s + w(t) + t;
            } else {
                c = uint64_t(cnt(n->a)) + w(cnt(n->b)) + cnt(n->b);
            }
            break;
        case kNodeWhile: case kNodeFor: {
            // a init, b condition, c increment, d body
            uint32_t B = sat(uint64_t(cnt(n->d)) + cnt(n->c));
            uint32_t g = cnt(n->b);
            uint32_t back = w(sat(uint64_t(g) + B + 3));
            uint32_t cj = n->b ? w(sat(uint64_t(B) + back)) : 0;
            c = uint64_t(cnt(n->a)) + g + cj + B + back;
            break;
        }
        case kNodeReturn: c = uint64_t(cnt(n->a)) + 1; break;
        default: break;
    }
    n->count = sat(c);

    // The least: a loaded constant or variable exactly; otherwise the parts'
    // least and one byte of the node's own for every node that writes an
    // instruction whatever its context.
    uint64_t l = 0;
    switch (n->kind) {
        case kNodeEmpty: case kNodeVarDecl: break;
        case kNodeConst: case kNodeVar: l = n->discarded ? 0 : c; break;
        case kNodeComma: l = uint64_t(low(n->a)) + low(n->b); break;
        case kNodeList:
            for (Node* i = n->a; i; i = i->next) l += i->least;
            break;
        default: l = uint64_t(low(n->a)) + low(n->b) + low(n->c) + low(n->d) + 1; break;
    }
    n->least = sat(l);
}

Node* newNode(CompileContext* ctx, uint8_t kind) {
    auto* n = static_cast<Node*>(arenaAlloc(&ctx->funcArena, sizeof(Node)));
    if (!n) {
        fail(ctx, WMLS_ERR_MEMORY);
        return nullptr;
    }
    n->kind = kind;
    n->line = ctx->lex.line;
    return n;
}

// Counts the node; null (error 1 set) when the code it stands for can no
// longer fit the unit, so that the parse stops there.
Node* finish(CompileContext* ctx, Node* n) {
    if (!n) return nullptr;
    recount(n);
    return unitRoom(ctx, n->least) ? n : nullptr;
}

}  // namespace

// ------------------------------------------------------------ builders

Node* nodeEmpty(CompileContext* ctx) { return finish(ctx, newNode(ctx, kNodeEmpty)); }

Node* nodeConst(CompileContext* ctx, ConstRef ref) {
    Node* n = newNode(ctx, kNodeConst);
    if (n) n->value = ref;
    return finish(ctx, n);
}

Node* nodeVar(CompileContext* ctx, int index) {
    Node* n = newNode(ctx, kNodeVar);
    if (n) n->value = index;
    return finish(ctx, n);
}

Node* nodeVarDecl(CompileContext* ctx, int index) {
    Node* n = newNode(ctx, kNodeVarDecl);
    if (n) n->value = index;
    return finish(ctx, n);
}

Node* nodeBinary(CompileContext* ctx, uint8_t op, Node* a, Node* b) {
    Node* n = newNode(ctx, kNodeBinary);
    if (!n) return nullptr;
    n->op = op;
    n->a = a;
    n->b = b;
    return finish(ctx, n);
}

Node* nodeUnary(CompileContext* ctx, uint8_t op, Node* a) {
    Node* n = newNode(ctx, op == 0 ? kNodeUnaryPlus : kNodeUnary);
    if (!n) return nullptr;
    n->op = op;
    n->a = a;
    return finish(ctx, n);
}

Node* nodeLogical(CompileContext* ctx, bool isOr, Node* a, Node* b) {
    Node* n = newNode(ctx, kNodeLogical);
    if (!n) return nullptr;
    n->op = isOr ? OP_SCOR : OP_SCAND;
    n->a = a;
    n->b = b;
    return finish(ctx, n);
}

Node* nodeCond(CompileContext* ctx, Node* g, Node* a, Node* b) {
    Node* n = newNode(ctx, kNodeCond);
    if (!n) return nullptr;
    n->a = g;
    n->b = a;
    n->c = b;
    return finish(ctx, n);
}

Node* nodeComma(CompileContext* ctx, Node* a, Node* b) {
    Node* n = newNode(ctx, kNodeComma);
    if (!n) return nullptr;
    markDiscarded(a);
    n->a = a;
    n->b = b;
    return finish(ctx, n);
}

Node* nodeAssign(CompileContext* ctx, int index, uint8_t op, Node* e) {
    uint8_t kind = op == kAssignPlain ? kNodeAssign : (op == kAssignAdd || op == kAssignSub) ? kNodeAssignAddSub : kNodeAssignOp;
    Node* n = newNode(ctx, kind);
    if (!n) return nullptr;
    n->value = index;
    n->op = op;
    n->a = e;
    return finish(ctx, n);
}

Node* nodeIncDec(CompileContext* ctx, int index, bool pre, bool inc) {
    Node* n = newNode(ctx, pre ? (inc ? kNodePreInc : kNodePreDec) : (inc ? kNodePostInc : kNodePostDec));
    if (n) n->value = index;
    return finish(ctx, n);
}

Node* nodeList(CompileContext* ctx, Node* first) {
    Node* n = newNode(ctx, kNodeList);
    if (!n) return nullptr;
    if (first) {
        n->a = n->last = first;
        n->value = 1;
    }
    return finish(ctx, n);
}

Node* listAppend(CompileContext* ctx, Node* list, Node* item) {
    if (list->last) list->last->next = item;
    else list->a = item;
    list->last = item;
    list->value++;
    list->count = sat(uint64_t(list->count) + item->count);
    list->least = sat(uint64_t(list->least) + item->least);
    return unitRoom(ctx, list->least) ? list : nullptr;
}

int listLength(const Node* list) { return list ? list->value : 0; }

Node* nodeLocalCall(CompileContext* ctx, int function, Node* args) {
    Node* n = newNode(ctx, kNodeLocalCall);
    if (!n) return nullptr;
    n->value = function;
    n->a = args;
    return finish(ctx, n);
}

Node* nodeLibCall(CompileContext* ctx, int libraryId, int function, int expectedArgs, Node* args) {
    Node* n = newNode(ctx, kNodeLibCall);
    if (!n) return nullptr;
    n->value = function;
    n->value2 = libraryId;
    n->value3 = expectedArgs;
    n->a = args;
    return finish(ctx, n);
}

Node* nodeExtCall(CompileContext* ctx, ConstRef script, ConstRef url, ConstRef name, Node* args) {
    Node* n = newNode(ctx, kNodeExtCall);
    if (!n) return nullptr;
    n->value = url;
    n->value2 = name;
    n->value3 = script;
    n->a = args;
    return finish(ctx, n);
}

Node* nodeIf(CompileContext* ctx, Node* g, Node* s, Node* t) {
    Node* n = newNode(ctx, kNodeIf);
    if (!n) return nullptr;
    n->a = g;
    n->b = s;
    n->c = t;
    n->hasElse = t != nullptr;
    return finish(ctx, n);
}

Node* nodeWhile(CompileContext* ctx, Node* g, Node* s) {
    Node* n = newNode(ctx, kNodeWhile);
    if (!n) return nullptr;
    n->b = g;
    n->d = s;
    return finish(ctx, n);
}

Node* nodeFor(CompileContext* ctx, Node* init, Node* g, Node* inc, Node* s) {
    Node* n = newNode(ctx, kNodeFor);
    if (!n) return nullptr;
    if (init) markDiscarded(init);
    if (inc) markDiscarded(inc);
    n->a = init;
    n->b = g;
    n->c = inc;
    n->d = s;
    return finish(ctx, n);
}

Node* nodeJump(CompileContext* ctx, bool isBreak) {
    return finish(ctx, newNode(ctx, isBreak ? kNodeBreak : kNodeContinue));
}

Node* nodeReturn(CompileContext* ctx, Node* e) {
    Node* n = newNode(ctx, e ? kNodeReturn : kNodeReturnEmpty);
    if (n) n->a = e;
    return finish(ctx, n);
}

void markDiscarded(Node* root) {
    // Statement context reaches through the right operand of a comma and
    // both branches of a conditional; the counts are then redone from the
    // leaves up (the reversed visiting order lists children first).
    Node* stack = root;
    root->tmp1 = nullptr;
    Node* rev = nullptr;
    while (stack) {
        Node* n = stack;
        stack = n->tmp1;
        if (n->discarded) continue;
        n->discarded = true;
        n->tmp2 = rev;
        rev = n;
        if (n->kind == kNodeList) {
            for (Node* i = n->a; i; i = i->next) {
                i->tmp1 = stack;
                stack = i;
            }
        } else if (n->kind == kNodeComma) {
            n->b->tmp1 = stack;
            stack = n->b;
        } else if (n->kind == kNodeCond) {
            n->b->tmp1 = stack;
            stack = n->b;
            n->c->tmp1 = stack;
            stack = n->c;
        }
    }
    for (Node* n = rev; n; n = n->tmp2) recount(n);
}

// ------------------------------------------------------------ emission

namespace {

struct Frame {
    Node* n;
    int step;
    Node* cur;
    int j1;
    int j2;
};

class Emitter {
public:
    Emitter(CompileContext* ctx, ByteBuffer* code) : ctx_(ctx), code_(code) {}
    ~Emitter() { memFree(frames_); }

    bool run(Node* root);

private:
    bool push(Node* n) {
        if (!n) return true;
        if (depth_ == cap_) {
            int cap = cap_ ? cap_ * 2 : 64;
            auto* f = static_cast<Frame*>(memAlloc(sizeof(Frame) * static_cast<size_t>(cap)));
            if (!f) return fail(ctx_, WMLS_ERR_MEMORY);
            if (frames_) std::memcpy(f, frames_, sizeof(Frame) * static_cast<size_t>(depth_));
            memFree(frames_);
            frames_ = f;
            cap_ = cap;
        }
        frames_[depth_++] = Frame{n, 0, nullptr, 0, 0};
        return true;
    }

    int pos() const { return code_->used; }
    void put(unsigned b) { bufPut8(code_, b); }

    void loadConst(int32_t ref) {
        switch (ref) {
            case kConstM1: put(OP_CONST_M1); return;
            case kConst0: put(OP_CONST_0); return;
            case kConst1: put(OP_CONST_1); return;
            case kConstEmpty: put(OP_CONST_ES); return;
            case kConstInvalid: put(OP_CONST_INVALID); return;
            case kConstTrue: put(OP_CONST_TRUE); return;
            case kConstFalse: put(OP_CONST_FALSE); return;
            default: break;
        }
        if (ref <= 15) {
            put(OP_LOAD_CONST_S + ref);
        } else if (ref <= 255) {
            put(OP_LOAD_CONST);
            put(static_cast<unsigned>(ref));
        } else {
            put(OP_LOAD_CONST_W);
            bufPut16(code_, static_cast<unsigned>(ref));
        }
    }
    void loadVar(int i) {
        if (i <= 31) {
            put(OP_LOAD_VAR_S + i);
        } else {
            put(OP_LOAD_VAR);
            put(static_cast<unsigned>(i));
        }
    }
    void storeVar(int i) {
        if (i <= 15) {
            put(OP_STORE_VAR_S + i);
        } else {
            put(OP_STORE_VAR);
            put(static_cast<unsigned>(i));
        }
    }
    void incVar(int i) {
        if (i <= 7) {
            put(OP_INCR_VAR_S + i);
        } else {
            put(OP_INCR_VAR);
            put(static_cast<unsigned>(i));
        }
    }
    void decVar(int i) {
        put(OP_DECR_VAR);
        put(static_cast<unsigned>(i));
    }

    // A forward jump of the given width with a placeholder offset; returns
    // its position.
    int forward(bool conditional, uint32_t width) {
        int at = pos();
        if (width == 1) {
            put(0xFF);
        } else if (width == 2) {
            put(conditional ? OP_TJUMP_FW : OP_JUMP_FW);
            put(0xFF);
        } else {
            put(conditional ? OP_TJUMP_FW_W : OP_JUMP_FW_W);
            bufPut16(code_, 0xFFFF);
        }
        return at;
    }
    bool resolve(int at, bool conditional, uint32_t width) {
        if (!bufValid(code_)) return false;
        int offset = pos() - at - static_cast<int>(width);
        bool fits = offset >= 0 && (width == 1 ? offset < 32 : width == 2 ? offset < 256 : offset < 65536);
        if (!fits) return internalError();
        if (width == 1) {
            bufSet8(code_, at, (conditional ? OP_TJUMP_FW_S : OP_JUMP_FW_S) + static_cast<unsigned>(offset));
        } else if (width == 2) {
            bufSet8(code_, at + 1, static_cast<unsigned>(offset));
        } else {
            bufSet16(code_, at + 1, static_cast<unsigned>(offset));
        }
        return true;
    }
    void backward(int target) {
        int offset = pos() - target;
        if (offset < 32) {
            put(OP_JUMP_BW_S + static_cast<unsigned>(offset));
        } else if (offset < 256) {
            put(OP_JUMP_BW);
            put(static_cast<unsigned>(offset));
        } else {
            put(OP_JUMP_BW_W);
            bufPut16(code_, static_cast<unsigned>(offset));
        }
    }
    bool addPending(JumpRef** chain, uint32_t width) {
        auto* j = static_cast<JumpRef*>(arenaAlloc(&ctx_->funcArena, sizeof(JumpRef)));
        if (!j) return fail(ctx_, WMLS_ERR_MEMORY);
        j->pos = forward(false, width);
        j->width = static_cast<int>(width);
        j->next = *chain;
        *chain = j;
        return true;
    }
    bool resolveChain(JumpRef* j) {
        for (; j; j = j->next) {
            if (!resolve(j->pos, false, static_cast<uint32_t>(j->width))) return false;
        }
        return true;
    }
    bool internalError() {
#if defined(TESSALY_STRICT)
        std::abort();
#endif
        return fail(ctx_, WMLS_ERR_MEMORY);
    }

    bool step(Frame& f);
    bool callChecks(Node* n);

    CompileContext* ctx_;
    ByteBuffer* code_;
    Frame* frames_ = nullptr;
    int depth_ = 0;
    int cap_ = 0;
    Node* loop_ = nullptr;
    bool popFrame_ = false;
    Node* child_ = nullptr;
};

bool Emitter::callChecks(Node* n) {
    const int argc = listLength(n->a);
    if (n->kind == kNodeLibCall) {
        if (argc != n->value3) return fail(ctx_, WMLS_ERR_ARG_COUNT, n->line);
        return true;
    }
    Symbol* callee = symFindByIndex(&ctx_->funcs, n->value);
    if (!callee) return internalError();
    if (callee->kind != kFuncCalled) {
        if (callee->argCount != argc) return fail(ctx_, WMLS_ERR_ARG_COUNT, n->line);
        return true;
    }
    auto* p = static_cast<PendingCall*>(arenaAlloc(&ctx_->unitArena, sizeof(PendingCall)));
    if (!p) return fail(ctx_, WMLS_ERR_MEMORY);
    p->line = n->line;
    p->function = n->value;
    p->argc = argc;
    if (ctx_->pendTail) ctx_->pendTail->next = p;
    else ctx_->pendHead = p;
    ctx_->pendTail = p;
    return true;
}

// One step of a node: either names a child to visit next (child_) or ends
// the node (popFrame_). Returns false on an error.
bool Emitter::step(Frame& f) {
    Node* n = f.n;
    const int s = f.step++;
    auto visit = [this](Node* c) { child_ = c; };
    auto done = [this]() { popFrame_ = true; };
    auto popIfDiscarded = [this, n]() {
        if (n->discarded) put(OP_POP);
    };
    switch (n->kind) {
        case kNodeEmpty: case kNodeVarDecl:
            done();
            break;
        case kNodeConst:
            if (!n->discarded) loadConst(n->value);
            done();
            break;
        case kNodeVar:
            if (!n->discarded) loadVar(n->value);
            done();
            break;
        case kNodeBinary:
            if (s == 0) { visit(n->a); break; }
            if (s == 1) { visit(n->b); break; }
            put(n->op);
            popIfDiscarded();
            done();
            break;
        case kNodeUnary: case kNodeUnaryPlus:
            if (s == 0) { visit(n->a); break; }
            if (n->kind == kNodeUnaryPlus) {
                put(OP_CONST_1);
                put(OP_MUL);
            } else {
                put(n->op);
            }
            popIfDiscarded();
            done();
            break;
        case kNodeLogical:
            if (s == 0) { visit(n->a); break; }
            if (s == 1) {
                put(n->op);
                f.j1 = forward(true, w(cnt(n->b) + 1));
                visit(n->b);
                break;
            }
            put(OP_TOBOOL);
            if (!resolve(f.j1, true, w(cnt(n->b) + 1))) return false;
            popIfDiscarded();
            done();
            break;
        case kNodeCond: {
            const uint32_t wb = w(cnt(n->c));
            const uint32_t wj = w(sat(uint64_t(cnt(n->b)) + wb));
            if (s == 0) { visit(n->a); break; }
            if (s == 1) {
                f.j1 = forward(true, wj);
                visit(n->b);
                break;
            }
            if (s == 2) {
                f.j2 = forward(false, wb);
                if (!resolve(f.j1, true, wj)) return false;
                visit(n->c);
                break;
            }
            if (!resolve(f.j2, false, wb)) return false;
            done();
            break;
        }
        case kNodeComma:
            if (s == 0) { visit(n->a); break; }
            if (s == 1) { visit(n->b); break; }
            done();
            break;
        case kNodeAssign:
            if (s == 0) { visit(n->a); break; }
            storeVar(n->value);
            if (!n->discarded) loadVar(n->value);
            done();
            break;
        case kNodeAssignAddSub:
            if (s == 0) { visit(n->a); break; }
            put(n->op == kAssignAdd ? OP_ADD_ASG : OP_SUB_ASG);
            put(static_cast<unsigned>(n->value));
            if (!n->discarded) loadVar(n->value);
            done();
            break;
        case kNodeAssignOp:
            if (s == 0) {
                loadVar(n->value);
                visit(n->a);
                break;
            }
            put(n->op);
            storeVar(n->value);
            if (!n->discarded) loadVar(n->value);
            done();
            break;
        case kNodePreInc: case kNodePreDec:
            if (n->kind == kNodePreInc) incVar(n->value);
            else decVar(n->value);
            if (!n->discarded) loadVar(n->value);
            done();
            break;
        case kNodePostInc: case kNodePostDec:
            if (!n->discarded) loadVar(n->value);
            if (n->kind == kNodePostInc) incVar(n->value);
            else decVar(n->value);
            done();
            break;
        case kNodeLocalCall:
            if (s == 0) { visit(n->a); break; }
            if (!callChecks(n)) return false;
            if (n->value <= 7) {
                put(OP_CALL_S + static_cast<unsigned>(n->value));
            } else {
                put(OP_CALL);
                put(static_cast<unsigned>(n->value));
            }
            popIfDiscarded();
            done();
            break;
        case kNodeLibCall: {
            if (s == 0) { visit(n->a); break; }
            if (!callChecks(n)) return false;
            const int fn = n->value, lib = n->value2;
            if (fn <= 7 && lib <= 255) {
                put(OP_CALL_LIB_S + static_cast<unsigned>(fn));
                put(static_cast<unsigned>(lib));
            } else if (lib <= 255) {
                put(OP_CALL_LIB);
                put(static_cast<unsigned>(fn));
                put(static_cast<unsigned>(lib));
            } else {
                put(OP_CALL_LIB_W);
                put(static_cast<unsigned>(fn));
                bufPut16(code_, static_cast<unsigned>(lib));
            }
            popIfDiscarded();
            done();
            break;
        }
        case kNodeExtCall: {
            if (s == 0) { visit(n->a); break; }
            const int url = n->value, name = n->value2;
            const int argc = listLength(n->a);
            if (url <= 255 && name <= 255) {
                put(OP_CALL_URL);
                put(static_cast<unsigned>(url));
                put(static_cast<unsigned>(name));
            } else {
                put(OP_CALL_URL_W);
                bufPut16(code_, static_cast<unsigned>(url));
                bufPut16(code_, static_cast<unsigned>(name));
            }
            put(static_cast<unsigned>(argc));
            popIfDiscarded();
            done();
            break;
        }
        case kNodeList:
            if (s == 0) f.cur = n->a;
            if (f.cur) {
                Node* c = f.cur;
                f.cur = c->next;
                visit(c);
            } else {
                done();
            }
            break;
        case kNodeIf:
            if (s == 0) { visit(n->a); break; }
            if (s == 1) {
                uint32_t wj = n->hasElse ? w(sat(uint64_t(cnt(n->b)) + w(cnt(n->c)))) : w(cnt(n->b));
                f.j2 = static_cast<int>(wj);
                f.j1 = forward(true, wj);
                visit(n->b);
                break;
            }
            if (s == 2) {
                const uint32_t wj = static_cast<uint32_t>(f.j2);
                if (!n->hasElse) {
                    if (!resolve(f.j1, true, wj)) return false;
                    done();
                    break;
                }
                int skip = -1;
                if (cnt(n->c) != 0) skip = forward(false, w(cnt(n->c)));
                if (!resolve(f.j1, true, wj)) return false;
                f.j1 = skip;
                visit(n->c);
                break;
            }
            if (f.j1 >= 0 && !resolve(f.j1, false, w(cnt(n->c)))) return false;
            done();
            break;
        case kNodeWhile: case kNodeFor: {
            const uint32_t B = sat(uint64_t(cnt(n->d)) + cnt(n->c));
            const uint32_t back = w(sat(uint64_t(cnt(n->b)) + B + 3));
            const uint32_t cj = w(sat(uint64_t(B) + back));
            if (s == 0) { visit(n->a); break; }
            if (s == 1) {
                n->start = pos();
                n->outer = loop_;
                n->breaks = n->continues = nullptr;
                loop_ = n;
                visit(n->b);
                break;
            }
            if (s == 2) {
                if (n->b) f.j1 = forward(true, cj);
                visit(n->d);
                break;
            }
            if (s == 3) {
                if (!resolveChain(n->continues)) return false;
                visit(n->c);
                break;
            }
            backward(n->start);
            if (n->b && !resolve(f.j1, true, cj)) return false;
            if (!resolveChain(n->breaks)) return false;
            loop_ = n->outer;
            done();
            break;
        }
        case kNodeContinue: case kNodeBreak: {
            Node* lp = loop_;
            const bool isBreak = n->kind == kNodeBreak;
            if (!lp) return fail(ctx_, isBreak ? WMLS_ERR_BREAK : WMLS_ERR_CONTINUE, n->line);
            if (!isBreak && !lp->c) {
                backward(lp->start);
            } else {
                int64_t d = int64_t(lp->start) + lp->count - pos();
                uint32_t width = w(d < 0 ? 0 : sat(static_cast<uint64_t>(d)));
                if (!addPending(isBreak ? &lp->breaks : &lp->continues, width)) return false;
            }
            done();
            break;
        }
        case kNodeReturn:
            if (s == 0) { visit(n->a); break; }
            put(OP_RETURN);
            done();
            break;
        case kNodeReturnEmpty:
            put(OP_RETURN_ES);
            done();
            break;
        default:
            return internalError();
    }
    return true;
}

bool Emitter::run(Node* root) {
    if (!push(root)) return false;
    while (depth_ > 0) {
        if (!bufValid(code_)) return fail(ctx_, WMLS_ERR_MEMORY);
        popFrame_ = false;
        child_ = nullptr;
        if (!step(frames_[depth_ - 1])) return false;
        if (popFrame_) {
            --depth_;
        } else if (child_ && !push(child_)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool emitFunction(CompileContext* ctx, Node* body) {
    Symbol* fn = ctx->curFunc;
    bool ok = ctx->error == 0 && fn != nullptr && body != nullptr;
    if (fn) {
        fn->argCount = static_cast<uint8_t>(ctx->curParams);
        fn->localCount = static_cast<uint8_t>(ctx->curLocals);
    }
    if (ok) {
        ByteBuffer code;
        uint32_t initial = body->count + 10;
        if (initial > static_cast<uint32_t>(kBufferLimit) + 1) initial = kBufferLimit + 1;
        if (!bufInit(&code, static_cast<int>(initial), 100)) {
            ok = fail(ctx, WMLS_ERR_MEMORY);
        } else {
            Emitter em(ctx, &code);
            ok = em.run(body);
            if (ok) {
                const Node* last = body->kind == kNodeList ? body->last : nullptr;
                if (!last || (last->kind != kNodeReturn && last->kind != kNodeReturnEmpty)) bufPut8(&code, OP_RETURN_ES);
                if (!bufValid(&code)) ok = fail(ctx, WMLS_ERR_MEMORY);
            }
            if (ok) {
                bufShrink(&code);
                memFree(fn->code);
                fn->code = bufRelease(&code, &fn->codeLen);
                fn->word = static_cast<uint16_t>(fn->codeLen);
                // Its entry in the function pool, and its name when extern.
                ctx->funcBytes += 2 + static_cast<uint32_t>(mbLength(static_cast<uint32_t>(fn->codeLen))) +
                                  static_cast<uint32_t>(fn->codeLen);
                if (fn->kind == kFuncExtern) ctx->funcBytes += 2 + externNameLength(fn);
                ok = unitRoom(ctx, 0);
            } else {
                bufFree(&code);
            }
        }
    }
    arenaReset(&ctx->funcArena);
    symClear(&ctx->vars);
    ctx->curFunc = nullptr;
    ctx->curParams = ctx->curLocals = 0;
    return ok;
}

bool finalChecks(CompileContext* ctx) {
    bool ok = true;
    Symbol** all = symEnumerate(&ctx->funcs, &ok);
    if (!ok) return fail(ctx, WMLS_ERR_MEMORY);
    const int count = ctx->funcs.count;
    bool anyExtern = false;
    for (int i = 0; i < count; ++i) {
        Symbol* f = all[i];
        if (f->kind == kFuncCalled) {
            fail(ctx, WMLS_ERR_UNDEFINED_FUNC, f->line);
            if (ctx->nameBuffer) {
                size_t n = f->nameLen > 32 ? 32 : f->nameLen;
                std::memcpy(ctx->nameBuffer, f->name, n);
                ctx->nameBuffer[n] = 0;
            }
            ctx->errorNamed = true;
            memFree(all);
            return false;
        }
        if (f->kind == kFuncExtern) anyExtern = true;
    }
    if (!anyExtern) {
        memFree(all);
        return fail(ctx, WMLS_ERR_NO_EXTERN, 1);
    }
    for (PendingCall* p = ctx->pendHead; p; p = p->next) {
        Symbol* f = p->function >= 0 && p->function < count ? all[p->function] : nullptr;
        if (f && f->argCount != p->argc) {
            memFree(all);
            return fail(ctx, WMLS_ERR_ARG_COUNT, p->line);
        }
    }
    memFree(all);
    return true;
}

}  // namespace tessaly
