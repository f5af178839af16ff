#pragma once
// Owned automation values: VARIANT, BSTR, SAFEARRAY and the exception
// information of a failed call, and the array lock.

#include <string_view>
#include <utility>

#include "platform/com.h"
#include "platform/text_conversion.h"

namespace tickora::platform {

class OwnedVariant {
public:
    OwnedVariant() { VariantInit(&value_); }
    static OwnedVariant ofInteger(LONG value) {
        OwnedVariant variant;
        variant.value_.vt = VT_I4;
        variant.value_.lVal = value;
        return variant;
    }
    static OwnedVariant ofDouble(double value) {
        OwnedVariant variant;
        variant.value_.vt = VT_R8;
        variant.value_.dblVal = value;
        return variant;
    }
    static OwnedVariant ofText(std::string_view narrow);
    ~OwnedVariant() { VariantClear(&value_); }
    OwnedVariant(const OwnedVariant&) = delete;
    OwnedVariant& operator=(const OwnedVariant&) = delete;
    OwnedVariant(OwnedVariant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }
    OwnedVariant& operator=(OwnedVariant&& other) noexcept {
        std::swap(value_, other.value_);
        return *this;
    }

    // A deep copy; the HRESULT of the copy tells whether it succeeded.
    HRESULT copyFrom(const VARIANT& source) {
        // Some system headers declare the source without const.
        return VariantCopy(&value_, const_cast<VARIANT*>(&source));
    }
    void clear() { VariantClear(&value_); }
    // Takes the value over from a VARIANT the caller owns (an element of an
    // array that is about to be destroyed), leaving it empty: no copy.
    void takeFrom(VARIANT& source) {
        VariantClear(&value_);
        value_ = source;
        VariantInit(&source);
    }

    VARIANT& get() { return value_; }
    const VARIANT& get() const { return value_; }
    // For a call that fills the VARIANT in: clears what is held and hands
    // out the empty slot.
    VARIANT* put() {
        VariantClear(&value_);
        return &value_;
    }

private:
    VARIANT value_;
};

class OwnedBstr {
public:
    OwnedBstr() = default;
    explicit OwnedBstr(std::string_view narrow) {
        const OleString wide = toOleString(narrow);
        text_ = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    }
    ~OwnedBstr() { SysFreeString(text_); }
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;
    OwnedBstr(OwnedBstr&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
    OwnedBstr& operator=(OwnedBstr&& other) noexcept {
        std::swap(text_, other.text_);
        return *this;
    }

    BSTR get() const { return text_; }
    // Hands the string to a new owner (a VARIANT, an array).
    BSTR release() { return std::exchange(text_, nullptr); }

private:
    BSTR text_ = nullptr;
};

class OwnedSafeArray {
public:
    OwnedSafeArray() = default;
    explicit OwnedSafeArray(SAFEARRAY* array) : array_(array) {}
    ~OwnedSafeArray() { SafeArrayDestroy(array_); }
    OwnedSafeArray(const OwnedSafeArray&) = delete;
    OwnedSafeArray& operator=(const OwnedSafeArray&) = delete;

    SAFEARRAY* get() const { return array_; }
    SAFEARRAY** put() {
        SafeArrayDestroy(std::exchange(array_, nullptr));
        return &array_;
    }
    SAFEARRAY* release() { return std::exchange(array_, nullptr); }

private:
    SAFEARRAY* array_ = nullptr;
};

// The exception information an IDispatch::Invoke may fill in; the texts it
// holds are freed with it.
class OwnedExcepInfo {
public:
    OwnedExcepInfo() = default;
    ~OwnedExcepInfo() { clear(); }
    OwnedExcepInfo(const OwnedExcepInfo&) = delete;
    OwnedExcepInfo& operator=(const OwnedExcepInfo&) = delete;

    const EXCEPINFO& get() const { return info_; }
    // For the call: frees what is held and hands out the empty structure.
    EXCEPINFO* put() {
        clear();
        return &info_;
    }

private:
    void clear() {
        SysFreeString(info_.bstrSource);
        SysFreeString(info_.bstrDescription);
        SysFreeString(info_.bstrHelpFile);
        info_ = EXCEPINFO{};
    }

    EXCEPINFO info_{};
};

inline OwnedVariant OwnedVariant::ofText(std::string_view narrow) {
    OwnedVariant variant;
    variant.value_.vt = VT_BSTR;
    variant.value_.bstrVal = OwnedBstr(narrow).release();
    return variant;
}

// Keeps an array locked while it lives.
class SafeArrayLockGuard {
public:
    explicit SafeArrayLockGuard(SAFEARRAY* array) : array_(array) {
        if (FAILED(SafeArrayLock(array_))) array_ = nullptr;
    }
    ~SafeArrayLockGuard() {
        if (array_) SafeArrayUnlock(array_);
    }
    SafeArrayLockGuard(const SafeArrayLockGuard&) = delete;
    SafeArrayLockGuard& operator=(const SafeArrayLockGuard&) = delete;
    bool locked() const { return array_ != nullptr; }

private:
    SAFEARRAY* array_;
};

// Types whose value is whole when it is all zero: numbers, dates, currency,
// error codes, booleans and interface pointers (null). Texts, arrays and
// references hold pointers that must point somewhere.
inline bool zeroIsAValueOf(VARTYPE type) {
    switch (type) {
        case VT_I2:
        case VT_I4:
        case VT_R4:
        case VT_R8:
        case VT_CY:
        case VT_DATE:
        case VT_DISPATCH:
        case VT_ERROR:
        case VT_BOOL:
        case VT_UNKNOWN:
        case VT_I1:
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_I8:
        case VT_UI8:
        case VT_INT:
        case VT_UINT: return true;
        default: return false;
    }
}

// The narrow text of a BSTR up to its first NUL (a null BSTR is empty).
inline std::string narrowOf(BSTR text) {
    if (!text) return {};
    const UINT length = SysStringLen(text);
    UINT end = 0;
    while (end < length && text[end] != 0) ++end;
    return toNarrow(text, end);
}

}  // namespace tickora::platform
