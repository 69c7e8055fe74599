// Maps and iterators. A map keeps fixed-size values under fixed-size keys in
// a dynamic vector of entries (key, then value), sorted by key bytes in
// descending order, and finds keys by binary search. Iterators walk a vector
// range, the entries of a map, or a single element.
#pragma once

#include "rz_adt_vector.h"

// ---- Maps ----

struct RZ_ADT_Map_t {
    RZ_Object_Core_t core;
    RZ_Uint32 keySize;
    RZ_Uint32 elementSize;
    RZ_ADT_DynamicVector_t* vector;  // owned
};

struct RZ_ADT_Map_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    // The entry's index when the key is there, else where it belongs.
    RZ_ADT_Vector_Metric_t (*lookup)(const RZ_ADT_Map_t* map, const void* key);
};

extern const RZ_ADT_Map_Class_t RZ_ADT_Map_Class;

RZ_ADT_Map_t* RZ_ADT_ResizableMap_New(RZ_Uint32 keySize, RZ_Uint32 elementSize,
                                      RZ_ADT_Vector_Metric_t initialCapacity,
                                      RZ_ADT_Vector_Metric_t capacityIncrement);
// A map over the given dynamic vector, which it then owns.
RZ_ADT_Map_t* RZ_ADT_Map_New(RZ_Uint32 keySize, RZ_Uint32 elementSize, RZ_ADT_DynamicVector_t* vector);
RZ_Status_t RZ_ADT_Map_Set(RZ_ADT_Map_t* map, const void* key, const void* value);
RZ_Status_t RZ_ADT_Map_Get(const RZ_ADT_Map_t* map, const void* key, void* value);
void* RZ_ADT_Map_GetUnsafe(const RZ_ADT_Map_t* map, const void* key);
RZ_Status_t RZ_ADT_Map_Remove(RZ_ADT_Map_t* map, const void* key);
RZ_Status_t RZ_ADT_Map_Clear(RZ_ADT_Map_t* map);
RZ_ADT_Vector_Metric_t RZ_ADT_Map_Lookup(const RZ_ADT_Map_t* map, const void* key);

// ---- Iterators ----

constexpr RZ_Int32 RZ_ADT_IteratorDirection_Increment = 1;
constexpr RZ_Int32 RZ_ADT_IteratorDirection_Decrement = -1;

struct RZ_ADT_Iterator_t {
    RZ_Object_Core_t core;
};

struct RZ_ADT_VectorIterator_t {
    RZ_ADT_Iterator_t super;
    const RZ_ADT_Vector_t* vector;
    RZ_ADT_Vector_Metric_t index;  // next position
    RZ_ADT_Vector_Metric_t end;    // exclusive
    RZ_Int32 direction;
};

struct RZ_ADT_MapIterator_t {
    RZ_ADT_VectorIterator_t super;
    const RZ_ADT_Map_t* map;
};

struct RZ_ADT_SingleIterator_t {
    RZ_ADT_Iterator_t super;
    void* element;  // null once delivered
    RZ_ADT_Vector_Metric_t elementSize;
};

struct RZ_ADT_Iterator_Class_t {
    RZ_Object_DynamicClass_t dynamic;
    RZ_Bool (*hasMoreElements)(const RZ_ADT_Iterator_t* iterator);
    void* (*nextElement)(RZ_ADT_Iterator_t* iterator);
    RZ_ADT_Vector_Metric_t (*getElementSize)(const RZ_ADT_Iterator_t* iterator);
};

extern const RZ_ADT_Iterator_Class_t RZ_ADT_Iterator_Class;
extern const RZ_ADT_Iterator_Class_t RZ_ADT_VectorIterator_Class;
extern const RZ_ADT_Iterator_Class_t RZ_ADT_MapIterator_Class;
extern const RZ_ADT_Iterator_Class_t RZ_ADT_SingleIterator_Class;

RZ_Bool RZ_ADT_Iterator_HasMoreElements(const void* iterator);
void* RZ_ADT_Iterator_NextElement(void* iterator);
RZ_ADT_Vector_Metric_t RZ_ADT_Iterator_GetElementSize(const void* iterator);
// Copies the next element (for a map iterator: its key) and advances.
RZ_Status_t RZ_ADT_Iterator_GetNextElement(void* iterator, void* buffer);

RZ_Status_t RZ_ADT_VectorIterator_Initialize(RZ_ADT_VectorIterator_t* iterator, const void* vector,
                                             RZ_ADT_Vector_Metric_t start, RZ_ADT_Vector_Metric_t end,
                                             RZ_Int32 direction);
RZ_ADT_MapIterator_t* RZ_ADT_MapIterator_New(const RZ_ADT_Map_t* map);
RZ_Status_t RZ_ADT_MapIterator_Initialize(RZ_ADT_MapIterator_t* iterator, const RZ_ADT_Map_t* map);
RZ_ADT_SingleIterator_t* RZ_ADT_SingleIterator_New(void* element, RZ_ADT_Vector_Metric_t elementSize);
