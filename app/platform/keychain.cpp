// How secrets and keychain outcomes read when they are printed: never with the secret.
#include "platform/keychain.h"

#include <ostream>

namespace gareum::platform {

// Prints keychain values in layers: a read prints its result, a result its status, and a secret a
// fixed placeholder.
std::ostream& operator<<(std::ostream& out, const Secret&) {
  return out << "<secret>";
}

std::ostream& operator<<(std::ostream& out, KeychainStatus status) {
  // Each enumerator returns, so the line after the switch serves only values outside the
  // enumeration.
  switch (status) {
    case KeychainStatus::success:
      return out << "success";
    case KeychainStatus::itemNotFound:
      return out << "itemNotFound";
    case KeychainStatus::interactionNotAllowed:
      return out << "interactionNotAllowed";
    case KeychainStatus::unsafeStorage:
      return out << "unsafeStorage";
    case KeychainStatus::corruptStorage:
      return out << "corruptStorage";
    case KeychainStatus::invalidItem:
      return out << "invalidItem";
    case KeychainStatus::ioError:
      return out << "ioError";
  }
  return out << "unknown";
}

std::ostream& operator<<(std::ostream& out, const KeychainResult& result) {
  out << result.status;
  // Without an error text the colon is left out, and a success prints as the bare word.
  if (!result.error.empty())
    out << ": " << result.error;
  return out;
}

std::ostream& operator<<(std::ostream& out, const KeychainRead& read) {
  out << read.result;
  // The secret goes through its own operator above, so only the placeholder is printed.
  if (read.secret)
    out << " " << *read.secret;
  return out;
}

}  // namespace gareum::platform
