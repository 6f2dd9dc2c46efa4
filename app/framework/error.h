// The framework's error: a kind and a message ready to show.
#pragma once

#include <string>

namespace gareum::app {

class OlgaeError {
 public:
  enum class Kind { unsupported, network, invalidShortcut };

  static OlgaeError unsupported(std::string message) { return {Kind::unsupported, std::move(message)}; }
  static OlgaeError network(std::string message) { return {Kind::network, std::move(message)}; }
  static OlgaeError invalidShortcut(std::string message) {
    return {Kind::invalidShortcut, std::move(message)};
  }

  Kind kind() const { return kind_; }
  // The carried message, unchanged.
  const std::string& errorDescription() const { return message_; }

  bool operator==(const OlgaeError&) const = default;

 private:
  OlgaeError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  Kind kind_;
  std::string message_;
};

}  // namespace gareum::app
