// Vectors: ordered sequences of fixed-size elements copied in and out by
// value, addressed by a 16-bit index. An abstract readable vector, an
// abstract changeable vector, and four storage strategies: one growing block
// (ResizableVector), the same owning object pointers (ResizableObjectVector),
// a fixed block allocated with the vector (FixedVector) and a list of equal
// segments (SegmentedVector).
//
// The index 0xFFFF means the last element (for insertion: the end) as an
// argument, and "not found" as a result. Addresses handed out stay valid
// until the vector next changes.
#pragma once

#include <cstddef>

#include "rz_object.h"

using RZ_ADT_Vector_Metric_t = RZ_Uint16;
constexpr RZ_ADT_Vector_Metric_t RZ_ADT_VECTOR_LAST = 0xFFFF;
constexpr RZ_ADT_Vector_Metric_t RZ_ADT_VECTOR_NOT_FOUND = 0xFFFF;

// ---- Instances ----

struct RZ_ADT_Vector_t {
    RZ_Object_Core_t core;
};

struct RZ_ADT_DynamicVector_t {
    RZ_ADT_Vector_t super;
    RZ_ADT_Vector_Metric_t elementSize;
    RZ_ADT_Vector_Metric_t capacity;
    RZ_ADT_Vector_Metric_t size;
};

struct RZ_ADT_ResizableVector_t {
    RZ_ADT_DynamicVector_t super;
    RZ_ADT_Vector_Metric_t capacityIncrement;
    RZ_Uint8* array;  // capacity x elementSize bytes, null while capacity is 0
};

struct RZ_ADT_ResizableObjectVector_t {
    RZ_ADT_ResizableVector_t super;
};

// The element storage follows the instance in the same block, at the
// instance size rounded up to the largest alignment.
struct RZ_ADT_FixedVector_t {
    RZ_ADT_DynamicVector_t super;
};

struct RZ_ADT_SegmentedVector_t {
    RZ_ADT_DynamicVector_t super;
    RZ_ADT_Vector_Metric_t segmentSize;  // elements per segment
    RZ_Uint8** segmentList;
    RZ_ADT_Vector_Metric_t segmentListSize;  // entries allocated
    RZ_ADT_Vector_Metric_t numSegments;      // segments allocated
};

// ---- Class records ----

struct RZ_ADT_Vector_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_ADT_Vector_Metric_t (*getElementSize)(const RZ_ADT_Vector_t* vector);
    RZ_ADT_Vector_Metric_t (*getSize)(const RZ_ADT_Vector_t* vector);
    void* (*addressAt)(const RZ_ADT_Vector_t* vector, RZ_ADT_Vector_Metric_t index);
};

struct RZ_ADT_DynamicVector_Class_t {
    RZ_ADT_Vector_Class_t vector;
    RZ_Status_t (*resizeCapacity)(RZ_ADT_DynamicVector_t* vector, RZ_ADT_Vector_Metric_t capacity);
    RZ_Status_t (*moveElements)(RZ_ADT_DynamicVector_t* vector, RZ_ADT_Vector_Metric_t source,
                                RZ_ADT_Vector_Metric_t destination);
    RZ_Status_t (*clear)(RZ_ADT_DynamicVector_t* vector);
};

struct RZ_ADT_SegmentedVector_Class_t {
    RZ_ADT_DynamicVector_Class_t dynamicVector;
    RZ_ADT_Vector_Metric_t segmentListIncrement;
    RZ_Uint8* (*allocateSegment)(RZ_ADT_SegmentedVector_t* vector);
};

extern const RZ_ADT_Vector_Class_t RZ_ADT_Vector_Class;
extern const RZ_ADT_DynamicVector_Class_t RZ_ADT_DynamicVector_Class;
extern const RZ_ADT_DynamicVector_Class_t RZ_ADT_ResizableVector_Class;
extern const RZ_ADT_DynamicVector_Class_t RZ_ADT_ResizableObjectVector_Class;
extern const RZ_ADT_DynamicVector_Class_t RZ_ADT_FixedVector_Class;
extern const RZ_ADT_SegmentedVector_Class_t RZ_ADT_SegmentedVector_Class;

// The DynamicVector slots as implemented by the DynamicVector level, for
// subclasses that inherit or extend them.
RZ_Status_t RZ_ADT_DynamicVector_Construct(RZ_Object_t* object, va_list* args);
RZ_Status_t RZ_ADT_DynamicVector_MoveElements(RZ_ADT_DynamicVector_t* vector, RZ_ADT_Vector_Metric_t source,
                                              RZ_ADT_Vector_Metric_t destination);
