// Stand-in for the document root (the document layer comes later): the top
// node of a document tree, which holds the document's loader.
#pragma once

#include "DocumentLoader.h"
#include "DocumentNodes.h"

struct RZ_HED_DocumentRoot_t {
    RZ_HED_DocumentNode_t super;
    RZ_HED_Loader_t* loader;  // owned
};
extern const RZ_HED_DocumentNode_Class_t RZ_HED_DocumentRoot_Class;

// A root with a loader of its own; null when out of memory.
RZ_HED_DocumentRoot_t* RZ_HED_DocumentRoot_New();
