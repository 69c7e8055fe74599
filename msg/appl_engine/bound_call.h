// A call kept for later: a target given when the call is made, an argument
// set afterwards, and fire() to make the call. Its kinds derive from it.
#pragma once

#include "engine_heap.h"

// What a BoundCall calls.
class BoundCallTarget {
public:
    virtual ~BoundCallTarget() = default;
    virtual int call(void* argument) = 0;
};

class BoundCall : public EngineObject {
public:
    void set_argument(void* argument) { argument_ = argument; }
    void* argument() const { return argument_; }
    BoundCallTarget* target() const { return target_; }
    // The target's result; 0, and nothing called, without a target.
    int fire() { return target_ ? target_->call(argument_) : 0; }

protected:
    explicit BoundCall(BoundCallTarget* target) : target_(target) {}

private:
    BoundCallTarget* target_;
    void* argument_ = nullptr;
};
