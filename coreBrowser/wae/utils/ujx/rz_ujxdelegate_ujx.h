// The framework delegate: an aggregate that gives a browser object a twin in
// the phone's object framework, a framework object registered with the
// task's communication manager under a free number. Every inter-server
// message the twin receives goes to the delegate's handleMessage and is
// freed afterwards. A browser class uses it by listing a subclass in its
// interface list; the object model makes and ends it with the object.
#pragma once

#include <cstdint>

#include "cm_connlayer.h"
#include "rz_object.h"

struct RZ_Object_UJXDelegate_t;

// The browser delegate must not keep the payload.
using RZ_Object_UJXDelegate_HandleMessage_f = void (*)(RZ_Object_UJXDelegate_t* delegate, std::uint8_t* payload,
                                                       void* sender, std::uint16_t key);

struct RZ_Object_UJXDelegate_Class_t {
    RZ_Object_AggregateClass_t aggregate;
    const OocClass* oocClassDescriptor;  // the twin's class (derived from RZ_Object_UJXDelegate_OOC)
    RZ_Object_UJXDelegate_HandleMessage_f handleMessage;
};

struct RZ_Object_UJXDelegate_t {
    RZ_Object_Core_t core;
    void* oocObject;  // the twin
};

// The twin: a ConnLayer with the way back to its delegate.
struct RZ_Object_UJXDelegate_OOC_t {
    ConnLayer base;
    RZ_Object_UJXDelegate_t* omInstance;
};
extern const OocClass RZ_Object_UJXDelegate_OOC;

extern const RZ_Object_UJXDelegate_Class_t RZ_Object_UJXDelegate_Class;

// For the records of concrete delegates.
RZ_Status_t RZ_Object_UJXDelegate_Construct(RZ_Object_t* object, va_list* args);
void RZ_Object_UJXDelegate_Destruct(RZ_Object_t* object);
