// The engine object: construction, saving and reloading the learning file, and the per-application bias.
#include "engine.h"

#include <future>

#include "context.h"
#include "detector.h"
#include "digest.h"
#include "exceptions.h"
#include "resources.h"
#include "scorer.h"
#include "usage.h"

namespace gareum::engine {
namespace {

std::filesystem::path adaptive_path_beside(std::filesystem::path store_path) {
  return store_path.replace_filename("adaptive.json");
}

session::Session new_session(std::string_view home, std::shared_ptr<prefs::WordPreferences> preferences) {
  auto detector = std::make_shared<detector::Detector>(
      detector::Detector::with_preferences(home, std::move(preferences)));
  return session::Session(std::move(detector));
}

}  // namespace

std::shared_ptr<Engine> Engine::new_(std::string_view home, std::string_view store_path) {
  std::filesystem::path path(store_path);
  return std::shared_ptr<Engine>(
      new Engine(home, path, adaptive::Adaptation::load(adaptive_path_beside(path))));
}

Engine::Engine(std::string_view home, const std::filesystem::path& store_path, adaptive::Loaded adaptation)
    : adaptive_path_(adaptive_path_beside(store_path)),
      prefs_(std::make_shared<prefs::WordPreferences>()),
      adaptation_(std::move(adaptation.adaptation)),
      adaptive_error_(adaptation.error.value_or("")),
      store_(store::Store::open(store_path, *prefs_)),
      learning_error_(store_.error()),
      session_(new_session(home, prefs_)) {}

std::string Engine::save() {
  std::string failure;
  {
    std::lock_guard lock(store_mutex_);
    // A file that could not be read stays as it is until there is something to put in its place:
    // turning learning off at start-up must not replace it with an empty list.
    bool nothing_to_write = store_.unread() && prefs_->count() == 0;
    if (!nothing_to_write) {
      store::Saved saved = store_.flush(*prefs_);
      if (saved.status == store::Saved::Status::failed)
        failure = std::move(saved.error);
    }
  }

  std::lock_guard lock(adaptation_mutex_);
  if (adaptation_.changes() == saved_revision_)
    return failure;
  std::optional<std::string> error = adaptation_.store(adaptive_path_);
  std::lock_guard error_lock(adaptive_error_mutex_);
  if (!error) {
    saved_revision_ = adaptation_.changes();
    adaptive_error_.clear();
    return failure;
  }
  adaptive_error_ = *error;
  return failure.empty() ? "adaptive: " + *error : failure;
}

std::string Engine::reload_learning() {
  std::lock_guard lock(store_mutex_);
  prefs::WordPreferences read;
  store::Store opened = store::Store::open(store_.path(), read);
  if (!opened.error().empty())
    return opened.error();  // a damaged file must not clear the live history
  prefs_->restore(read.export_().words);
  store_ = store::Store::open(store_.path(), *prefs_);
  learning_error_ = store_.error();
  // The file can have changed between the two reads; then the live words are the first read's.
  return store_.error();
}

std::string Engine::store_error() const {
  std::lock_guard lock(store_mutex_);
  return store_.error();
}

std::string Engine::adaptive_error() const {
  std::lock_guard lock(adaptive_error_mutex_);
  return adaptive_error_;
}

void Engine::set_active_app(std::string_view app) {
  {
    std::lock_guard lock(active_app_mutex_);
    active_app_ = exceptions::trim_space(app);
  }
  apply_bias();
}

void Engine::fail_next_call_for_testing() {
  fail_next_.store(true);
}

void Engine::apply_bias() {
  double bias = 0.0;
  if (adaptive_enabled_.load()) {
    std::string app;
    {
      std::lock_guard lock(active_app_mutex_);
      app = active_app_;
    }
    if (!app.empty()) {
      std::lock_guard lock(adaptation_mutex_);
      bias = adaptation_.bias(app, adaptive::today());
    }
  }
  std::lock_guard lock(session_mutex_);
  session_.detector().scorer().set_bias(bias);
}

void Engine::record_correction(session::Session& session) {
  if (!adaptive_enabled_.load())
    return;
  std::string app;
  {
    std::lock_guard lock(active_app_mutex_);
    app = active_app_;
  }
  std::optional<bool> korean = session.correction();
  if (!korean || app.empty())
    return;
  std::uint64_t day = adaptive::today();
  double bias = 0.0;
  {
    std::lock_guard lock(adaptation_mutex_);
    adaptation_.record(app, *korean, day);
    bias = adaptation_.bias(app, day);
  }
  session.detector().scorer().set_bias(bias);
}

void prepare_tables() {
  // The lexicon and the models here, then their images' pages; beside them the autocorrect table, the
  // usage rules (the first word's boundary asks for them) and the digest, each on a thread of its own.
  std::future<void> correcting = std::async(std::launch::async, [] { autocorrect::builtin(); });
  std::future<void> checking = std::async(std::launch::async, [] { usage::rules(); });
  std::future<void> digesting = std::async(std::launch::async, [] { digest::prepare(); });
  detector::Shared::get();
  scorer::LanguageModel::shared();
  context::KeyboardModel::shared();
  // Their images are read in place: mapped now, the first keys do not wait for the system to map them.
  resources::map_embedded_images();
  digesting.get();
  checking.get();
  correcting.get();
}

}  // namespace gareum::engine
