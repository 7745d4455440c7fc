#pragma once

#include <cstdint>
#include <string>

namespace brenzo::testing {

// A gzip stream that inflates to `mebibytes` MiB of zero bytes, made without compressing them
// all: about a thousandth of what it inflates to.
std::string gzipOfZeros(uint32_t mebibytes);

}
