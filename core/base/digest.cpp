// SHA-256 through OpenSSL's libcrypto, its method fetched once per process.
#include "digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace gareum::digest {
namespace {

EVP_MD_CTX* ctx(void* p) {
  return static_cast<EVP_MD_CTX*>(p);
}

// Fetching the method is what costs; the first fetch also loads the provider.
const EVP_MD* method() {
  static const EVP_MD* const sha256 = [] {
    const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA2-256", nullptr);
    return fetched != nullptr ? fetched : EVP_sha256();
  }();
  return sha256;
}

std::string hex_of(const unsigned char* digest, unsigned int length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(length * 2, '0');
  for (unsigned int i = 0; i < length; ++i) {
    out[2 * i] = kDigits[digest[i] >> 4];
    out[2 * i + 1] = kDigits[digest[i] & 15];
  }
  return out;
}

}  // namespace

void prepare() {
  // A thread that prepares may still be at work as the process ends: libcrypto keeps its state to the
  // end instead of freeing it under that thread (unless the program set it up otherwise before).
  OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
  sha256_hex("");
}

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  EVP_DigestInit_ex(ctx(context_), method(), nullptr);
}

Sha256::~Sha256() {
  EVP_MD_CTX_free(ctx(context_));
}

void Sha256::update(std::string_view bytes) {
  EVP_DigestUpdate(ctx(context_), bytes.data(), bytes.size());
}

std::string Sha256::hex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx(context_), digest, &length);
  return hex_of(digest, length);
}

std::string sha256_hex(std::string_view bytes) {
  // One context per thread, reused: a digest of a short text then allocates only its result.
  struct Context {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~Context() { EVP_MD_CTX_free(context); }
  };
  thread_local Context reused;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (reused.context == nullptr || EVP_DigestInit_ex(reused.context, method(), nullptr) != 1 ||
      EVP_DigestUpdate(reused.context, bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(reused.context, digest, &length) != 1) {
    Sha256 once;
    once.update(bytes);
    return once.hex();
  }
  return hex_of(digest, length);
}

}  // namespace gareum::digest
