#pragma once

#include "platform/foundation/Array.h"

#include <string>
#include <vector>

// Lists of sharer ids as they are stored (user defaults, the offered-services file): arrays of strings.

// The strings of the array, in order; anything else in it is skipped. Nil gives an empty list.
std::vector<std::string> SHKSharerIdsFromArray(const fnd::Ref<fnd::Array>&);
fnd::Ref<fnd::Array> SHKArrayFromSharerIds(const std::vector<std::string>&);
