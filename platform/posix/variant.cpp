// Strings and variants with the system's semantics. Clearing and copying a
// variant, which may hold an array of variants, live with the arrays.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/posix/com_types.h"

namespace {

// A BSTR points just past a 4-byte byte count and ends with a NUL.
struct BstrHeader {
    std::uint32_t byteLength;
};

bool isNumericType(VARTYPE type) {
    switch (type) {
        case VT_EMPTY:
        case VT_I2:
        case VT_I4:
        case VT_R4:
        case VT_R8:
        case VT_BOOL:
        case VT_I1:
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_I8:
        case VT_UI8:
        case VT_INT:
        case VT_UINT:
        case VT_ERROR: return true;
        default: return false;
    }
}

bool isIntegerType(VARTYPE type) { return isNumericType(type) && type != VT_R4 && type != VT_R8; }

long long integerOf(const VARIANT& value) {
    switch (value.vt) {
        case VT_I2: return value.iVal;
        case VT_I4: return value.lVal;
        case VT_BOOL: return value.boolVal;
        case VT_I1: return static_cast<signed char>(value.bVal);
        case VT_UI1: return value.bVal;
        case VT_UI2: return value.uiVal;
        case VT_UI4: return value.ulVal;
        case VT_I8: return value.llVal;
        case VT_UI8: return static_cast<long long>(value.ullVal);
        case VT_INT: return value.intVal;
        case VT_UINT: return value.uintVal;
        case VT_ERROR: return value.scode;
        default: return 0;
    }
}

double doubleOf(const VARIANT& value) {
    if (value.vt == VT_R8) return value.dblVal;
    if (value.vt == VT_R4) return value.fltVal;
    return static_cast<double>(integerOf(value));
}

template <typename Number>
HRESULT compareNumbers(Number left, Number right) {
    if (left < right) return VARCMP_LT;
    if (left > right) return VARCMP_GT;
    if (left == right) return VARCMP_EQ;
    return VARCMP_GT;  // unordered (NaN)
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
    const std::size_t bytes = sizeof(BstrHeader) + (static_cast<std::size_t>(length) + 1) * sizeof(OLECHAR);
    auto* header = static_cast<BstrHeader*>(std::malloc(bytes));
    if (!header) return nullptr;
    header->byteLength = static_cast<std::uint32_t>(length * sizeof(OLECHAR));
    auto* characters = reinterpret_cast<OLECHAR*>(header + 1);
    if (text) {
        std::memcpy(characters, text, length * sizeof(OLECHAR));
    } else {
        std::memset(characters, 0, length * sizeof(OLECHAR));
    }
    characters[length] = u'\0';
    return characters;
}

BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    UINT length = 0;
    while (text[length]) ++length;
    return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
    if (text) std::free(reinterpret_cast<BstrHeader*>(text) - 1);
}

UINT SysStringByteLen(BSTR text) { return text ? (reinterpret_cast<BstrHeader*>(text) - 1)->byteLength : 0; }

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

void VariantInit(VARIANTARG* value) {
    std::memset(value, 0, sizeof *value);
    value->vt = VT_EMPTY;
}

HRESULT VarCmp(VARIANT* left, VARIANT* right, LCID, ULONG) {
    if (!left || !right) return E_INVALIDARG;
    if (left->vt == VT_NULL || right->vt == VT_NULL) return VARCMP_NULL;
    if (left->vt == VT_BSTR && right->vt == VT_BSTR) {
        const UINT leftLength = SysStringLen(left->bstrVal);
        const UINT rightLength = SysStringLen(right->bstrVal);
        for (UINT i = 0; i < leftLength && i < rightLength; ++i) {
            if (left->bstrVal[i] != right->bstrVal[i])
                return left->bstrVal[i] < right->bstrVal[i] ? VARCMP_LT : VARCMP_GT;
        }
        return compareNumbers(leftLength, rightLength);
    }
    if (isNumericType(left->vt) && isNumericType(right->vt)) {
        if (isIntegerType(left->vt) && isIntegerType(right->vt))
            return compareNumbers(integerOf(*left), integerOf(*right));
        return compareNumbers(doubleOf(*left), doubleOf(*right));
    }
    return DISP_E_TYPEMISMATCH;
}
