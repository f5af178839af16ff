#pragma once
// Reading a topic value (a VARIANT as the server delivered it): 32-bit
// integers, doubles and texts are understood; everything else reads as 0
// or empty text. No conversion fails.

#include "platform/com.h"

#include <cstdint>
#include <string>

namespace tickora {

std::int64_t toInt64(const VARIANT& value);
double toDouble(const VARIANT& value);
std::string toText(const VARIANT& value);
// True when toText() would give empty text, without building it.
bool hasEmptyText(const VARIANT& value);

// Appends the value as the console shows it (nothing for other types).
void appendPrintedValue(std::string& out, const VARIANT& value);
// Writes the value to the console, without separator or line end.
void printValue(const VARIANT& value);

}  // namespace tickora
