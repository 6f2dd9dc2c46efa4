// The AI page: the menu entry, the provider with its search, and the model, server address, key and
// local probe.
#include "settings_window/settings_sections.h"

namespace gareum::app {

namespace {

// Draws the AI settings from the model and writes each change straight back to it. The first
// drawing starts a provider search if the model has no providers yet; body then lists whatever the
// model holds at that moment, so found providers show up at a later drawing. A provider's row
// joins its label with its detail, or with a mark in place of the detail if it is unavailable. The
// stored choice is the provider's id, or "auto", never its position in the menu.
std::string providerRow(const AIProviderClient::Provider& provider) {
  if (!provider.available)
    return provider.label + " · 없음";
  return provider.detail.empty() ? provider.label : provider.label + " · " + provider.detail;
}

}  // namespace

void AISection::drawn(ui::Node&) {
  if (appeared_)
    return;
  // Set before the search starts, so later drawings do not search again even if the list stays
  // empty; after that only the button does.
  appeared_ = true;
  if (model_.aiProviders.get().empty())
    model_.reloadAIProviders();
}

std::unique_ptr<ui::Node> AISection::body(ViewContext& context) {
  SettingsModel& model = model_;
  auto form = ui::form();
  auto section = ui::section("AI로 다듬기 (선택한 글)");
  section->add(toggleRow(
      Name{
          "입력 메뉴에 ‘AI로 다듬기’ 보이기", "선택한 글을 패널에서 ‘다듬기’를 누를 때만 보냅니다",
          "입력 중 자동 호출·학습·원문 저장은 없습니다. 구독 CLI(Claude Code·Codex)는 이 기기에서 실행되지만 "
          "글은 "
          "그 서비스의 서버로 가며 구독 요금 안에서 처리됩니다. 이 기기 주소의 서버(Ollama 등)는 다른 곳으로 "
          "중계하는지 확인할 수 없어 처리 위치 미확인으로 보고, 원격처럼 제공자마다 동의한 뒤에만 보냅니다. "
          "API "
          "키 제공자는 사용량만큼 과금됩니다. 결과는 제안이며 ‘바꾸기’를 눌러야 들어갑니다. 숫자·부정·언어가 "
          "달라지면 경고로 표시합니다."}
          .body(context),
      "aiEnabled", model.aiEnabled.binding()));

  std::vector<std::string> titles = {
      "자동 — 동의한 제공자 안에서만: 설치된 구독 CLI → 이 기기 주소의 서버 → 내 키"};
  // Runs parallel to titles: position 0 is "auto" and provider k sits at k + 1. Add to both lists
  // together, or the menu stores the wrong id.
  std::vector<std::string> tags = {"auto"};
  for (const AIProviderClient::Provider& provider : model.aiProviders.get()) {
    titles.push_back(providerRow(provider));
    tags.push_back(provider.id);
  }
  // Stays -1 when the stored id is not in the list, for instance before the providers are found;
  // the stored choice is left as it is.
  int selected = -1;
  for (std::size_t index = 0; index < tags.size(); ++index)
    if (tags[index] == model.aiProvider.get())
      selected = static_cast<int>(index);
  auto picker = ui::popUp(titles, selected);
  picker->text = "제공자";
  picker->identifier = "aiProvider";
  ui::Node* pickerNode = picker.get();
  // The closure keeps its own copy of tags, so an index is read against the list this menu was
  // built from even if a new search has changed the model's providers since.
  picker->action = [pickerNode, tags, &model] {
    int index = pickerNode->choice().selected;
    if (index >= 0 && index < static_cast<int>(tags.size()))
      model.aiProvider = tags[index];
  };
  section->add(std::move(picker));
  auto status = ui::label(model.aiStatus.get(), ui::styleFont(ui::TextStyle::callout), ui::Colour::secondary);
  status->identifier = "aiStatus";
  status->grows = true;
  auto statusRow =
      row(8, std::move(status), ui::button("제공자 다시 찾기", [&model] { model.reloadAIProviders(); }));
  statusRow->fill = true;
  section->add(std::move(statusRow));
  form->add(std::move(section));

  Advanced advanced;
  // An empty text counts as unchanged; the probe counts when it is switched off.
  advanced.changed = count(!model.aiModel.get().empty(), !model.aiBaseURL.get().empty(),
                           !model.aiAPIKey.get().empty(), !model.aiProbeLocal.get());
  advanced.content.push_back(textInput("모델 (비우면 제공자 기본값 · 예: haiku, gpt-6-astra, qwen3.5:4b)",
                                       "aiModel", model.aiModel.binding()));
  advanced.content.push_back(
      textInput("OpenAI 호환 주소 (예: http://127.0.0.1:11434/v1 · https://api.openai.com/v1)", "aiBaseURL",
                model.aiBaseURL.binding()));
  auto key = ui::secureField("API 키 (Anthropic 또는 OpenAI 호환 · 키체인에만 저장)");
  key->identifier = "aiAPIKey";
  key->text = model.aiAPIKey.get().reveal();
  key->grows = true;
  ui::Node* keyNode = key.get();
  // Typing only updates the model's key; saveAPIKey is called by the field's action and by the
  // button.
  key->field().changed = [keyNode, &model] { model.aiAPIKey = platform::Secret(keyNode->text); };
  key->action = [&model] { model.saveAPIKey(); };
  auto keyRow = row(8, std::move(key), ui::button("키 저장", [&model] { model.saveAPIKey(); }));
  keyRow->fill = true;
  advanced.content.push_back(std::move(keyRow));
  advanced.content.push_back(
      plainToggle("이 기기의 로컬 서버 탐지 (Ollama 11434 · LM Studio 1234 · llama-server 9931/8080)",
                  "aiProbeLocal", model.aiProbeLocal.binding()));
  form->add(advanced.body(context));
  return form;
}

}  // namespace gareum::app
