// The engine's exception lists, user dictionary and text-replacement shortcuts.
#include "engine.h"
#include "exceptions.h"
#include "shortcuts.h"
#include "user_dictionary.h"

namespace gareum::engine {

std::vector<std::string> Engine::parse_list(std::string_view text) const {
  return exceptions::parse_list(text);
}

void Engine::set_exceptions(const std::vector<std::string>& keep, const std::vector<std::string>& convert) {
  std::lock_guard lock(session_mutex_);
  session_.composition().exceptions()->set(keep, convert);
}

std::vector<std::string> Engine::keep_list() const {
  std::lock_guard lock(session_mutex_);
  return session_.composition().exceptions()->keep();
}

std::vector<std::string> Engine::convert_list() const {
  std::lock_guard lock(session_mutex_);
  return session_.composition().exceptions()->convert();
}

DictionaryInfo Engine::load_user_dictionary(std::string_view body) {
  user_dictionary::UserDictionary dictionary = user_dictionary::parse(body);
  // Nothing of the user's: the built-in table, taken at the first correction.
  std::shared_ptr<const autocorrect::Table> table;
  if (!dictionary.fixes.empty() || !dictionary.nofix.empty())
    table = autocorrect::Table::shared_with_user(dictionary.fixes, dictionary.nofix);
  {
    // A correction already running keeps the table it took; the old one goes with its last reader.
    std::lock_guard lock(table_mutex_);
    table_.swap(table);
  }
  // The parser keeps at most kListLimit entries per list, so the counts fit.
  return DictionaryInfo{std::move(dictionary.keep), std::move(dictionary.convert),
                        static_cast<std::uint32_t>(dictionary.fixes.size()),
                        static_cast<std::uint32_t>(dictionary.nofix.size()), dictionary.rejected};
}

std::string Engine::extract_dictionary_text(std::string_view body) const {
  return user_dictionary::extract(body);
}

void Engine::set_replacement_shortcuts(const std::vector<std::string>& shortcuts) {
  std::lock_guard lock(session_mutex_);
  session_.composition().shortcuts()->set(shortcuts);
}

}  // namespace gareum::engine
