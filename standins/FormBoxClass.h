// Stand-in for the form boxes' base class (the browser's form boxes come
// later): an active box with three operations of its own after the ten box
// operations, so that the layout's class tests and dumps know form controls.
#pragma once

#include "rz_lmgr_container.h"

struct RZ_FBox_FormBox_t {
    RZ_LMgr_ActiveBox_t super;
    RZ_Object_t* controlNode;  // the element node; not owned
    RZ_Object_t* liaison;      // the form liaison; not owned
};

struct RZ_FBox_FormBox_Class_t {
    RZ_LMgr_Box_Class_t box;
    RZ_Status_t (*createSkin)(RZ_FBox_FormBox_t* box);
    RZ_Status_t (*createInteractor)(RZ_FBox_FormBox_t* box);
    RZ_Status_t (*reset)(RZ_FBox_FormBox_t* box);
};
extern const RZ_FBox_FormBox_Class_t RZ_FBox_FormBox_Class;

// A form box with the property capacity and event handler of an active box;
// its size is the box default (the `width` and `height` properties, else 8).
RZ_FBox_FormBox_t* RZ_FBox_FormBox_New(RZ_Uint16 capacity, RZ_LMgr_EventHandler_t* eventHandler);
