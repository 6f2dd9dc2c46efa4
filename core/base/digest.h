// SHA-256 of a byte string as 64 lower-case hexadecimal digits, shared by the engine and the tools.
#pragma once

#include <string>
#include <string_view>

namespace gareum::digest {

std::string sha256_hex(std::string_view bytes);
// Sets the library up for digests (its first use costs milliseconds): called during start-up so that no
// key pays for it.
void prepare();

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
