// The one service of a tool run: its environment and work folder, and the three commands.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "detect.h"
#include "providers.h"
#include "reply.h"
#include "request.h"
#include "workdir.h"

namespace gareum_ai {

// The ids that consent and resolution accept, and the order "auto" tries them in.
extern const std::vector<std::string_view> AUTO_ORDER;

// The provider call's limit from the request's deadline_ms.
std::chrono::milliseconds time_limit(std::uint64_t deadline_ms);

class Service {
 public:
  Service(detect::Environment env, WorkFolder work);

  detect::Environment env;
  std::filesystem::path work_dir;
  std::string work_name;

  Reply handle(Request request) const;
  Reply rewrite(const Request& request) const;
  Reply verify(const Request& request) const;
  std::vector<ProviderInfo> providers(const Request& request) const;

  // The consented, available provider for a request, or the reply code that explains why not.
  std::variant<providers::Provider, std::string> resolve(const Request& request) const;

  struct Completed {
    providers::Outcome outcome;
    std::vector<std::string> flags;
  };
  // Runs the provider and, for the agents, looks for a session record that mentions this run.
  Completed complete(const providers::Provider& provider,
                     std::string_view system,
                     std::string_view user,
                     std::chrono::milliseconds limit) const;

 private:
  WorkFolder work_;
};

// The reply's provider fields, filled after a provider was chosen.
std::string provider_id_of(const providers::Provider& provider);
std::string location_of(const providers::Provider& provider);
void fill_provider_fields(Reply& reply,
                          const providers::Provider& provider,
                          std::chrono::steady_clock::time_point started,
                          const std::vector<std::string>& flags);

// The request loop over standard input and output; false when reading or writing failed.
bool run(const std::vector<std::string>& args);
bool emit(const Reply& reply);
int main(int argc, char** argv);

}  // namespace gareum_ai
