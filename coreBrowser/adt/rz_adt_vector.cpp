#include "rz_adt_vector.h"

#include <algorithm>
#include <cstddef>

#include "rzx_mem_ujx.h"

namespace {

constexpr RZ_Uint32 kMaxElements = 0xFFFF;

constexpr std::size_t kFixedStorageOffset = RZ_ADT_FIXED_VECTOR_STORAGE_OFFSET;

RZ_ADT_DynamicVector_t* Dynamic(void* vector) { return static_cast<RZ_ADT_DynamicVector_t*>(vector); }

const RZ_ADT_DynamicVector_Class_t* DynamicClass(const void* vector) {
    return RZ_ClassOf<RZ_ADT_DynamicVector_Class_t>(vector);
}

// Most vectors are resizable ones: that class passes both checks at once.
bool IsResizable(const void* vector) {
    return vector && static_cast<const RZ_Object_t*>(vector)->objClass == RZ_Class(&RZ_ADT_ResizableVector_Class);
}

void CheckVector(const void* vector) {
    RZ_ASSERT(IsResizable(vector) || RZ_Object_IsInstanceOf(vector, &RZ_ADT_Vector_Class));
}

void CheckDynamic(const void* vector) {
    RZ_ASSERT(IsResizable(vector) || RZ_Object_IsInstanceOf(vector, &RZ_ADT_DynamicVector_Class));
}

RZ_Word NextWord(va_list* args) { return va_arg(*args, RZ_Word); }

RZ_ADT_Vector_Metric_t NextMetric(va_list* args) { return static_cast<RZ_ADT_Vector_Metric_t>(NextWord(args)); }

// Room for `wanted` elements (wide: more than 65,535 never fits).
RZ_Status_t EnsureCapacity(RZ_ADT_DynamicVector_t* v, RZ_Int32 wanted) {
    if (wanted <= v->capacity) return RZ_STAT_SUCCESS;
    if (wanted > static_cast<RZ_Int32>(kMaxElements)) return RZ_STAT_FAILURE;
    return DynamicClass(v)->resizeCapacity(v, static_cast<RZ_ADT_Vector_Metric_t>(wanted));
}

// ---- ResizableVector ----

RZ_Status_t ResizableConstruct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_ADT_DynamicVector_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    auto* v = reinterpret_cast<RZ_ADT_ResizableVector_t*>(object);
    v->capacityIncrement = NextMetric(args);
    if (v->super.capacity != 0) {
        v->array = static_cast<RZ_Uint8*>(
            RZ_Mem_Malloc(static_cast<std::size_t>(v->super.capacity) * v->super.elementSize));
        if (!v->array) return RZ_STAT_OUT_OF_MEMORY;
    }
    return RZ_STAT_SUCCESS;
}

void ResizableDestruct(RZ_Object_t* object) {
    auto* v = reinterpret_cast<RZ_ADT_ResizableVector_t*>(object);
    RZ_Mem_Free(v->array);
    v->array = nullptr;
}

}  // namespace

void* RZ_ADT_ResizableVector_AddressAt(const RZ_ADT_Vector_t* vector, RZ_ADT_Vector_Metric_t index) {
    const auto* v = reinterpret_cast<const RZ_ADT_ResizableVector_t*>(vector);
    return v->array + static_cast<std::size_t>(index) * v->super.elementSize;
}

namespace {

RZ_Status_t ResizableResizeCapacity(RZ_ADT_DynamicVector_t* vector, RZ_ADT_Vector_Metric_t wanted) {
    auto* v = reinterpret_cast<RZ_ADT_ResizableVector_t*>(vector);
    if (wanted <= vector->capacity) return RZ_STAT_SUCCESS;
    if (v->capacityIncrement == 0) return RZ_STAT_FAILURE;
    const RZ_Uint32 steps = (wanted - vector->capacity - 1u) / v->capacityIncrement + 1u;
    RZ_Uint32 capacity = vector->capacity + steps * v->capacityIncrement;
    if (capacity > kMaxElements) capacity = kMaxElements;
    auto* array = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(static_cast<std::size_t>(capacity) * vector->elementSize));
    if (!array) return RZ_STAT_OUT_OF_MEMORY;
    if (v->array) {
        RZ_Mem_Memcpy(array, v->array, static_cast<std::size_t>(vector->size) * vector->elementSize);
        RZ_Mem_Free(v->array);
    }
    v->array = array;
    vector->capacity = static_cast<RZ_ADT_Vector_Metric_t>(capacity);
    return RZ_STAT_SUCCESS;
}

