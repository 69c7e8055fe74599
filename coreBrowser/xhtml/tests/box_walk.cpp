/*
 * Flattens a box tree into a list, parents before children, and hands events to single boxes.
 * ActiveBoxes filters what Boxes collects, so both share one order, and a null tree gives an empty
 * list.
 */
#include "box_walk.h"

#include <functional>

namespace xt {

std::vector<RZ_LMgr_Box_t*> Boxes(RZ_LMgr_Box_t* tree) {
    std::vector<RZ_LMgr_Box_t*> out;
    std::function<void(RZ_LMgr_Box_t*)> walk = [&](RZ_LMgr_Box_t* box) {
        out.push_back(box);
        if (!RZ_Object_IsInstanceOf(box, &RZ_LMgr_ContainerBox_Class)) return;
        auto* container = reinterpret_cast<RZ_LMgr_ContainerBox_t*>(box);
        for (RZ_Uint16 i = 0; i < RZ_LMgr_ContainerBox_GetChildCount(container); ++i)
            walk(RZ_LMgr_ContainerBox_GetChild(container, i));
    };
    if (tree) walk(tree);
    return out;
}

std::vector<RZ_LMgr_Box_t*> ActiveBoxes(RZ_LMgr_Box_t* tree) {
    std::vector<RZ_LMgr_Box_t*> out;
    for (RZ_LMgr_Box_t* box : Boxes(tree))
        if (RZ_Object_IsInstanceOf(box, &RZ_LMgr_ActiveContainerBox_Class) ||
            RZ_Object_IsInstanceOf(box, &RZ_LMgr_ActiveBox_Class))
            out.push_back(box);
    return out;
}

RZ_Uint8 SendEvent(RZ_LMgr_Box_t* box, void* event) {
    // The two active classes keep eventListener in different structs, so the class decides the
    // cast. The box must be of one of them, since whatever is no active container is read as an
    // active box.
    RZ_Object_t* listener = RZ_Object_IsInstanceOf(box, &RZ_LMgr_ActiveContainerBox_Class)
                                ? &reinterpret_cast<RZ_LMgr_ActiveContainerBox_t*>(box)->eventListener
                                : &reinterpret_cast<RZ_LMgr_ActiveBox_t*>(box)->eventListener;
    return RZ_LMgr_IEventListener_ProcessEvent(listener, static_cast<RZ_Evt_Event_t*>(event));
}

}  // namespace xt
