// The kinds of focused field the input core tells apart, and their classification from a field's
// Accessibility attributes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace gareum::app {

class FieldKind {
 public:
  enum Case : std::uint8_t {
    unknown,   // no focused text element
    standard,  // an ordinary text field, area or combo box
    search,    // a search or address field
    terminal,  // a terminal's input
    grid,      // the cell editor of a web spreadsheet
    secure,    // a password field
  };
  static constexpr std::size_t count = 6;

  constexpr FieldKind(Case value) : value_(value) {}
  constexpr operator Case() const { return value_; }

  // The case's name, as written above ("unknown", "standard", …).
  std::string_view name() const;

  // The kind of a field from its role, subrole, identifier and description, the DOM identifiers of
  // its ancestors ("container"), its DOM classes and the addresses of the web areas above it, each
  // list joined by spaces.
  static FieldKind classify(std::string_view role,
                            std::string_view subrole,
                            std::string_view identifier = {},
                            std::string_view description = {},
                            std::string_view container = {},
                            std::string_view classes = {},
                            std::string_view urls = {});

 private:
  Case value_;
};

}  // namespace gareum::app

template <>
struct std::hash<gareum::app::FieldKind> {
  std::size_t operator()(gareum::app::FieldKind kind) const noexcept {
    return static_cast<std::size_t>(static_cast<gareum::app::FieldKind::Case>(kind));
  }
};
