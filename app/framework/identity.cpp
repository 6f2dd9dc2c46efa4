// The identity record read from the bundle, and its derived texts.
#include "framework/identity.h"

#include <charconv>
#include <vector>

#include "framework/olgae.h"
#include "framework/split.h"
#include "platform/bundle.h"
#include "platform/process_info.h"

namespace gareum::app {

// Copies the names and links the application passes in, fills the remaining facts from a bundle
// with fallback texts, and composes the display lines on demand. No derived text is stored, so a
// changed field shows in the next call. Both the summary and the detailed version line take the
// commit from commitLabel(), and systemLine() and diagnosticFields() share systemVersion().
OlgaeIdentity::OlgaeIdentity(const Description& description)
    : koreanName(description.koreanName),
      englishName(description.englishName),
      repository(description.repository),
      releaseNotes(description.releaseNotes),
      issues(description.issues),
      updateFeed(description.updateFeed),
      license(description.license),
      copyright(description.copyright),
      privacyLine(description.privacyLine),
      tagline(description.tagline) {
  // The bundle is used only inside this constructor, so it need not outlive the identity.
  const platform::Bundle& bundle = description.bundle ? *description.bundle : platform::mainBundle();
  bundleIdentifier = bundle.identifier().value_or(bundle.string("CFBundleIdentifier").value_or(""));
  version = bundle.string("CFBundleShortVersionString").value_or("개발판");
  build = bundle.string("CFBundleVersion").value_or("?");
  commit = bundle.string("OlgaeSourceCommit");
  // Only a missing first key leads to the second; a commit present under "OlgaeSourceCommit" wins.
  if (!commit)
    commit = bundle.string("SourceCommit");
  minimumSystem = description.minimumSystem;
  // A minimum from the caller is kept word for word. A bundle value of "14.0" becomes "macOS 14.0
  // 이상".
  if (!minimumSystem)
    if (std::optional<std::string> minimum = bundle.string("LSMinimumSystemVersion"))
      minimumSystem = "macOS " + *minimum + " 이상";
}

// Decided when compiling, so an x86_64 build running under Rosetta still reports "x86_64".
std::string_view OlgaeIdentity::architecture() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "arm64";
#else
  return "unknown";
#endif
}

std::string OlgaeIdentity::systemVersion() {
  // The leading number of each of the first three dotted pieces; a missing one is 0.
  const std::string running = platform::processInfo().systemVersion();
  // The pieces are views into running, which therefore has to stay alive through the loop.
  std::vector<std::string_view> parts = splitPieces(running, '.');
  std::string text;
  for (std::size_t index = 0; index < 3; ++index) {
    // std::from_chars stops at the first non-digit and leaves the number untouched when it finds
    // none, so the 0 set here stands. "14.5" gives "14.5.0", and a piece like "1-rc2" counts as 1.
    unsigned long number = 0;
    if (index < parts.size())
      std::from_chars(parts[index].data(), parts[index].data() + parts[index].size(), number);
    if (index > 0)
      text += ".";
    text += std::to_string(number);
  }
  return text;
}

std::string OlgaeIdentity::systemLine() {
  const platform::ProcessInfo& running = platform::processInfo();
  // Without this test an empty version would be shown as "0.0.0".
  if (running.systemVersion().empty())
    return running.systemName();
  return running.systemName() + " " + systemVersion();
}

std::string OlgaeIdentity::displayTitle() const {
  if (koreanName == englishName)
    return englishName;
  return koreanName + " · " + englishName;
}

std::string OlgaeIdentity::shortName() const {
  return koreanName.empty() ? englishName : koreanName;
}

std::optional<std::string> OlgaeIdentity::commitLabel() const {
  if (!commit || commit->empty())
    return std::nullopt;
  constexpr std::string_view dirtySuffix = "-dirty";
  // Noted before the cut, which drops the suffix. "0123456789ab-dirty" is reduced to
  // "0123456789ab", then to "0123456", and ends as "0123456-dirty".
  bool dirty = commit->ends_with(dirtySuffix);
  std::vector<std::string_view> parts = splitPieces(*commit, '-', 2);
  std::string label(parts.empty() ? std::string_view(*commit) : parts.front());
  // Seven characters: whole UTF-8 sequences, not bytes.
  std::size_t end = 0;
  for (int characters = 0; end < label.size() && characters < 7; ++characters) {
    ++end;
    // Bytes of the form 10xxxxxx continue a sequence, so "가" moves end by three bytes but counts
    // as one character.
    while (end < label.size() && (static_cast<unsigned char>(label[end]) & 0xC0) == 0x80)
      ++end;
  }
  label.resize(end);
  if (dirty)
    label += dirtySuffix;
  return label;
}

std::string OlgaeIdentity::summaryLine() const {
  std::string line = englishName + " " + version + " (" + build + ") · " + systemLine() + " · " +
                     std::string(architecture());
  if (std::optional<std::string> label = commitLabel())
    line += " · " + *label;
  return line;
}

std::string OlgaeIdentity::versionLine() const {
  return "판 " + version + " (빌드 " + build + ")";
}

std::string OlgaeIdentity::versionDetailLine() const {
  std::string line = versionLine();
  if (std::optional<std::string> label = commitLabel())
    line += " · 커밋 " + *label;
  return line + " · 올개 " + std::string(Olgae::version);
}

std::string OlgaeIdentity::distributionLine() const {
  if (!updateFeed)
    return std::string(Olgae::Text::localOnlyDistribution);
  return "GitHub 릴리스로 배포 · 업데이트 확인은 사용자가 켤 때만 자동";
}

std::map<std::string, std::string> OlgaeIdentity::diagnosticFields() const {
  std::map<std::string, std::string> fields = {
      {"app", englishName},
      {"version", version},
      {"build", build},
      {"bundle", bundleIdentifier},
      {platform::processInfo().systemName(), systemVersion()},
      {"arch", std::string(architecture())},
      {"olgae", std::string(Olgae::version)},
  };
  // The report carries the full commit, not the shortened label of the display lines.
  if (commit)
    fields["commit"] = *commit;
  // The localization is that of the running program, even when the identity was read from another
  // bundle. The first preferred one wins, then the development one, then "en".
  const platform::Bundle& main = platform::mainBundle();
  std::vector<std::string> preferred = main.preferredLocalizations();
  if (!preferred.empty())
    fields["localization"] = preferred.front();
  else
    fields["localization"] = main.developmentLocalization().value_or("en");
  return fields;
}

}  // namespace gareum::app
