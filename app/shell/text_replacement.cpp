// The text-replacement cache over the spell checker's list, its status line and settings pane.
#include "shell/text_replacement.h"

#include "input/replacement_table.h"
#include "platform/key_path.h"
#include "platform/main_queue.h"
#include "platform/spell_replacements.h"
#include "platform/utf16.h"
#include "platform/workspace.h"
#include "settings/settings.h"

namespace gareum::app {
namespace {

class TableLookup final : public ReplacementLookup {
 public:
  explicit TableLookup(const ReplacementTable::Pairs& pairs) : table_(pairs) {}
  std::vector<ReplacementMatch> matches(const std::u16string& text) const override {
    return table_.matches(text);
  }
  std::vector<ReplacementMatch> matchesAtEnd(const std::u16string& text) const override {
    return table_.matchesAtEnd(text);
  }
  const std::vector<std::string>& shortcuts() const override { return table_.shortcuts(); }

 private:
  ReplacementTable table_;
};

}  // namespace

TextReplacement::TextReplacement(Builder build) : build_(std::move(build)) {}

std::shared_ptr<const ReplacementLookup> TextReplacement::buildTable(const Source& source) {
  ReplacementTable::Pairs pairs;
  for (const auto& [shortcut, with] : source)
    pairs.emplace(platform::toUTF16(shortcut), platform::toUTF16(with));
  return std::make_shared<TableLookup>(pairs);
}

bool TextReplacement::systemEnabled() {
  return platform::spellReplacements().automaticTextReplacementEnabled();
}

std::size_t TextReplacement::count() {
  return platform::spellReplacements().userReplacements().size();
}

bool TextReplacement::answers(const std::u16string& text) const {
  return Settings::textReplacement() && systemEnabled() && !text.empty();
}

std::vector<ReplacementMatch> TextReplacement::matches(const std::u16string& text) {
  if (!answers(text))
    return {};
  return table()->matches(text);
}

GAREUM_KEY_PATH std::vector<ReplacementMatch> TextReplacement::matchesAtEnd(const std::u16string& text) {
  if (!Settings::textReplacement() || text.empty())
    return {};
  // A fresh table that finds nothing answers without the system switch, which is read from its file.
  if (cached_ && platform::uptime() - cached_->at < 1.0) {
    std::vector<ReplacementMatch> found = cached_->table->matchesAtEnd(text);
    if (found.empty() || systemEnabled())
      return found;
    return {};
  }
  if (!systemEnabled())
    return {};
  return table()->matchesAtEnd(text);
}

std::vector<std::string> TextReplacement::shortcuts() {
  std::shared_ptr<const std::vector<std::string>> list = sharedShortcuts();
  return list ? *list : std::vector<std::string>();
}

std::shared_ptr<const std::vector<std::string>> TextReplacement::sharedShortcuts() {
  if (!Settings::textReplacement() || !systemEnabled())
    return nullptr;
  std::shared_ptr<const ReplacementLookup> lookup = table();
  return {lookup, &lookup->shortcuts()};  // lives as long as the table
}

std::string TextReplacement::status() {
  if (!systemEnabled())
    return "시스템 설정에서 텍스트 대치가 꺼져 있어 바꾸지 않습니다";
  return "시스템 목록 " + std::to_string(count()) + "개";
}

void TextReplacement::openSystemSettings() {
  platform::workspace().openURL(settingsAddress);
}

std::shared_ptr<const ReplacementLookup> TextReplacement::table() {
  const double now = platform::uptime();
  if (cached_ && now - cached_->at < 1.0)
    return cached_->table;
  std::shared_ptr<const Source> source = platform::spellReplacements().sharedReplacements();
  auto same = [&](const std::shared_ptr<const Source>& other) {
    return other == source || *other == *source;
  };
  std::shared_ptr<const ReplacementLookup> table;
  if (cached_ && same(cached_->source)) {
    table = cached_->table;
  } else {
    {
      std::lock_guard lock(prepared_->mutex);
      if (prepared_->table && same(prepared_->source))
        table = prepared_->table;
      prepared_->table.reset();
      prepared_->source.reset();
    }
    if (!table)
      table = build_(*source);
  }
  cached_ = Cached{table, std::move(source), now};
  return table;
}

std::function<void()> TextReplacement::preparation() {
  return [prepared = prepared_, build = build_] {
    std::shared_ptr<const Source> source = platform::spellReplacements().sharedReplacements();
    std::shared_ptr<const ReplacementLookup> table = build(*source);
    std::lock_guard lock(prepared->mutex);
    prepared->source = std::move(source);
    prepared->table = std::move(table);
  };
}

}  // namespace gareum::app
