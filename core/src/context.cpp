// Context key model: the reader of the embedded model and the interpolated Witten-Bell estimate.
#include "context.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>

#include "fault.h"
#include "resources.h"

// Tells how much more a run of keys looks like Korean typing than like English, from n-gram counts
// of both. shared() builds the model once, from a table image or else from packed text, and both
// ways end in check_model(). Keys become small codes, codes become ids, and estimate() blends the
// counts found under those ids from the shortest context to the longest. margin() adds up the log
// ratio of the two sides key by key and keeps recent sums per thread, so that a word growing by
// one key costs one more step.
GAREUM_EMBEDDED(context_keys_tsv_gz)
GAREUM_TABLE_IMAGE(context_keys_image)

namespace gareum::context {
namespace {

// Sizes the code array in margin(), so longer key texts must be turned away before it is filled.
constexpr std::size_t kMaxKeys = 64;

[[noreturn]] void invalid(const std::string& detail) {
  throw EngineFault("invalid embedded context model: " + detail);
}

// from_chars takes no leading plus, so one is removed first. The number must fill the field: "12x"
// stops early and is refused, as are an empty field, a lone "+" and a value beyond 64 bits.
std::uint64_t unsigned_field(std::string_view field) {
  if (!field.empty() && field.front() == '+')
    field.remove_prefix(1);
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (field.empty() || error != std::errc() || end != field.data() + field.size())
    invalid("bad number " + std::string(field));
  return value;
}

// from_chars also accepts "inf" and "nan" here; check_model() turns those away for the thresholds.
double decimal_field(std::string_view field) {
  if (!field.empty() && field.front() == '+')
    field.remove_prefix(1);
  double value = 0.0;
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (field.empty() || error != std::errc() || end != field.data() + field.size())
    invalid("bad number " + std::string(field));
  return value;
}

// At most kinds + 4 fields are read; the rest of a line is ignored.
std::size_t split_tabs(std::string_view line, std::array<std::string_view, 5>& fields) {
  // Returns how many fields were set. Those beyond the count keep what an earlier line left in
  // them, so callers must check the count before reading.
  std::size_t count = 0;
  std::size_t start = 0;
  while (count < fields.size()) {
    std::size_t tab = line.find('\t', start);
    fields[count++] =
        line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
    if (tab == std::string_view::npos)
      break;
    start = tab + 1;
  }
  return count;
}

// The side indexes KeyboardModel::models directly, hence the limit to 0 and 1.
int side_field(std::string_view field) {
  std::uint64_t side = unsigned_field(field);
  if (side > 1)
    invalid("side " + std::string(field));
  return static_cast<int>(side);
}

void need(std::size_t count, std::size_t wanted) {
  if (count < wanted)
    invalid("missing field");
}

void check(bool condition, const char* text) {
  if (!condition)
    throw EngineFault(std::string("assertion failed: ") + text);
}

// What every model must hold, read from text or from an image.
void check_model(const KeyboardModel& model) {
  // The upper bound also protects margin(): its history holds at most order - 1 codes between
  // steps and one more during a step, which must fit in eight places.
  check(model.order >= 3 && model.order <= 5, "order >= 3 && order <= 5");
  check(model.models[0].contexts.contains(kRoot) && model.models[1].contexts.contains(kRoot),
        "both sides contain the root context");
  check(std::isfinite(model.prefix_thresholds[0]) && model.prefix_thresholds[0] > 0.0 &&
            std::isfinite(model.prefix_thresholds[1]) && model.prefix_thresholds[1] > 0.0,
        "prefix thresholds are finite and positive");
}

resources::Lazy<KeyboardModel> MODEL;

}  // namespace

// The ids in the model are built from these numbers, so changing one would make its counts
// unreachable. Capitals other than these seven have no code, and a key text holding one gets no
// margin.
std::optional<std::uint8_t> key_code(char key) {
  if (key >= 'a' && key <= 'z')
    return static_cast<std::uint8_t>(key - 'a' + 1);
  switch (key) {
    case 'R':
      return 27;
    case 'E':
      return 28;
    case 'Q':
      return 29;
    case 'T':
      return 30;
    case 'W':
      return 31;
    case 'O':
      return 32;
    case 'P':
      return 33;
    default:
      return std::nullopt;
  }
}

KeyboardModel KeyboardModel::parse(std::string_view text) {
  KeyboardModel model;
  // Shared by all lines to save work; need() keeps a short line from reading the fields of the
  // line before.
  std::array<std::string_view, 5> fields;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t newline = text.find('\n', start);
    std::string_view line =
        text.substr(start, newline == std::string_view::npos ? std::string_view::npos : newline - start);
    start = newline == std::string_view::npos ? text.size() : newline + 1;
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (line.empty() || line.front() == '#')
      continue;
    std::size_t count = split_tabs(line, fields);
    if (fields[0].size() != 1)
      invalid("record kind " + std::string(fields[0]));
    switch (fields[0][0]) {
      case 'O':
        need(count, 2);
        // Limited before the cast to a narrower type. Otherwise 4294967300 would wrap round to 4
        // and pass as a valid order; as 1000 it is refused by check_model().
        model.order = static_cast<unsigned>(std::min<std::uint64_t>(unsigned_field(fields[1]), 1000));
        break;
      case 'T':
        need(count, 3);
        if (fields[1] == "prefix_en")
          model.prefix_thresholds[0] = decimal_field(fields[2]);
        else if (fields[1] == "prefix_ko")
          model.prefix_thresholds[1] = decimal_field(fields[2]);
        else
          invalid("threshold " + std::string(fields[1]));
        break;
      case 'N': {
        need(count, 4);
        int side = side_field(fields[1]);
        std::uint64_t id = unsigned_field(fields[2]);
        std::uint64_t value = unsigned_field(fields[3]);
        // Ids start from kRoot, so 0 names no n-gram. The count is stored in 32 bits and is
        // refused here rather than cut. A repeated id replaces the earlier value.
        if (id == 0 || value > UINT32_MAX)
          invalid("count record");
        model.models[side].counts.insert_or_assign(id, static_cast<std::uint32_t>(value));
        break;
      }
      case 'C': {
        need(count, 5);
        int side = side_field(fields[1]);
        std::uint64_t id = unsigned_field(fields[2]);
        std::uint64_t total = unsigned_field(fields[3]);
        std::uint64_t types = unsigned_field(fields[4]);
        // Only the number of distinct followers is held in 32 bits; the total keeps all 64.
        if (id == 0 || types > UINT32_MAX)
          invalid("context record");
        model.models[side].contexts.insert_or_assign(id,
                                                     ContextCount{total, static_cast<std::uint32_t>(types)});
        break;
      }
      default:
        invalid("record kind " + std::string(fields[0]));
    }
  }
  // Checked after the last line, since the records may come in any order and a missing one shows
  // only at the end.
  check_model(model);
  return model;
}

