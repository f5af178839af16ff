// One- and more-dimensional arrays with the system's semantics: bounds per
// dimension, the first index varying fastest, a lock count, element copies.
// Here too VariantClear and VariantCopy: a variant may hold an array, and
// an array may hold variants, so the two recurse into each other within
// this file.

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/automation.h"
#include "platform/posix/com_types.h"

namespace {

// Kept in front of the header, as the system keeps an array's element type;
// aligned so that the header behind it is.
struct alignas(std::max_align_t) ArrayPrefix {
    VARTYPE type;
};

inline constexpr USHORT kFeatureHaveVartype = 0x0080;

ULONG elementSize(VARTYPE type) {
    switch (type) {
        case VT_I2:
        case VT_BOOL:
        case VT_UI2: return 2;
        case VT_I4:
        case VT_R4:
        case VT_ERROR:
        case VT_UI4:
        case VT_INT:
        case VT_UINT: return 4;
        case VT_R8:
        case VT_I8:
        case VT_UI8:
        case VT_CY:
        case VT_DATE: return 8;
        case VT_I1:
        case VT_UI1: return 1;
        case VT_BSTR:
        case VT_UNKNOWN:
        case VT_DISPATCH: return sizeof(void*);
        case VT_VARIANT: return sizeof(VARIANT);
        default: return 0;
    }
}

ArrayPrefix* prefixOf(SAFEARRAY* array) { return reinterpret_cast<ArrayPrefix*>(array) - 1; }

// Dimension n (1-based, leftmost first) is stored at rgsabound[cDims - n].
SAFEARRAYBOUND& boundOf(SAFEARRAY* array, UINT dimension) { return array->rgsabound[array->cDims - dimension]; }

std::size_t elementCount(SAFEARRAY* array) {
    std::size_t count = 1;
    for (USHORT i = 0; i < array->cDims; ++i) count *= array->rgsabound[i].cElements;
    return count;
}

// Offset of an element, or false when an index is out of bounds.
bool offsetOf(SAFEARRAY* array, const LONG* indices, std::size_t& offset) {
    offset = 0;
    std::size_t stride = 1;
    for (UINT dimension = 1; dimension <= array->cDims; ++dimension) {
        const SAFEARRAYBOUND& bound = boundOf(array, dimension);
        const long long index = static_cast<long long>(indices[dimension - 1]) - bound.lLbound;
        if (index < 0 || index >= static_cast<long long>(bound.cElements)) return false;
        offset += static_cast<std::size_t>(index) * stride;
        stride *= bound.cElements;
    }
    return true;
}

void* elementAt(SAFEARRAY* array, std::size_t offset) {
    return static_cast<char*>(array->pvData) + offset * array->cbElements;
}

void clearElements(SAFEARRAY* array) {
    const VARTYPE type = prefixOf(array)->type;
    const std::size_t count = elementCount(array);
    for (std::size_t i = 0; i < count; ++i) {
        void* element = elementAt(array, i);
        if (type == VT_VARIANT) {
            auto* value = static_cast<VARIANT*>(element);
            // The memory goes next: a plain value needs no clearing.
            if (!tickora::platform::holdsNothingToFree(value->vt)) VariantClear(value);
        } else if (type == VT_BSTR) {
            SysFreeString(*static_cast<BSTR*>(element));
        } else if (type == VT_UNKNOWN || type == VT_DISPATCH) {
            if (auto* object = *static_cast<IUnknown**>(element)) object->Release();
        }
    }
}

HRESULT copyElement(VARTYPE type, void* destination, const void* source, ULONG size) {
    if (type == VT_VARIANT) {
        auto* target = static_cast<VARIANT*>(destination);
        VariantInit(target);
        return VariantCopy(target, static_cast<const VARIANT*>(source));
    }
    if (type == VT_BSTR) {
        const BSTR text = *static_cast<const BSTR*>(source);
        BSTR copy = text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr;
        if (text && !copy) return E_OUTOFMEMORY;
        *static_cast<BSTR*>(destination) = copy;
        return S_OK;
    }
    if (type == VT_UNKNOWN || type == VT_DISPATCH) {
        auto* object = *static_cast<IUnknown* const*>(source);
        if (object) object->AddRef();
        *static_cast<IUnknown**>(destination) = object;
        return S_OK;
    }
    std::memcpy(destination, source, size);
    return S_OK;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dimensions, SAFEARRAYBOUND* bounds) {
    const ULONG size = elementSize(type);
    if (dimensions == 0 || !bounds || size == 0) return nullptr;
    const std::size_t headerBytes = sizeof(ArrayPrefix) + sizeof(SAFEARRAY) + (dimensions - 1) * sizeof(SAFEARRAYBOUND);
    auto* prefix = static_cast<ArrayPrefix*>(std::calloc(1, headerBytes));
    if (!prefix) return nullptr;
    prefix->type = type;
    auto* array = reinterpret_cast<SAFEARRAY*>(prefix + 1);
    array->cDims = static_cast<USHORT>(dimensions);
    array->fFeatures = kFeatureHaveVartype;
    array->cbElements = size;
    for (UINT dimension = 1; dimension <= dimensions; ++dimension) boundOf(array, dimension) = bounds[dimension - 1];
    const std::size_t count = elementCount(array);
    array->pvData = count ? std::calloc(count, size) : nullptr;
    if (count && !array->pvData) {
        std::free(prefix);
        return nullptr;
    }
    if (type == VT_VARIANT) {
        for (std::size_t i = 0; i < count; ++i) VariantInit(static_cast<VARIANT*>(elementAt(array, i)));
    }
    return array;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lowerBound, ULONG elements) {
    SAFEARRAYBOUND bound{elements, lowerBound};
    return SafeArrayCreate(type, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (!array) return S_OK;
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    clearElements(array);
    std::free(array->pvData);
    std::free(prefixOf(array));
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
    if (!array) return E_INVALIDARG;
    ++array->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
    if (!array) return E_INVALIDARG;
    if (array->cLocks == 0) return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) { return array ? array->cDims : 0; }
UINT SafeArrayGetElemsize(SAFEARRAY* array) { return array ? array->cbElements : 0; }

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* lowerBound) {
    if (!array || !lowerBound) return E_INVALIDARG;
    if (dimension < 1 || dimension > array->cDims) return DISP_E_BADINDEX;
    *lowerBound = boundOf(array, dimension).lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* upperBound) {
    if (!array || !upperBound) return E_INVALIDARG;
    if (dimension < 1 || dimension > array->cDims) return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& bound = boundOf(array, dimension);
    *upperBound = static_cast<LONG>(static_cast<long long>(bound.lLbound) + bound.cElements - 1);
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type) {
    if (!array || !type) return E_INVALIDARG;
    *type = prefixOf(array)->type;
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* element) {
    if (!array || !indices || !element) return E_INVALIDARG;
    std::size_t offset = 0;
    if (!offsetOf(array, indices, offset)) return DISP_E_BADINDEX;
    return copyElement(prefixOf(array)->type, element, elementAt(array, offset), array->cbElements);
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, LONG* indices, void** element) {
    if (!array || !indices || !element) return E_INVALIDARG;
    std::size_t offset = 0;
    if (!offsetOf(array, indices, offset)) return DISP_E_BADINDEX;
    *element = elementAt(array, offset);
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* element) {
    if (!array || !indices || !element) return E_INVALIDARG;
    std::size_t offset = 0;
    if (!offsetOf(array, indices, offset)) return DISP_E_BADINDEX;
    const VARTYPE type = prefixOf(array)->type;
    void* target = elementAt(array, offset);
    if (type == VT_VARIANT) return VariantCopy(static_cast<VARIANT*>(target), static_cast<VARIANT*>(element));
    if (type == VT_BSTR) {
        const BSTR text = static_cast<BSTR>(element);
        BSTR copy = text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr;
        if (text && !copy) return E_OUTOFMEMORY;
        SysFreeString(*static_cast<BSTR*>(target));
        *static_cast<BSTR*>(target) = copy;
        return S_OK;
    }
    if (type == VT_UNKNOWN || type == VT_DISPATCH) {
        auto* object = static_cast<IUnknown*>(element);
        if (object) object->AddRef();
        if (auto* old = *static_cast<IUnknown**>(target)) old->Release();
        *static_cast<IUnknown**>(target) = object;
        return S_OK;
    }
    std::memcpy(target, element, array->cbElements);
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (!array || !data) return E_INVALIDARG;
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) { return SafeArrayUnlock(array); }

namespace {

// A deep copy of an array, for VariantCopy.
HRESULT copyArrayForVariant(SAFEARRAY* source, SAFEARRAY** copy) {
    *copy = nullptr;
    if (!source) return S_OK;
    SAFEARRAYBOUND bounds[64];
    if (source->cDims > 64) return E_INVALIDARG;
    for (UINT dimension = 1; dimension <= source->cDims; ++dimension)
        bounds[dimension - 1] = boundOf(source, dimension);
    const VARTYPE type = prefixOf(source)->type;
    SAFEARRAY* target = SafeArrayCreate(type, source->cDims, bounds);
    if (!target) return E_OUTOFMEMORY;
    const std::size_t count = elementCount(source);
    for (std::size_t i = 0; i < count; ++i) {
        const HRESULT hr = copyElement(type, elementAt(target, i), elementAt(source, i), source->cbElements);
        if (FAILED(hr)) {
            SafeArrayDestroy(target);
            return hr;
        }
    }
    *copy = target;
    return S_OK;
}

}  // namespace

HRESULT VariantClear(VARIANTARG* value) {
    if (!value) return E_INVALIDARG;
    if (value->vt & VT_BYREF) {
        value->vt = VT_EMPTY;
        return S_OK;
    }
    if (value->vt & VT_ARRAY) {
        const HRESULT hr = SafeArrayDestroy(value->parray);
        if (FAILED(hr)) return hr;
    } else {
        switch (value->vt) {
            case VT_BSTR: SysFreeString(value->bstrVal); break;
            case VT_UNKNOWN:
                if (value->punkVal) value->punkVal->Release();
                break;
            case VT_DISPATCH:
                if (value->pdispVal) value->pdispVal->Release();
                break;
            default: break;
        }
    }
    value->vt = VT_EMPTY;
    value->llVal = 0;
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* destination, const VARIANTARG* source) {
    if (!destination || !source) return E_INVALIDARG;
    if (destination == source) return S_OK;
    VARIANT copy = *source;
    if (!(source->vt & VT_BYREF)) {
        if (source->vt & VT_ARRAY) {
            const HRESULT hr = copyArrayForVariant(source->parray, &copy.parray);
            if (FAILED(hr)) return hr;
        } else if (source->vt == VT_BSTR && source->bstrVal) {
            copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
            if (!copy.bstrVal) return E_OUTOFMEMORY;
        } else if (source->vt == VT_UNKNOWN && source->punkVal) {
            source->punkVal->AddRef();
        } else if (source->vt == VT_DISPATCH && source->pdispVal) {
            source->pdispVal->AddRef();
        }
    }
    const HRESULT cleared = VariantClear(destination);
    if (FAILED(cleared)) {
        VariantClear(&copy);
        return cleared;
    }
    *destination = copy;
    return S_OK;
}
