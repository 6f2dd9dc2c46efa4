// The keyboard diagram of the input section: the US key rows, the label each key shows on a Korean
// layout or in English, and the preview with its language and Shift choices.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine_records.h"
#include "settings_window/settings_blocks.h"
#include "ui/node.h"

namespace gareum::app {

class KeyboardDiagram {
 public:
  KeyboardDiagram() = delete;

  struct Key {
    std::string id;
    std::optional<std::uint16_t> code;  // a character key's virtual key code
    std::string title;                  // a control key's text
    double units = 1;

    // "key-" and the code, no title.
    static Key character(std::uint16_t code, double units = 1);
    // The title serves as the id when `id` is empty.
    static Key control(std::string title, double units, std::string id = {});
  };

  // The five rows of the US layout, each 15 units wide.
  static const std::vector<std::vector<Key>>& rows();
  // The plain and shifted US character of each of the 47 printable keys, by key code.
  static const std::map<std::uint16_t, std::pair<char, char>>& printable();
  // The label of every character key by key code.
  static std::map<std::uint16_t, std::string> labels(KeyboardKind keyboard,
                                                     bool english,
                                                     bool shifted,
                                                     bool wonSign);
  // (available + 3) / 15 × units − 3: every row fills the width with 3-point gaps.
  static double keyWidth(const Key& key, double available);
};

// One diagram, `width` wide; in a narrower container every key gives up its share.
struct KeyboardDiagramView {
  KeyboardKind keyboard = KeyboardKind::dubeolsik;
  bool english = false;
  bool shifted = false;
  bool wonSign = false;
  double width = 597;
  std::unique_ptr<ui::Node> body() const;
};

// The diagram with a language choice and a Shift checkbox, which change only the preview.
struct KeyboardPreview {
  KeyboardKind keyboard = KeyboardKind::dubeolsik;
  bool wonSign = false;
  std::unique_ptr<ui::Node> body(ViewContext& context) const;
};

}  // namespace gareum::app
