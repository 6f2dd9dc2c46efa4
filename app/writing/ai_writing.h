// The AI writing feature's ties to the application: the shared client, the provider-listing fields and
// the configuration snapshot the panel works from.
#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keychain.h"
#include "writing/ai_writing_client.h"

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
  // The stored settings, the key (not read in basic-only mode), the consents, the protected terms and
  // the local rule engine.
  static AIWritingConfig config(bool basicOnly, const AIWritingSources& sources);
  // The keep lists as protected terms: canonical duplicates removed, sorted by scalar values, the
  // first maxProtectedTerms.
  static std::vector<std::string> protectedTerms(const std::vector<std::string>& keep,
                                                 const std::vector<std::string>& dictionaryKeep);
  // The AI provider key from the application's keychain item; empty when there is none.
  static platform::Secret apiKey();
};

}  // namespace gareum::app
