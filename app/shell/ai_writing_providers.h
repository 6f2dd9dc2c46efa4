// The settings model's provider listing, served by the AI writing client.
#pragma once

#include "settings_window/settings_neighbours.h"
#include "writing/ai_writing_client.h"

namespace gareum::app {

// Sends each request with the provider fields of the stored settings and the keychain.
class AIWritingProviders final : public AIProviderClient {
 public:
  explicit AIWritingProviders(AIWritingClient& client);

  void send(std::string_view command, double timeout, std::function<void(Result)> completion) override;
  std::string message(std::string_view code) override;
  std::string message(Failure failure) override;

 private:
  AIWritingClient& client_;
};

}  // namespace gareum::app