// ---- ResizableObjectVector ----

void ObjectVectorDestruct(RZ_Object_t* object) {
    auto* v = reinterpret_cast<RZ_ADT_ResizableVector_t*>(object);
    if (!v->array) return;
    for (RZ_ADT_Vector_Metric_t i = 0; i < v->super.size; ++i) {
        void* element = nullptr;
        RZ_Mem_Memcpy(&element, RZ_ADT_ResizableVector_AddressAt(&v->super.super, i), sizeof element);
        RZ_Object_Delete(element);
    }
}

// ---- FixedVector ----

}  // namespace

void* RZ_ADT_FixedVector_AddressAt(const RZ_ADT_Vector_t* vector, RZ_ADT_Vector_Metric_t index) {
    const auto* v = reinterpret_cast<const RZ_ADT_DynamicVector_t*>(vector);
    auto* base = reinterpret_cast<RZ_Uint8*>(const_cast<RZ_ADT_Vector_t*>(vector)) + kFixedStorageOffset;
    return base + static_cast<std::size_t>(index) * v->elementSize;
}

namespace {

RZ_Status_t FixedResizeCapacity(RZ_ADT_DynamicVector_t* vector, RZ_ADT_Vector_Metric_t wanted) {
    return wanted <= vector->capacity ? RZ_STAT_SUCCESS : RZ_STAT_FAILURE;
}

RZ_Status_t FixedClear(RZ_ADT_DynamicVector_t* vector) {
    vector->size = 0;
    return RZ_STAT_SUCCESS;
}

}  // namespace

// ---- DynamicVector level ----

RZ_Status_t RZ_ADT_DynamicVector_Construct(RZ_Object_t* object, va_list* args) {
    auto* v = reinterpret_cast<RZ_ADT_DynamicVector_t*>(object);
    v->elementSize = NextMetric(args);
    v->capacity = NextMetric(args);
    return RZ_STAT_SUCCESS;
}

RZ_ADT_Vector_Metric_t RZ_ADT_DynamicVector_GetElementSize(const RZ_ADT_Vector_t* vector) {
    return reinterpret_cast<const RZ_ADT_DynamicVector_t*>(vector)->elementSize;
}

RZ_ADT_Vector_Metric_t RZ_ADT_DynamicVector_GetSize(const RZ_ADT_Vector_t* vector) {
    return reinterpret_cast<const RZ_ADT_DynamicVector_t*>(vector)->size;
}

