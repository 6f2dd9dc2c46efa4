// The AI writing feature's ties to the application: the shared client, the provider-listing fields and
// the configuration snapshot the panel works from.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keychain.h"
#include "writing/ai_writing_client.h"
#include "writing/edit_diff.h"

namespace gareum::app {

// What the panel works from, taken when it opens; the two closures write through to the settings.
struct AIWritingConfig {
  std::string provider = "auto";
  std::string model;
  std::string baseURL;
  platform::Secret apiKey;
  bool probeLocal = true;
  std::string action = "polish";
  // Stores the last action and provider.
  std::function<void(const std::string& action, const std::string& provider)> remember =
      [](const std::string&, const std::string&) {};
  std::set<std::string> consented;
  // Stores that the user granted or withdrew consent for a provider.
  std::function<void(const std::string& provider, bool granted)> rememberConsent = [](const std::string&,
                                                                                      bool) {};
  std::vector<std::string> protectedTerms;
  // The local rule engine; empty when there is none.
  std::function<std::string(std::string_view text)> localProofread;
  bool basicOnly = false;
  // Seconds since 1970.
  std::function<double()> now;

  AIWritingConfig();
};

// A selection read from the focused field: its text, the identity of the text client it was read
// from, and where it lies, in UTF-16 units.
struct AISelection {
  std::u16string text;
  std::string document;
  TextRange range;
  bool operator==(const AISelection&) const = default;
};

// The focused field as the panel reads and writes it; the input controller builds it.
struct AIWritingTarget {
  // The field's current selection; none when it cannot be read or is no longer the panel's field.
  std::function<std::optional<AISelection>()> read;
  // Writes the text over a selection read earlier, only while the field still shows exactly it.
  std::function<bool(const AISelection& selection, std::u16string_view text)> replace;
  // The text in a range of the field; none when it cannot be read. May be empty.
  std::function<std::optional<std::u16string>(TextRange range)> readRange;
  // Writes the text over a range that still holds the expected text. May be empty.
  std::function<bool(TextRange range, std::u16string_view expected, std::u16string_view text)> replaceRange;
};

// What the configuration takes from the shell: the keep-as-English list, the user dictionary's keep
// words and the engine's local corrections.
struct AIWritingSources {
  std::vector<std::string> keep;
  std::vector<std::string> dictionaryKeep;
  std::function<std::string(std::string_view text)> fixText;
};

class AIWriting {
 public:
  AIWriting() = delete;

  static constexpr std::size_t maxProtectedTerms = 2000;

  // The one client, for the tool "gareum-ai" beside the program; made on first use.
  static AIWritingClient& client();
  // "probe_local" and, each when not empty, "api_key", "base_url" and "model", from the settings and
  // the keychain.
  static AIRequestFields providerFields();
  // The fields of a provider listing: "probe_local" and each of the three texts that is not empty.
  static AIRequestFields listingFields(bool probeLocal,
                                       const std::string& apiKey,
                                       const std::string& baseURL,
                                       const std::string& model);
  // The stored settings, the key (not read in basic-only mode), the consents, the protected terms and
  // the local rule engine.
  static AIWritingConfig config(bool basicOnly, const AIWritingSources& sources);
  // The keep lists as protected terms: canonical duplicates removed, sorted by scalar values, the
  // first maxProtectedTerms.
  static std::vector<std::string> protectedTerms(const std::vector<std::string>& keep,
                                                 const std::vector<std::string>& dictionaryKeep);
  // The AI provider key from the application's keychain item; empty when there is none.
  static platform::Secret apiKey();
  // Opens the AI writing panel on the field's selection with the configuration of the moment and the
  // shared client. Main thread.
  static void show(const AIWritingTarget& target, bool basicOnly, const AIWritingSources& sources);
};

}  // namespace gareum::app
