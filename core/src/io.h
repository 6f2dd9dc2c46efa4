// Writing whole byte strings to a descriptor.
#pragma once

#include <string_view>

namespace gareum::io {

// Writes every byte, retrying after signals; false (with errno set) when the descriptor refuses.
bool write_all(int fd, std::string_view bytes);

}  // namespace gareum::io