// The clear slot: removes the elements one by one, last first.
RZ_Status_t RZ_ADT_DynamicVector_RemoveAll(RZ_ADT_DynamicVector_t* vector);
RZ_ADT_Vector_Metric_t RZ_ADT_DynamicVector_GetElementSize(const RZ_ADT_Vector_t* vector);
RZ_ADT_Vector_Metric_t RZ_ADT_DynamicVector_GetSize(const RZ_ADT_Vector_t* vector);
// The SegmentedVector level's implementations, for subclasses.
RZ_Status_t RZ_ADT_SegmentedVector_Construct(RZ_Object_t* object, va_list* args);
void RZ_ADT_SegmentedVector_Destruct(RZ_Object_t* object);
void* RZ_ADT_SegmentedVector_AddressAt(const RZ_ADT_Vector_t* vector, RZ_ADT_Vector_Metric_t index);
RZ_Status_t RZ_ADT_SegmentedVector_ResizeCapacity(RZ_ADT_DynamicVector_t* vector, RZ_ADT_Vector_Metric_t capacity);
RZ_Status_t RZ_ADT_SegmentedVector_MoveElements(RZ_ADT_DynamicVector_t* vector, RZ_ADT_Vector_Metric_t source,
                                                RZ_ADT_Vector_Metric_t destination);
RZ_Uint8* RZ_ADT_SegmentedVector_AllocateSegment(RZ_ADT_SegmentedVector_t* vector);

// ---- Slot calls ----

RZ_ADT_Vector_Metric_t RZ_ADT_Vector_GetElementSize(const void* vector);
RZ_ADT_Vector_Metric_t RZ_ADT_Vector_GetSize(const void* vector);
void* RZ_ADT_Vector_AddressAt(const void* vector, RZ_ADT_Vector_Metric_t index);

// ---- Reading any vector ----

// Null when index is out of range.
void* RZ_ADT_Vector_ElementAt(const void* vector, RZ_ADT_Vector_Metric_t index);
RZ_Status_t RZ_ADT_Vector_GetElementAt(const void* vector, RZ_ADT_Vector_Metric_t index, void* buffer);
RZ_ADT_Vector_Metric_t RZ_ADT_Vector_GetElementIndex(const void* vector, const void* data);

// ---- Changing a dynamic vector ----

// The new slot's address (filled from data, or zeros); null when no room.
void* RZ_ADT_DynamicVector_InsertAt(void* vector, const void* data, RZ_ADT_Vector_Metric_t where);
void* RZ_ADT_DynamicVector_ReplaceAt(void* vector, const void* data, RZ_ADT_Vector_Metric_t where);
RZ_Status_t RZ_ADT_DynamicVector_RemoveAt(void* vector, RZ_ADT_Vector_Metric_t index);
RZ_Status_t RZ_ADT_DynamicVector_RemoveElement(void* vector, const void* data);
// Inserts every element of `other` in its order from `where` (0xFFFF: the
// end); on failure the vector is as before.
RZ_Status_t RZ_ADT_DynamicVector_InsertVectorAt(void* vector, const void* other, RZ_ADT_Vector_Metric_t where);
RZ_Status_t RZ_ADT_DynamicVector_Clear(void* vector);

// The addressAt slots of the storage kept in one block: the resizable
// vectors' array, and the fixed vector's storage behind its instance at the
// instance size rounded up to the largest alignment.
void* RZ_ADT_ResizableVector_AddressAt(const RZ_ADT_Vector_t* vector, RZ_ADT_Vector_Metric_t index);
void* RZ_ADT_FixedVector_AddressAt(const RZ_ADT_Vector_t* vector, RZ_ADT_Vector_Metric_t index);
constexpr std::size_t RZ_ADT_FIXED_VECTOR_STORAGE_OFFSET =
    (sizeof(RZ_ADT_FixedVector_t) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
    alignof(std::max_align_t);

// The elements of a vector that keeps them in one block with the dynamic
// vector's size and element size (resizable, object and fixed vectors, and
// classes that keep their storage): the first element, or null for other
// storage and while a resizable vector has no block.
inline const RZ_Uint8* RZ_ADT_Vector_Block(const void* vector) {
    const auto* cls = RZ_ClassOf<RZ_ADT_Vector_Class_t>(vector);
    if (cls->getSize != RZ_ADT_DynamicVector_GetSize || cls->getElementSize != RZ_ADT_DynamicVector_GetElementSize)
        return nullptr;
    if (cls->addressAt == RZ_ADT_ResizableVector_AddressAt)
        return static_cast<const RZ_ADT_ResizableVector_t*>(vector)->array;
    if (cls->addressAt == RZ_ADT_FixedVector_AddressAt)
        return static_cast<const RZ_Uint8*>(vector) + RZ_ADT_FIXED_VECTOR_STORAGE_OFFSET;
    return nullptr;
}

// ---- Creating vectors ----

RZ_ADT_ResizableVector_t* RZ_ADT_ResizableVector_New(RZ_ADT_Vector_Metric_t elementSize,
                                                     RZ_ADT_Vector_Metric_t initialCapacity,
                                                     RZ_ADT_Vector_Metric_t capacityIncrement);
RZ_ADT_ResizableObjectVector_t* RZ_ADT_ResizableObjectVector_New(RZ_ADT_Vector_Metric_t initialCapacity,
                                                                 RZ_ADT_Vector_Metric_t capacityIncrement);
RZ_ADT_SegmentedVector_t* RZ_ADT_SegmentedVector_New(RZ_ADT_Vector_Metric_t elementSize,
                                                     RZ_ADT_Vector_Metric_t segmentSize);
RZ_ADT_FixedVector_t* RZ_ADT_FixedVector_New(RZ_ADT_Vector_Metric_t elementSize, RZ_ADT_Vector_Metric_t capacity);
