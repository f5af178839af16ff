#pragma once
// Owned automation values: VARIANT, BSTR, SAFEARRAY and the exception
// information of a failed call, and the array lock.

#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/com.h"
#include "platform/text_conversion.h"

namespace tickora::platform {

// Types whose value is held in the VARIANT itself: clearing one frees
// nothing. Texts, arrays, interfaces, references and records hold what
// VariantClear must release.
inline bool holdsNothingToFree(VARTYPE type) {
    // One bit per type below 32, as this is asked of every value.
    constexpr std::uint32_t kPlain = 1u << VT_EMPTY | 1u << VT_NULL | 1u << VT_I2 | 1u << VT_I4 | 1u << VT_R4 |
                                     1u << VT_R8 | 1u << VT_CY | 1u << VT_DATE | 1u << VT_ERROR | 1u << VT_BOOL |
                                     1u << VT_I1 | 1u << VT_UI1 | 1u << VT_UI2 | 1u << VT_UI4 | 1u << VT_I8 |
                                     1u << VT_UI8 | 1u << VT_INT | 1u << VT_UINT;
    return type < 32 && (kPlain >> type & 1u) != 0;
}

class OwnedVariant {
public:
    OwnedVariant() : value_(emptyVariant()) {}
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
    // Takes the value over from a VARIANT the caller owns (an element of an
    // array that is about to be destroyed), leaving it empty: no copy.
    static OwnedVariant adopt(VARIANT& source) {
        OwnedVariant variant(source);
        source.vt = VT_EMPTY;  // what remains there is no longer owned
        return variant;
    }
    // A value of a plain type frees nothing: the call is left out, as it is
    // made for every value of every refresh.
    ~OwnedVariant() {
        if (!holdsNothingToFree(value_.vt)) VariantClear(&value_);
    }
    OwnedVariant(const OwnedVariant&) = delete;
    OwnedVariant& operator=(const OwnedVariant&) = delete;
    OwnedVariant(OwnedVariant&& other) noexcept : value_(other.value_) { other.value_ = emptyVariant(); }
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
    VARIANT& get() { return value_; }
    const VARIANT& get() const { return value_; }
    // For a call that fills the VARIANT in: clears what is held and hands
    // out the empty slot.
    VARIANT* put() {
        VariantClear(&value_);
        return &value_;
    }

private:
    explicit OwnedVariant(const VARIANT& value) : value_(value) {}
    // What VariantInit makes, without the call.
    static VARIANT emptyVariant() {
        VARIANT empty{};
        empty.vt = VT_EMPTY;
        return empty;
    }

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

// The data of an array, locked where it lies while the guard lives
// (SafeArrayAccessData): the elements are read in one pass instead of one
// index call each. The first index varies fastest, as the system lays out
// every array.
class SafeArrayDataGuard {
public:
    explicit SafeArrayDataGuard(SAFEARRAY* array) : array_(array) {
        status_ = SafeArrayAccessData(array_, &data_);
        if (FAILED(status_)) array_ = nullptr;
    }
    ~SafeArrayDataGuard() {
        if (array_) SafeArrayUnaccessData(array_);
    }
    SafeArrayDataGuard(const SafeArrayDataGuard&) = delete;
    SafeArrayDataGuard& operator=(const SafeArrayDataGuard&) = delete;

    // The access's status: the data is there only when it succeeded.
    HRESULT status() const { return status_; }
    void* data() const { return array_ ? data_ : nullptr; }

private:
    SAFEARRAY* array_;
    void* data_ = nullptr;
    HRESULT status_ = S_OK;
};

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