constexpr std::string_view kImageMagic = "Gareum context key model image 1";

// The order of these writes is the format: from_image() must read the same fields in the same
// order and widths. The order number is widened to 64 bits so that its size does not depend on the
// platform's `unsigned`.
std::string KeyboardModel::image() const {
  resources::ImageWriter image(kImageMagic);
  image.put(static_cast<std::uint64_t>(order));
  image.put(prefix_thresholds);
  for (const SideModel& side : models) {
    side.counts.write(image);
    side.contexts.write(image);
  }
  return image.take();
}

// The tables refer to `bytes` instead of copying them, so the bytes must outlive the model. An
// image goes through the same checks as the text.
KeyboardModel KeyboardModel::from_image(std::string_view bytes) {
  resources::ImageReader image(bytes, kImageMagic);
  KeyboardModel model;
  model.order = static_cast<unsigned>(image.get<std::uint64_t>());
  model.prefix_thresholds = image.get<std::array<double, 2>>();
  for (SideModel& side : model.models) {
    side.counts = IdMap<std::uint32_t>::read(image);
    side.contexts = IdMap<ContextCount>::read(image);
  }
  image.finish();
  check_model(model);
  return model;
}

const KeyboardModel& KeyboardModel::shared() {
  return *MODEL.get([] {
    // The image made at build time from the same text, when the program has it.
    if (std::optional<std::string_view> image = image_context_keys_image())
      return std::make_shared<const KeyboardModel>(from_image(*image));
    return std::make_shared<const KeyboardModel>(parse(resources::gunzip(embedded_context_keys_tsv_gz())));
  });
}

namespace {

// The ids of the contexts made of the last 1, 2, ... codes of the history, up to order - 1 of them.
std::size_t context_ids(unsigned order,
                        std::span<const std::uint8_t> history,
                        std::array<std::uint64_t, 8>& ids) {
  // The test for order 0 keeps order - 1 from wrapping round to a huge unsigned number.
  std::size_t longest = std::min<std::size_t>({history.size(), order > 0 ? order - 1 : 0, ids.size()});
  std::uint64_t context = kRoot;
  std::uint64_t place = 1;
  // Works from the newest code back. For codes 1, 2 the first id is 1 + 63 + 2 = 66, which is 64 +
  // 2, and the second is 66 + 64 * (63 + 1) = 4162, which is 4096 + 64 + 2. The leading 1 marks
  // the length, so contexts of different lengths cannot share an id.
  for (std::size_t k = 1; k <= longest; ++k) {
    // One more, older code in front: the leading 1 moves up one base-64 digit.
    context += place * (63 + history[history.size() - k]);
    place *= 64;
    ids[k - 1] = context;
  }
  return longest;
}

// P(code | history), interpolated from the root up, given the history's context ids.
double estimate(const SideModel& model,
                double root_total,
                const std::array<std::uint64_t, 8>& ids,
                std::size_t contexts,
                std::uint8_t code) {
  auto count_of = [&](std::uint64_t id) {
    const std::uint32_t* found = model.counts.find(id);
    return found ? static_cast<double>(*found) : 0.0;
  };
  // Starts with no context. Every code gets half a count extra, and the 34 codes that can follow
  // (33 keys and the word end) make 34 * 0.5 = 17 in the divisor. No probability is 0, so the
  // ratio and its logarithm in margin() stay defined.
  double p = (count_of(kRoot * 64 + code) + 0.5) / (root_total + 17.0);
  for (std::size_t k = 0; k < contexts; ++k) {
    const ContextCount* stats = model.contexts.find(ids[k]);
    // A context that was not seen has nothing to add; the estimate of the shorter ones carries
    // over.
    if (!stats)
      continue;
    double types = static_cast<double>(stats->types);
    // The shorter estimate weighs as much as the context has distinct followers. With p = 0.25, a
    // count of 6, a total of 10 and 4 followers this gives (6 + 4 * 0.25) / (10 + 4) = 0.5.
    p = (count_of(ids[k] * 64 + code) + types * p) / (static_cast<double>(stats->total) + types);
  }
  return p;
}

// Looked up apart from estimate() so that margin() does it once per side and not once per key.
double root_total(const SideModel& model) {
  const ContextCount* root = model.contexts.find(kRoot);
  return root ? static_cast<double>(root->total) : 0.0;
}

}  // namespace

