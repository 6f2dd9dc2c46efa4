// Per-application adaptation: fading correction counts per application and their bias, in adaptive.json.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace gareum::adaptive {

constexpr std::size_t kMaxApps = 256;
constexpr std::size_t kMaxAppBytes = 256;
constexpr std::size_t kMaxFileBytes = 262144;
constexpr std::uint32_t kSchema = 1;

// The counts of one application, as of `day`.
struct AppCounts {
  double korean = 0.0;
  double english = 0.0;
  std::uint64_t day = 0;  // whole days since 1970-01-01 UTC

  // Both counts faded to `today` (half-life 30 days; no fading for a day in the future).
  AppCounts decayed(std::uint64_t today) const;
  // 0.4 × (ln(k + 1) − ln(e + 1)) of the faded counts, limited to −1..1.
  double bias(std::uint64_t today) const;

  bool operator==(const AppCounts&) const = default;
};

// One row of the listing.
struct AppAdaptation {
  std::string name;
  double korean = 0.0;
  double english = 0.0;
  double bias = 0.0;
};

struct Loaded;

class Adaptation {
 public:
  Adaptation() = default;

  // Reads adaptive.json; a missing file is an empty adaptation without error.
  static Loaded load(const std::filesystem::path& path);
  // Replaces the file atomically (0600). A file that load could not read is first kept beside it
  // under a name that says so.
  std::optional<std::string> store(const std::filesystem::path& path);

  std::string encode() const;
  static std::variant<Adaptation, std::string> decode(std::string_view text);

  void record(std::string_view app, bool korean, std::uint64_t today);
  double bias(std::string_view app, std::uint64_t today) const;
  bool forget(std::string_view app);
  void clear();
  // Merges another device's counts, the larger of each side winning.
  void absorb(const Adaptation& other, std::uint64_t today);
  // Every application, faded to `today`, in byte order of its identifier.
  std::vector<AppAdaptation> apps(std::uint64_t today) const;

  std::uint32_t schema_version() const { return schema_version_; }
  std::size_t size() const { return apps_.size(); }
  // Moves with every change worth saving; never stored.
  std::uint64_t changes() const { return changes_; }
  // The stored counts of an application, untrimmed identifier.
  std::optional<AppCounts> counts(std::string_view app) const;

  // The file that load could not read and that the next store keeps aside first; empty when none.
  const std::filesystem::path& unread() const { return unread_; }
  // Where store kept that file; empty when it kept none.
  const std::filesystem::path& kept() const { return kept_; }

 private:
  // Removes the application with the oldest day, the smallest identifier among equal days.
  void evict_oldest();

  std::uint32_t schema_version_ = kSchema;
  std::map<std::string, AppCounts, std::less<>> apps_;  // byte order
  std::uint64_t changes_ = 0;
  std::filesystem::path unread_;
  std::filesystem::path kept_;
};

struct Loaded {
  Adaptation adaptation;
  std::optional<std::string> error;
};

// Today as whole days since 1970-01-01 UTC; a clock before 1970 gives 0.
std::uint64_t today();

}  // namespace gareum::adaptive
