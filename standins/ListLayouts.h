// Stand-in for the layouts of lists and indicators (IndLayout,
// SoftIndLayout, ListLayout, ListLayoutDyn, downLayout, OptGroupLayout,
// NewListLayout, HorizontalLayout): CoreLayout classes that place nothing.
// Deleted by the [Panel widgets] issue.
#pragma once

#include "layout.h"
