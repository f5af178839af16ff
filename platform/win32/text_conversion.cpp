#include "platform/text_conversion.h"

namespace tickora::platform {

OleString toOleString(std::string_view narrow) {
    if (narrow.empty()) return {};
    const int size = static_cast<int>(narrow.size());
    const int length = MultiByteToWideChar(CP_THREAD_ACP, 0, narrow.data(), size, nullptr, 0);
    if (length <= 0) return {};
    OleString out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_THREAD_ACP, 0, narrow.data(), size, out.data(), length);
    return out;
}

std::string toNarrow(const OLECHAR* text, std::size_t length) {
    if (length == 0) return {};
    const int size = static_cast<int>(length);
    const int bytes = WideCharToMultiByte(CP_THREAD_ACP, 0, text, size, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_THREAD_ACP, 0, text, size, out.data(), bytes, nullptr, nullptr);
    return out;
}

}  // namespace tickora::platform
