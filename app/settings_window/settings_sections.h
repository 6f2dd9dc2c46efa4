// The input and switch-key pages of the settings window.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "settings_window/correction_sheet.h"
#include "settings_window/key_recorder.h"
#include "settings_window/settings_blocks.h"
#include "settings_window/settings_page_neighbours.h"

namespace gareum::app {

// The display name of an input mode.
std::string modeName(InputMode mode);

// The page of the tab `input`: layout with its preview, candidates and deleting, and the advanced
// input details.
class InputSection : public SettingsSection {
 public:
  explicit InputSection(SettingsModel& model) : model_(model) {}
  std::unique_ptr<ui::Node> body(ViewContext& context) override;

 private:
  SettingsModel& model_;
};

// The first page, and the first step of the first-run setup (`setup`): switching style, switch keys
// and their safeguards.
class SwitchKeysSection : public SettingsSection {
 public:
  // The row that records a command's shortcut into the model's bindings.
  using KeyRecorder =
      std::function<std::unique_ptr<ui::Node>(Command command, std::string title, SettingsModel& model)>;

  SwitchKeysSection(SettingsModel& model, bool setup, KeyRecorder recorder = {});
  std::unique_ptr<ui::Node> body(ViewContext& context) override;

  // A row that shows and clears the shortcut, for windows without a recorder.
  static std::unique_ptr<ui::Node> shortcutRow(Command command, std::string title, SettingsModel& model);

 private:
  SettingsModel& model_;
  bool setup_;
  KeyRecorder recorder_;
};

// The correction page: the corrections made at commit with their tables, the trial of a phrase, the
// personal dictionary file and, advanced, the packs and the subscription.
class CorrectionSection : public SettingsSection {
 public:
  CorrectionSection(SettingsModel& model, PageNeighbours& pages);
  ~CorrectionSection() override;
  std::unique_ptr<ui::Node> body(ViewContext& context) override;

  // The phrase: autocorrect, then spacing, then the system replacements from the last one back.
  std::string trialOf(std::string phrase);
  // "단어 팩: …": the engine's pack counts and the number of system replacements.
  std::string countsLine();

 private:
  void openSheet(CorrectionSource source);
  void closeSheet();

  SettingsModel& model_;
  PageNeighbours& pages_;
  std::string trial_ = "됬다 할수있다";
  std::string trialResult_;
  std::unique_ptr<CorrectionSourceView> sheetView_;
  std::unique_ptr<ui::Node> sheetWindow_;
  std::shared_ptr<CorrectionSection*> self_;
};

// The keys page: the command shortcuts as recorder rows, paired brackets and extended hanja.
class KeysSection : public SettingsSection {
 public:
  KeysSection(SettingsModel& model, KeyRecording& recording) : model_(model), recording_(recording) {}
  std::unique_ptr<ui::Node> body(ViewContext& context) override;

 private:
  SettingsModel& model_;
  KeyRecording& recording_;
};

// The applications page: where the input method stays off, Esc for vi, the kept tendencies, and the
// application profiles.
class AppsSection : public SettingsSection {
 public:
  AppsSection(SettingsModel& model, PageNeighbours& pages) : model_(model), pages_(pages) {}
  std::unique_ptr<ui::Node> body(ViewContext& context) override;

  // The regular running applications with a bundle identifier and no profile, sorted by name.
  std::vector<std::pair<std::string, std::string>> runningApps() const;

 private:
  SettingsModel& model_;
  PageNeighbours& pages_;
};

// The first section of the dictionary page: personal expressions and Tab completion.
class PersonalExpressionsSection : public SettingsSection {
 public:
  PersonalExpressionsSection(SettingsModel& model, PageNeighbours& pages) : model_(model), pages_(pages) {}
  std::unique_ptr<ui::Node> body(ViewContext& context) override;

 private:
  SettingsModel& model_;
  PageNeighbours& pages_;
};

// The dictionary page: the registered words with their add row, backups and resets, the list texts,
// bundles, and the earlier learning records in pages.
class DictionarySection : public SettingsSection {
 public:
  static constexpr int pageSize = 20;

  DictionarySection(SettingsModel& model, PageNeighbours& pages) : model_(model), pages_(pages) {}
  std::unique_ptr<ui::Node> body(ViewContext& context) override;

  // The learned words that pass the filter, in the model's order.
  std::vector<LearnedItem> shown() const;
  static std::string dictionaryID(const LearnedItem& item);

 private:
  std::unique_ptr<ui::Node> registered(ViewContext& context);
  std::unique_ptr<ui::Node> learned(ViewContext& context);
  void put();

  SettingsModel& model_;
  PageNeighbours& pages_;
  std::string filter_;
  int page_ = 0;
  std::string word_;
  bool korean_ = true;
  std::optional<ManualWord> editing_;
};

// The sync page: the switch, the folder, the status and this device's name and file.
class SyncSection : public SettingsSection {
 public:
  explicit SyncSection(SettingsModel& model) : model_(model) {}
  std::unique_ptr<ui::Node> body(ViewContext& context) override;

 private:
  SettingsModel& model_;
};

// The AI page: the menu entry, the provider and its search, and the model, address, key and probe.
class AISection : public SettingsSection {
 public:
  explicit AISection(SettingsModel& model) : model_(model) {}
  std::unique_ptr<ui::Node> body(ViewContext& context) override;
  // Coming on screen with an empty catalogue searches for providers.
  void drawn(ui::Node& content) override;

 private:
  SettingsModel& model_;
  bool appeared_ = false;
};

// The tools page: keep-awake and the Hangul tools' note.
class ToolsSection : public SettingsSection {
 public:
  explicit ToolsSection(SettingsModel& model) : model_(model) {}
  std::unique_ptr<ui::Node> body(ViewContext& context) override;

 private:
  SettingsModel& model_;
};

// The three modes with whether their input sources are added, and the Keyboard pane's button.
struct IconsRows {
  SettingsModel& model;
  std::vector<std::unique_ptr<ui::Node>> body(ViewContext& context) const;
};

// The same rows under their own heading, for the first-run setup.
struct IconsSection {
  SettingsModel& model;
  std::unique_ptr<ui::Node> body(ViewContext& context) const;
};

// The display page: mode notice, candidate window, updates and, advanced, icons and diagnostics.
class DisplaySection : public SettingsSection {
 public:
  DisplaySection(SettingsModel& model, PageNeighbours& pages) : model_(model), pages_(pages) {}
  std::unique_ptr<ui::Node> body(ViewContext& context) override;

 private:
  SettingsModel& model_;
  PageNeighbours& pages_;
};

// The about page: identity, source links, licence and the version line to copy.
class AboutSection : public SettingsSection {
 public:
  AboutSection(SettingsModel& model, PageNeighbours& pages) : model_(model), pages_(pages) {}
  std::unique_ptr<ui::Node> body(ViewContext& context) override;

 private:
  SettingsModel& model_;
  PageNeighbours& pages_;
};

}  // namespace gareum::app
