// SHA-256 of a byte string as 64 lower-case hexadecimal digits, shared by the engine and the tools.
#pragma once

#include <string>
#include <string_view>

namespace gareum::digest {

std::string sha256_hex(std::string_view bytes);

// Incremental form, for files read in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::string_view bytes);
  std::string hex();  // finishes the digest; the object is spent afterwards

 private:
  void* context_;
};

}  // namespace gareum::digest
