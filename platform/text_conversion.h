#pragma once
// Narrow text <-> UTF-16 automation text, with the thread's ANSI code page
// (UTF-8 where the platform's narrow text is UTF-8).

#include <string>
#include <string_view>

#include "platform/com.h"

namespace tickora::platform {

using OleString = std::basic_string<OLECHAR>;

OleString toOleString(std::string_view narrow);
// Characters the code page cannot represent become its default character.
std::string toNarrow(const OLECHAR* text, std::size_t length);

}  // namespace tickora::platform