RZ_Status_t RZ_ADT_DynamicVector_MoveElements(RZ_ADT_DynamicVector_t* vector, RZ_ADT_Vector_Metric_t source,
                                              RZ_ADT_Vector_Metric_t destination) {
    const RZ_Status_t status =
        EnsureCapacity(vector, static_cast<RZ_Int32>(vector->size) + destination - static_cast<RZ_Int32>(source));
    if (status != RZ_STAT_SUCCESS) return status;
    if (vector->size <= source) return RZ_STAT_SUCCESS;
    RZ_Mem_Memmove(RZ_ADT_Vector_AddressAt(vector, destination), RZ_ADT_Vector_AddressAt(vector, source),
                   static_cast<std::size_t>(vector->size - source) * vector->elementSize);
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ADT_DynamicVector_RemoveAll(RZ_ADT_DynamicVector_t* vector) {
    while (vector->size > 0) {
        const RZ_Status_t status = RZ_ADT_DynamicVector_RemoveAt(vector, static_cast<RZ_ADT_Vector_Metric_t>(vector->size - 1));
        RZ_ASSERT(status == RZ_STAT_SUCCESS);
    }
    return RZ_STAT_SUCCESS;
}

// ---- SegmentedVector level ----

RZ_Status_t RZ_ADT_SegmentedVector_Construct(RZ_Object_t* object, va_list* args) {
    const RZ_Status_t status = RZ_ADT_DynamicVector_Construct(object, args);
    if (status != RZ_STAT_SUCCESS) return status;
    auto* v = reinterpret_cast<RZ_ADT_SegmentedVector_t*>(object);
    v->segmentSize = NextMetric(args);
    RZ_ASSERT(v->segmentSize > 0);
    v->segmentListSize = RZ_ClassOf<RZ_ADT_SegmentedVector_Class_t>(object)->segmentListIncrement;
    v->segmentList = static_cast<RZ_Uint8**>(RZ_Mem_Malloc(sizeof(RZ_Uint8*) * v->segmentListSize));
    if (!v->segmentList) return RZ_STAT_OUT_OF_MEMORY;
    for (RZ_ADT_Vector_Metric_t i = 0; i < v->segmentListSize; ++i) v->segmentList[i] = nullptr;
    return RZ_STAT_SUCCESS;
}

void RZ_ADT_SegmentedVector_Destruct(RZ_Object_t* object) {
    auto* v = reinterpret_cast<RZ_ADT_SegmentedVector_t*>(object);
    if (v->segmentList)
        for (RZ_ADT_Vector_Metric_t i = 0; i < v->numSegments; ++i) RZ_Mem_Free(v->segmentList[i]);
    RZ_Mem_Free(v->segmentList);
    v->segmentList = nullptr;
    v->numSegments = 0;
}

void* RZ_ADT_SegmentedVector_AddressAt(const RZ_ADT_Vector_t* vector, RZ_ADT_Vector_Metric_t index) {
    const auto* v = reinterpret_cast<const RZ_ADT_SegmentedVector_t*>(vector);
    return v->segmentList[index / v->segmentSize] +
           static_cast<std::size_t>(index % v->segmentSize) * v->super.elementSize;
}

RZ_Uint8* RZ_ADT_SegmentedVector_AllocateSegment(RZ_ADT_SegmentedVector_t* vector) {
    return static_cast<RZ_Uint8*>(
        RZ_Mem_Malloc(static_cast<std::size_t>(vector->segmentSize) * vector->super.elementSize));
}

RZ_Status_t RZ_ADT_SegmentedVector_ResizeCapacity(RZ_ADT_DynamicVector_t* vector, RZ_ADT_Vector_Metric_t wanted) {
    auto* v = reinterpret_cast<RZ_ADT_SegmentedVector_t*>(vector);
    const auto* cls = RZ_ClassOf<RZ_ADT_SegmentedVector_Class_t>(vector);
    const RZ_Uint32 increment = cls->segmentListIncrement;
    const RZ_Uint32 segments = wanted == 0 ? 0 : (wanted - 1u) / v->segmentSize + 1u;
    const RZ_Uint32 listLength = segments == 0 ? increment : increment * ((segments - 1) / increment + 1);
    while (v->numSegments > segments) {
        --v->numSegments;
        RZ_Mem_Free(v->segmentList[v->numSegments]);
        v->segmentList[v->numSegments] = nullptr;
    }
    vector->capacity = static_cast<RZ_ADT_Vector_Metric_t>(
        std::min<RZ_Uint32>(static_cast<RZ_Uint32>(v->numSegments) * v->segmentSize, kMaxElements));
    if (listLength > kMaxElements) return RZ_STAT_FAILURE;
    auto** list = static_cast<RZ_Uint8**>(RZ_Mem_Malloc(sizeof(RZ_Uint8*) * listLength));
    if (!list) return RZ_STAT_FAILURE;
    for (RZ_Uint32 i = 0; i < listLength; ++i) list[i] = i < v->numSegments ? v->segmentList[i] : nullptr;
    RZ_Mem_Free(v->segmentList);
    v->segmentList = list;
    v->segmentListSize = static_cast<RZ_ADT_Vector_Metric_t>(listLength);
    while (v->numSegments < segments) {
        RZ_Uint8* segment = cls->allocateSegment(v);
        if (!segment) {
            vector->capacity = static_cast<RZ_ADT_Vector_Metric_t>(
                std::min<RZ_Uint32>(static_cast<RZ_Uint32>(v->numSegments) * v->segmentSize, kMaxElements));
            return RZ_STAT_FAILURE;
        }
        v->segmentList[v->numSegments++] = segment;
    }
    vector->capacity = static_cast<RZ_ADT_Vector_Metric_t>(
        std::min<RZ_Uint32>(static_cast<RZ_Uint32>(v->numSegments) * v->segmentSize, kMaxElements));
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ADT_SegmentedVector_MoveElements(RZ_ADT_DynamicVector_t* vector, RZ_ADT_Vector_Metric_t source,
                                                RZ_ADT_Vector_Metric_t destination) {
    const RZ_Status_t status =
        EnsureCapacity(vector, static_cast<RZ_Int32>(vector->size) + destination - static_cast<RZ_Int32>(source));
    if (status != RZ_STAT_SUCCESS) return status;
    if (vector->size <= source) return RZ_STAT_SUCCESS;
    const RZ_Int32 count = vector->size - source;
    const auto copy = [vector, source, destination](RZ_Int32 i) {
        RZ_Mem_Memcpy(RZ_ADT_Vector_AddressAt(vector, static_cast<RZ_ADT_Vector_Metric_t>(destination + i)),
                      RZ_ADT_Vector_AddressAt(vector, static_cast<RZ_ADT_Vector_Metric_t>(source + i)),
                      vector->elementSize);
    };
    if (destination < source)
        for (RZ_Int32 i = 0; i < count; ++i) copy(i);
    else
        for (RZ_Int32 i = count - 1; i >= 0; --i) copy(i);
    return RZ_STAT_SUCCESS;
}

// ---- Class records ----

const RZ_ADT_Vector_Class_t RZ_ADT_Vector_Class = {
    {{{RZ_Class(&RZ_Object_Dynamic_Class), RZ_Object_Core_QuerySecondary}, nullptr},
     sizeof(RZ_ADT_Vector_t),
     nullptr,
     nullptr},
    nullptr,
    nullptr,
    nullptr};

const RZ_ADT_DynamicVector_Class_t RZ_ADT_DynamicVector_Class = {
    {{{{RZ_Class(&RZ_ADT_Vector_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_ADT_DynamicVector_t),
      RZ_ADT_DynamicVector_Construct,
      nullptr},
     RZ_ADT_DynamicVector_GetElementSize,
     RZ_ADT_DynamicVector_GetSize,
     nullptr},
    nullptr,
    RZ_ADT_DynamicVector_MoveElements,
    RZ_ADT_DynamicVector_RemoveAll};

const RZ_ADT_DynamicVector_Class_t RZ_ADT_ResizableVector_Class = {
    {{{{RZ_Class(&RZ_ADT_DynamicVector_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_ADT_ResizableVector_t),
      ResizableConstruct,
      ResizableDestruct},
     RZ_ADT_DynamicVector_GetElementSize,
     RZ_ADT_DynamicVector_GetSize,
     RZ_ADT_ResizableVector_AddressAt},
    ResizableResizeCapacity,
    RZ_ADT_DynamicVector_MoveElements,
    RZ_ADT_DynamicVector_RemoveAll};

const RZ_ADT_DynamicVector_Class_t RZ_ADT_ResizableObjectVector_Class = {
    {{{{RZ_Class(&RZ_ADT_ResizableVector_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_ADT_ResizableObjectVector_t),
      ResizableConstruct,
      ObjectVectorDestruct},
     RZ_ADT_DynamicVector_GetElementSize,
     RZ_ADT_DynamicVector_GetSize,
     RZ_ADT_ResizableVector_AddressAt},
    ResizableResizeCapacity,
    RZ_ADT_DynamicVector_MoveElements,
    RZ_ADT_DynamicVector_RemoveAll};

const RZ_ADT_DynamicVector_Class_t RZ_ADT_FixedVector_Class = {
    {{{{RZ_Class(&RZ_ADT_DynamicVector_Class), RZ_Object_Core_QuerySecondary}, nullptr},
      sizeof(RZ_ADT_FixedVector_t),
      RZ_ADT_DynamicVector_Construct,
      nullptr},
     RZ_ADT_DynamicVector_GetElementSize,
     RZ_ADT_DynamicVector_GetSize,
     RZ_ADT_FixedVector_AddressAt},
    FixedResizeCapacity,
    RZ_ADT_DynamicVector_MoveElements,
    FixedClear};

const RZ_ADT_SegmentedVector_Class_t RZ_ADT_SegmentedVector_Class = {
    {{{{{RZ_Class(&RZ_ADT_DynamicVector_Class), RZ_Object_Core_QuerySecondary}, nullptr},
       sizeof(RZ_ADT_SegmentedVector_t),
       RZ_ADT_SegmentedVector_Construct,
       RZ_ADT_SegmentedVector_Destruct},
      RZ_ADT_DynamicVector_GetElementSize,
      RZ_ADT_DynamicVector_GetSize,
      RZ_ADT_SegmentedVector_AddressAt},
     RZ_ADT_SegmentedVector_ResizeCapacity,
     RZ_ADT_SegmentedVector_MoveElements,
     RZ_ADT_DynamicVector_RemoveAll},
    4,
    RZ_ADT_SegmentedVector_AllocateSegment};

// ---- Slot calls ----

RZ_ADT_Vector_Metric_t RZ_ADT_Vector_GetElementSize(const void* vector) {
    return RZ_ClassOf<RZ_ADT_Vector_Class_t>(vector)->getElementSize(static_cast<const RZ_ADT_Vector_t*>(vector));
}

RZ_ADT_Vector_Metric_t RZ_ADT_Vector_GetSize(const void* vector) {
    return RZ_ClassOf<RZ_ADT_Vector_Class_t>(vector)->getSize(static_cast<const RZ_ADT_Vector_t*>(vector));
}

void* RZ_ADT_Vector_AddressAt(const void* vector, RZ_ADT_Vector_Metric_t index) {
    return RZ_ClassOf<RZ_ADT_Vector_Class_t>(vector)->addressAt(static_cast<const RZ_ADT_Vector_t*>(vector), index);
}

// ---- Reading ----

void* RZ_ADT_Vector_ElementAt(const void* vector, RZ_ADT_Vector_Metric_t index) {
    CheckVector(vector);
    if (index >= RZ_ADT_Vector_GetSize(vector)) return nullptr;
    return RZ_ADT_Vector_AddressAt(vector, index);
}

RZ_Status_t RZ_ADT_Vector_GetElementAt(const void* vector, RZ_ADT_Vector_Metric_t index, void* buffer) {
    RZ_ASSERT(buffer);
    const void* element = RZ_ADT_Vector_ElementAt(vector, index);
    if (!element) return RZ_STAT_NOT_FOUND;
    RZ_Mem_Memcpy(buffer, element, RZ_ADT_Vector_GetElementSize(vector));
    return RZ_STAT_SUCCESS;
}

RZ_ADT_Vector_Metric_t RZ_ADT_Vector_GetElementIndex(const void* vector, const void* data) {
    CheckVector(vector);
    RZ_ASSERT(data);
    const RZ_ADT_Vector_Metric_t size = RZ_ADT_Vector_GetSize(vector);
    const RZ_ADT_Vector_Metric_t elementSize = RZ_ADT_Vector_GetElementSize(vector);
    for (RZ_ADT_Vector_Metric_t i = 0; i < size; ++i)
        if (RZ_Mem_Memcmp(RZ_ADT_Vector_AddressAt(vector, i), data, elementSize) == 0) return i;
    return RZ_ADT_VECTOR_NOT_FOUND;
}

// ---- Changing ----

void* RZ_ADT_DynamicVector_InsertAt(void* vector, const void* data, RZ_ADT_Vector_Metric_t where) {
    CheckDynamic(vector);
    RZ_ADT_DynamicVector_t* v = Dynamic(vector);
    if (where == RZ_ADT_VECTOR_LAST) where = v->size;
    RZ_ASSERT(where <= v->size);
    if (v->size == kMaxElements) return nullptr;
    if (DynamicClass(v)->moveElements(v, where, static_cast<RZ_ADT_Vector_Metric_t>(where + 1)) != RZ_STAT_SUCCESS)
        return nullptr;
    void* slot = RZ_ADT_Vector_AddressAt(v, where);
    if (data)
        RZ_Mem_Memcpy(slot, data, v->elementSize);
    else
        RZ_Mem_Memset(slot, 0, v->elementSize);
    ++v->size;
    return RZ_ADT_Vector_AddressAt(v, where);
}

void* RZ_ADT_DynamicVector_ReplaceAt(void* vector, const void* data, RZ_ADT_Vector_Metric_t where) {
    CheckDynamic(vector);
    RZ_ADT_DynamicVector_t* v = Dynamic(vector);
    if (where == RZ_ADT_VECTOR_LAST) where = static_cast<RZ_ADT_Vector_Metric_t>(v->size - 1);
    RZ_ASSERT(where < v->size);
    void* slot = RZ_ADT_Vector_AddressAt(v, where);
    if (data) RZ_Mem_Memcpy(slot, data, v->elementSize);
    return slot;
}

RZ_Status_t RZ_ADT_DynamicVector_RemoveAt(void* vector, RZ_ADT_Vector_Metric_t index) {
    CheckDynamic(vector);
    RZ_ADT_DynamicVector_t* v = Dynamic(vector);
    if (index == RZ_ADT_VECTOR_LAST) {
        if (v->size == 0) return RZ_STAT_FAILURE;
        index = static_cast<RZ_ADT_Vector_Metric_t>(v->size - 1);
    }
    if (index >= v->size) return RZ_STAT_FAILURE;
    if (v->size > 1) {
        const RZ_Status_t status =
            DynamicClass(v)->moveElements(v, static_cast<RZ_ADT_Vector_Metric_t>(index + 1), index);
        if (status != RZ_STAT_SUCCESS) return status;
    }
    --v->size;
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_ADT_DynamicVector_RemoveElement(void* vector, const void* data) {
    const RZ_ADT_Vector_Metric_t index = RZ_ADT_Vector_GetElementIndex(vector, data);
    if (index == RZ_ADT_VECTOR_NOT_FOUND) return RZ_STAT_NOT_FOUND;
    return RZ_ADT_DynamicVector_RemoveAt(vector, index);
}

RZ_Status_t RZ_ADT_DynamicVector_InsertVectorAt(void* vector, const void* other, RZ_ADT_Vector_Metric_t where) {
    CheckDynamic(vector);
    CheckVector(other);
    RZ_ADT_DynamicVector_t* v = Dynamic(vector);
    RZ_ASSERT(RZ_ADT_Vector_GetElementSize(other) == v->elementSize);
    // The end is fixed once, so that the elements arrive in their order.
    if (where == RZ_ADT_VECTOR_LAST) where = v->size;
    RZ_ASSERT(where <= v->size);
    const RZ_ADT_Vector_Metric_t count = RZ_ADT_Vector_GetSize(other);
    void* element = RZ_Mem_Malloc(v->elementSize ? v->elementSize : 1);
    if (!element) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Status_t status = RZ_STAT_SUCCESS;
    RZ_ADT_Vector_Metric_t inserted = 0;
    for (RZ_Int32 i = static_cast<RZ_Int32>(count) - 1; i >= 0; --i) {
        if (RZ_ADT_Vector_GetElementAt(other, static_cast<RZ_ADT_Vector_Metric_t>(i), element) != RZ_STAT_SUCCESS) {
            status = RZ_STAT_FAILURE;
            break;
        }
        if (!RZ_ADT_DynamicVector_InsertAt(v, element, where)) {
            status = RZ_STAT_OUT_OF_MEMORY;
            break;
        }
        ++inserted;
    }
    RZ_Mem_Free(element);
    if (status != RZ_STAT_SUCCESS)
        for (; inserted > 0; --inserted) RZ_ADT_DynamicVector_RemoveAt(v, where);
    return status;
}

RZ_Status_t RZ_ADT_DynamicVector_Clear(void* vector) {
    CheckDynamic(vector);
    return DynamicClass(vector)->clear(Dynamic(vector));
}

// ---- Creating ----

RZ_ADT_ResizableVector_t* RZ_ADT_ResizableVector_New(RZ_ADT_Vector_Metric_t elementSize,
                                                     RZ_ADT_Vector_Metric_t initialCapacity,
                                                     RZ_ADT_Vector_Metric_t capacityIncrement) {
    return static_cast<RZ_ADT_ResizableVector_t*>(
        RZ_Object_New(&RZ_ADT_ResizableVector_Class, elementSize, initialCapacity, capacityIncrement));
}

RZ_ADT_ResizableObjectVector_t* RZ_ADT_ResizableObjectVector_New(RZ_ADT_Vector_Metric_t initialCapacity,
                                                                 RZ_ADT_Vector_Metric_t capacityIncrement) {
    return static_cast<RZ_ADT_ResizableObjectVector_t*>(RZ_Object_New(
        &RZ_ADT_ResizableObjectVector_Class, sizeof(void*), initialCapacity, capacityIncrement));
}

RZ_ADT_SegmentedVector_t* RZ_ADT_SegmentedVector_New(RZ_ADT_Vector_Metric_t elementSize,
                                                     RZ_ADT_Vector_Metric_t segmentSize) {
    return static_cast<RZ_ADT_SegmentedVector_t*>(
        RZ_Object_New(&RZ_ADT_SegmentedVector_Class, elementSize, 0, segmentSize));
}

RZ_ADT_FixedVector_t* RZ_ADT_FixedVector_New(RZ_ADT_Vector_Metric_t elementSize, RZ_ADT_Vector_Metric_t capacity) {
    void* block = RZ_Mem_Malloc(kFixedStorageOffset + static_cast<std::size_t>(elementSize) * capacity);
    if (!block) return nullptr;
    if (RZ_Object_Initialize(&RZ_ADT_FixedVector_Class, block, elementSize, capacity) != RZ_STAT_SUCCESS) {
        RZ_Mem_Free(block);
        return nullptr;
    }
    return static_cast<RZ_ADT_FixedVector_t*>(block);
}
