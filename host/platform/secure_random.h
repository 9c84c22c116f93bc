#pragma once

#include <cstddef>

namespace hm {

// Fills `size` bytes from the operating system's cryptographic random source. False when it
// cannot; the bytes are then not to be used.
bool secure_random_bytes(void* out, std::size_t size);

}  // namespace hm
