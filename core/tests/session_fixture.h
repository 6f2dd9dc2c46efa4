// Small detectors for the session and composition tests, and a stand-in document that applies responses.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "detector.h"
#include "prefs.h"
#include "scorer.h"
#include "session.h"
#include "unicode.h"

namespace gareum::test {

// An English letter table of zeros: every letter text scores 0.
inline std::string zero_english() {
  std::string text = "# English fixture\n^";
  for (int i = 0; i < 27; ++i)
    text += " 0";
  text += "\n";
  for (char row = 'a'; row <= 'z'; ++row) {
    text += row;
    for (int i = 0; i < 27; ++i)
      text += " 0";
    text += "\n";
  }
  return text;
}

struct Models {
  double syllable_margin = 3.0;  // the scorer's margin of "rk" (가)
  bool korean_keys = false;      // the key model favours Korean keys strongly; else it is neutral
};

// A detector on a small lexicon: 한글 and 사랑 listed as Korean words, hello and world as English.
inline std::shared_ptr<detector::Detector> fixture_detector(
    Models models = {},
    std::shared_ptr<prefs::WordPreferences> preferences = std::make_shared<prefs::WordPreferences>()) {
  static const auto lexicon = std::make_shared<const detector::Shared>(
      detector::Shared::build_from("hello the world good\n", {"한글", "사랑"}, {"hello", "world"}));
  auto scorer = std::make_shared<const scorer::LanguageModel>(scorer::LanguageModel::parse(
      "U 가 -2 -0.5\nB ^가 " + std::to_string(models.syllable_margin) + "\nB 가$ 0\n", zero_english()));
  std::string keys = "O\t4\nT\tprefix_en\t1\nT\tprefix_ko\t1\n";
  keys +=
      models.korean_keys ? "C\t0\t1\t1000000000\t1\nC\t1\t1\t0\t1\n" : "C\t0\t1\t100\t1\nC\t1\t1\t100\t1\n";
  auto key_model = std::make_shared<const context::KeyboardModel>(context::KeyboardModel::parse(keys));
  return std::make_shared<detector::Detector>(
      detector::Detector::with_models("/home/user", std::move(preferences), lexicon, scorer, key_model));
}

// The text field as the front end keeps it: committed text before the caret and the marked text.
class Document {
 public:
  explicit Document(session::Session& session) : session_(session) {}

  // Keys as text: each character is a key; {space} {bs} {switch} {cand} {esc} {enter} {tab} {nav}
  // {shortcut} {other} are named keys, and a plain space is Space.
  void type(std::string_view keys) {
    using Kind = session::Key::Kind;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == ' ') {
        press(session::Key::named(Kind::space));
        continue;
      }
      if (keys[i] != '{' || keys.find('}', i) == std::string_view::npos) {
        press(session::Key::of(keys[i]));
        continue;
      }
      std::size_t end = keys.find('}', i);
      std::string_view name = keys.substr(i + 1, end - i - 1);
      i = end;
      static const std::pair<std::string_view, Kind> kNames[] = {
          {"space", Kind::space},    {"bs", Kind::backspace},   {"switch", Kind::switch_},
          {"cand", Kind::candidate}, {"esc", Kind::escape},     {"enter", Kind::enter},
          {"tab", Kind::tab},        {"nav", Kind::navigation}, {"shortcut", Kind::shortcut},
          {"other", Kind::other}};
      for (auto [text, kind] : kNames)
        if (text == name)
          press(session::Key::named(kind));
    }
  }

  // One key; the answer is applied as the front end applies it.
  session::Response press(session::Key key) {
    session::Response response = session_.handle(key, key.character);
    apply(response, key);
    return response;
  }

  void apply(const session::Response& response, std::optional<session::Key> key = std::nullopt) {
    text_ += response.commit;
    if (response.lookback) {
      std::string old = response.lookback->old + response.commit;
      if (text_.ends_with(old)) {
        text_.resize(text_.size() - old.size());
        text_ += response.lookback->new_ + response.commit;
      } else {
        session_.forget_recent();
      }
      lookbacks_.push_back(*response.lookback);
    }
    marked_ = response.marked;
    if (!response.handled && key)
      insert(*key);
    responses_.push_back(response);
  }

  const std::string& text() const { return text_; }
  const std::string& marked() const { return marked_; }
  std::string shown() const { return text_ + marked_; }
  const std::vector<session::Reconversion>& lookbacks() const { return lookbacks_; }
  const std::vector<session::Response>& responses() const { return responses_; }
  const session::Response& last() const { return responses_.back(); }

 private:
  // What the key does when the session lets it through.
  void insert(session::Key key) {
    using Kind = session::Key::Kind;
    switch (key.kind) {
      case Kind::character:
        text_ += key.character;
        break;
      case Kind::space:
        text_ += ' ';
        break;
      case Kind::enter:
        text_ += '\n';
        break;
      case Kind::tab:
        text_ += '\t';
        break;
      case Kind::backspace: {
        std::u32string units = unicode::to_utf32(text_);
        if (!units.empty())
          units.pop_back();
        text_ = unicode::from_utf32(units);
        break;
      }
      default:
        break;
    }
  }

  session::Session& session_;
  std::string text_;
  std::string marked_;
  std::vector<session::Reconversion> lookbacks_;
  std::vector<session::Response> responses_;
};

}  // namespace gareum::test