double KeyboardModel::probability(int side, std::span<const std::uint8_t> history, std::uint8_t code) const {
  std::array<std::uint64_t, 8> ids;
  std::size_t contexts = context_ids(order, history, ids);
  return estimate(models[side], root_total(models[side]), ids, contexts, code);
}

namespace {

// Where a margin sum stood after some keys: resumed when the next key text extends those keys.
struct Progress {
  // Carries the state after `keys` without the word end. The margin at that point is sum +
  // log10(ratio), and history holds the last `held` codes, oldest first, beginning with the word
  // start.
  std::uint64_t model = 0;  // 0: nothing kept
  std::string keys;
  double sum = 0.0;
  double ratio = 1.0;
  std::array<std::uint8_t, 8> history{kWordStart};
  std::size_t held = 1;
};

}  // namespace

std::optional<double> KeyboardModel::margin(std::string_view keys, bool with_end) const {
  if (keys.empty() || keys.size() > kMaxKeys)
    return std::nullopt;
  std::array<std::uint8_t, kMaxKeys + 1> codes;
  std::size_t length = 0;
  // All keys are translated before any memory is touched, so a key without a code leaves nothing
  // half done.
  for (char key : keys) {
    auto code = key_code(key);
    if (!code)
      return std::nullopt;
    codes[length++] = *code;
  }
  // The detector asks for every prefix of the word being typed, several times per key: the sum
  // goes on from the longest kept prefix, with the very same steps, so the value is the same.
  thread_local std::array<Progress, 4> kept;
  thread_local std::size_t oldest = 0;
  Progress state;
  // Kept sums are matched by the model's identity as well, since two models give the same keys
  // different margins.
  state.model = identity.value();
  for (const Progress& p : kept)
    if (p.model == state.model && p.keys.size() <= keys.size() && p.keys.size() > state.keys.size() &&
        keys.starts_with(p.keys))
      state = p;
  double english_root = root_total(models[0]);
  double korean_root = root_total(models[1]);
  std::array<std::uint64_t, 8> ids;
  auto step = [&](Progress& p, std::size_t i, std::uint8_t code) {
    std::size_t contexts = context_ids(order, {p.history.data(), p.held}, ids);
    // A ratio stays within 1e-30..1e30 (probabilities are at least 1e-30 for any sane total),
    // so eight of them multiply without overflow before one logarithm.
    p.ratio *= estimate(models[1], korean_root, ids, contexts, code) /
               estimate(models[0], english_root, ids, contexts, code);
    // Counted from the start of the word and not from where the sum was resumed. The logarithms
    // then fall on the same keys either way, and rounding cannot make the results differ.
    if (i % 8 == 7) {
      p.sum += std::log10(p.ratio);
      p.ratio = 1.0;
    }
    // The code is added after it was estimated, so it serves only as context for the next ones. At
    // order 4 a fourth code pushes the oldest out and three remain.
    p.history[p.held++] = code;
    if (p.held >= order) {
      std::copy(p.history.begin() + 1, p.history.begin() + p.held, p.history.begin());
      --p.held;
    }
  };
  for (std::size_t i = state.keys.size(); i < length; ++i)
    step(state, i, codes[i]);
  // Kept before the word end is added: a longer word continues from its last key, not from an end.
  // Key texts already in memory are not stored twice, and the four slots are replaced in turn.
  if (state.keys.size() < length) {
    Progress& slot = kept[oldest];
    oldest = (oldest + 1) % kept.size();
    slot = state;
    slot.keys.assign(keys);
  }
  if (with_end)
    step(state, length, kWordEnd);
  return state.sum + std::log10(state.ratio);
}

}  // namespace gareum::context
