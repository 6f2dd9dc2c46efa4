// The general pasteboard (clipboard): one plain text and a change count.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace gareum::platform {

// Safe to use from any thread. Replacing the contents takes two steps, as on the platform: empty it
// with clearContents(), then put the new text on it with setString().
class Pasteboard {
 public:
  virtual ~Pasteboard() = default;

  // Goes up by one with every clearContents(), with which every replacement of the contents begins.
  virtual std::int64_t changeCount() const = 0;
  // Empties the pasteboard and returns the new change count.
  virtual std::int64_t clearContents() = 0;
  // Puts `text` (UTF-8) on the pasteboard as its plain text; false when the pasteboard refuses it.
  virtual bool setString(std::string_view text) = 0;
  // The plain text on the pasteboard; none when it holds none.
  virtual std::optional<std::string> string() const = 0;
};

// A pasteboard held in this process: the general pasteboard on this machine, whose texts can also be
// handed on (mirrorGeneralPasteboard).
class MemoryPasteboard : public Pasteboard {
 public:
  std::int64_t changeCount() const override;
  std::int64_t clearContents() override;
  bool setString(std::string_view text) override;
  std::optional<std::string> string() const override;

 private:
  mutable std::mutex mutex_;
  std::int64_t change_count_ = 0;
  std::optional<std::string> text_;
};

// The general pasteboard in force: this process's own unless another was installed.
Pasteboard& generalPasteboard();
// Installs `pasteboard`, which the caller keeps alive, and returns the one it replaces; nullptr puts
// the process's own back.
Pasteboard* installGeneralPasteboard(Pasteboard* pasteboard);
// Hands every text this process's own general pasteboard takes also to `mirror` (the terminal's
// clipboard while a terminal program runs), on the thread that wrote; nullptr hands them nowhere.
// A pasteboard installed in its place hands nothing on.
void mirrorGeneralPasteboard(std::function<void(std::string_view text)> mirror);
// Replaces the general pasteboard's contents with `text`; false when it refuses it.
bool copyToGeneralPasteboard(std::string_view text);

}  // namespace gareum::platform
