// The shared AI writing client, the provider-listing fields and the configuration snapshot.
#include "writing/ai_writing.h"

#include <algorithm>
#include <map>

#include "platform/bundle.h"
#include "platform/characters.h"
#include "platform/main_queue.h"
#include "settings/settings.h"
#include "unicode.h"
#include "writing/ai_writing_panel.h"

namespace gareum::app {
namespace {

constexpr std::string_view kKeychainService = GAREUM_BUNDLE_ID ".ai";
constexpr std::string_view kKeychainAccount = "api_key";

std::string nfc(std::string_view text) {
  return unicode::string(platform::characters::nfc(unicode::to_utf16(text)));
}

}  // namespace

AIWritingConfig::AIWritingConfig() : now([] { return platform::now(); }) {}

AIWritingClient& AIWriting::client() {
  static AIWritingClient shared(platform::mainBundle().toolPath("gareum-ai"));
  return shared;
}

platform::Secret AIWriting::apiKey() {
  platform::KeychainRead read = platform::keychain().read(kKeychainService, kKeychainAccount);
  return read.secret.value_or(platform::Secret());
}

AIRequestFields AIWriting::providerFields() {
  return listingFields(Settings::aiProbeLocal(), apiKey().reveal(), Settings::aiBaseURL(),
                       Settings::aiModel());
}

AIRequestFields AIWriting::listingFields(bool probeLocal,
                                         const std::string& apiKey,
                                         const std::string& baseURL,
                                         const std::string& model) {
  AIRequestFields fields{{"probe_local", probeLocal}};
  const std::pair<const char*, const std::string*> texts[] = {
      {"api_key", &apiKey}, {"base_url", &baseURL}, {"model", &model}};
  for (const auto& [key, value] : texts)
    if (!value->empty())
      fields.emplace(key, *value);
  return fields;
}

AIWritingConfig AIWriting::config(bool basicOnly, const AIWritingSources& sources) {
  AIWritingConfig config;
  config.provider = Settings::aiProvider();
  config.model = Settings::aiModel();
  config.baseURL = Settings::aiBaseURL();
  if (basicOnly) {
    config.probeLocal = false;
  } else {
    config.apiKey = apiKey();
    config.probeLocal = Settings::aiProbeLocal();
  }
  config.action = Settings::aiAction();
  config.remember = [](const std::string& action, const std::string& provider) {
    Settings::setAiAction(action);
    if (provider != "auto" || Settings::aiProvider() != "auto")
      Settings::setAiProvider(provider);
  };
  Settings::TextList consented = Settings::aiConsentedProviders();
  config.consented = std::set<std::string>(consented.begin(), consented.end());
  config.rememberConsent = [](const std::string& provider, bool granted) {
    Settings::modifyAiConsentedProviders([&](Settings::TextList& list) {
      std::erase(list, provider);
      if (granted)
        list.push_back(provider);
    });
  };
  config.protectedTerms = protectedTerms(sources.keep, sources.dictionaryKeep);
  if (sources.fixText)
    config.localProofread = [fixText = sources.fixText](std::string_view text) { return fixText(nfc(text)); };
  config.basicOnly = basicOnly;
  return config;
}

void AIWriting::show(const AIWritingTarget& target, bool basicOnly, const AIWritingSources& sources) {
  AIWritingPanel::show(target, config(basicOnly, sources), client());
}

std::vector<std::string> AIWriting::protectedTerms(const std::vector<std::string>& keep,
                                                   const std::vector<std::string>& dictionaryKeep) {
  // Keyed by the NFC form, whose UTF-8 bytes sort as its scalar values; the first spelling stays.
  std::map<std::string, const std::string*> terms;
  for (const std::vector<std::string>* list : {&keep, &dictionaryKeep})
    for (const std::string& term : *list)
      terms.try_emplace(nfc(term), &term);
  std::vector<std::string> sorted;
  for (const auto& [key, term] : terms) {
    if (sorted.size() == maxProtectedTerms)
      break;
    sorted.push_back(*term);
  }
  return sorted;
}

}  // namespace gareum::app
