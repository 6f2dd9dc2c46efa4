// Every operation of the interface description through its C function, against the same operation called
// directly on a twin engine given the same calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "boundary_driver.h"
#include "gareum/engine_contract.h"

extern "C" {
// Both are defined in a C source file, so they need C linkage here; a C++ declaration would look
// for a mangled name and fail to link. The linker does not compare return types, so keep them in
// step with the C definitions by hand.
std::uint32_t boundary_c_contract_version(void);
int boundary_c_first_label_is_space(void);
}

namespace gareum::boundary::test {
namespace {

// The argument each operation gets, chosen by the argument's name so that both engines get the same.
class Samples {
 public:
  // Each engine has its own home, so "home" and "folder" differ between the two engines while
  // every other sample is equal.
  explicit Samples(std::filesystem::path home) : home_(std::move(home)) {}

  // A type not named here reaches the last branch, which compiles only if SwitchKind converts to
  // it, so a new argument type needs its own branch.
  template <class T>
  T get(std::string_view name) const {
    if constexpr (std::is_same_v<T, bool>)
      return name != "paused";  // a paused engine would pass every later key through
    else if constexpr (std::is_same_v<T, std::string>)
      return text(name);
    else if constexpr (std::is_same_v<T, std::vector<std::string>>)
      return {"gks", "한글", ""};
    else if constexpr (std::is_same_v<T, KeyKind>)
      return KeyKind::text;
    else if constexpr (std::is_same_v<T, InputMode>)
      return InputMode::auto_;
    else if constexpr (std::is_same_v<T, KeyboardKind>)
      return KeyboardKind::dubeolsik;
    else
      return SwitchKind::toggle;
  }

 private:
  // An operation that needs a text of a particular form gets it by its argument name, so renaming
  // an argument in the interface description can silently move it to the fallback text at the end.
  std::string text(std::string_view name) const {
    if (name == "folder")
      return (home_ / "Cloud").string();
    if (name == "home")
      return home_.string();
    if (name == "app")
      return "com.example.editor";
    if (name == "name")
      return "aggressive";
    if (name == "syllable")
      return "한";
    if (name == "raw" || name == "key")
      return "g";
    if (name == "keys")
      return "gksrmf";
    if (name == "device")
      return "0123456789abcdef";
    if (name == "label")
      return "Test Mac";
    if (name == "platform")
      return "macOS";
    if (name == "settings")
      return "{}";
    if (name == "seed")
      return "seed";
    return "gksrmf 한글 1,500원 text 되요";
  }

  std::filesystem::path home_;
};

// A Boolean crosses as one byte, a text as its bare bytes without a count, and everything else in
// its wire encoding. The buffers made here belong to the C function, which frees them even when it
// fails, so the caller keeps nothing to free.
template <class T>
auto lower_sample(const T& value) {
  if constexpr (std::is_same_v<T, bool>)
    return static_cast<std::uint8_t>(value ? 1 : 0);
  else if constexpr (std::is_same_v<T, std::string>)
    return buffer(value);
  else
    return encoded(value);
}

// A result as the direct call gave it, or as the C function's crossing form decodes.
template <class Result, class Call>
auto direct(Call&& call) {
  // A void result becomes a monostate, which equals every other monostate, so the comparison
  // compiles for all operations and only the status and the reference count tell anything about
  // these.
  if constexpr (std::is_void_v<Result>) {
    call();
    return std::monostate{};
  } else {
    return call();
  }
}

// Result picks the conversion, since several result types share one lowered form: a text and a
// list both arrive as an EngineBuffer. The buffer branches also free it, so a lowered result may
// be lifted only once.
template <class Result, class Lowered>
auto lifted(Lowered lowered) {
  if constexpr (std::is_same_v<Result, bool>)
    return lowered != 0;
  else if constexpr (std::is_same_v<Result, std::uint32_t> || std::is_same_v<Result, double>)
    return lowered;
  else if constexpr (std::is_same_v<Result, std::string>)
    return take(lowered);
  else
    return decoded<Result>(lowered);
}

template <class Result, class Call>
auto through(Call&& call) {
  if constexpr (std::is_void_v<Result>) {
    call();
    return std::monostate{};
  } else {
    return lifted<Result>(call());
  }
}

// The same answer from both engines; a fresh device id differs on every call and only has to be one.
template <class T>
bool same_answer(std::string_view operation, const T& expected, const T& actual) {
  // The type check has to be made at compile time, because device_id accepts only a string and the
  // branch would not compile for other results.
  if constexpr (std::is_same_v<T, std::string>) {
    if (operation == "new_sync_device_id") {
      auto device_id = [](const std::string& id) {
        return id.size() == 16 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
      };
      return device_id(expected) && device_id(actual);
    }
  }
  return expected == actual;
}

// Each argument arrives as a parenthesised pair, and putting a macro name before the pair turns it
// into that macro's argument list: (Text, raw) becomes twin_samples.get<types::Text>("raw").
#define DIRECT_ARGUMENT(argument) DIRECT_ARGUMENT_ argument
#define DIRECT_ARGUMENT_(Type, name) twin_samples.get<types::Type>(#name)
#define ABI_ARGUMENT(argument) ABI_ARGUMENT_ argument
// The trailing comma is part of the expansion, so status.get() can follow directly, even for an
// operation without arguments. The direct call has nothing after its arguments and uses
// GAREUM_EACH_COMMA instead.
#define ABI_ARGUMENT_(Type, name) lower_sample(samples.get<types::Type>(#name)),

// The C function consumes the cloned reference, so a count of 1 afterwards shows that it was given
// back. Both calls run once per expansion and in the same order, which keeps the state of the two
// engines in step; an extra call on one side would make later answers differ.
#define CHECK_OPERATION(name, front, Result, ...)                                                           \
  {                                                                                                         \
    SCOPED_TRACE(#name);                                                                                    \
    auto expected =                                                                                         \
        direct<types::Result>([&] { return twin->name(GAREUM_EACH_COMMA(DIRECT_ARGUMENT, __VA_ARGS__)); }); \
    Status status;                                                                                          \
    auto actual = through<types::Result>([&] {                                                              \
      return gareum_engine_##name(home.clone(), GAREUM_EACH(ABI_ARGUMENT, __VA_ARGS__) status.get());       \
    });                                                                                                     \
    EXPECT_EQ(status.code(), 0) << status.message();                                                        \
    EXPECT_TRUE(same_answer(#name, expected, actual));                                                      \
    EXPECT_EQ(home.references(), 1u);                                                                       \
    ++operations;                                                                                           \
  }

TEST(BoundaryAbi, EveryOperationAnswersWhatTheEngineObjectAnswers) {
  HandleHome home;
  engine::test::EngineHome twin_home;
  std::shared_ptr<engine::Engine> twin = twin_home.open();
  // The inner home() is the EngineHome and the outer one its path.
  Samples samples(home.home().home());
  Samples twin_samples(twin_home.home());
  int operations = 0;
  // Twice: the first pass changes the state that the second reads.
  for (int pass = 0; pass < 2; ++pass) {
    // Starting again in each pass makes the final count that of one pass, 87 and not 174.
    operations = 0;
    GAREUM_ENGINE_OPERATIONS(CHECK_OPERATION)
  }
  // This guards against an operation dropping out of the list unnoticed; adding one to the
  // description means raising the number.
  EXPECT_EQ(operations, 87);
}

TEST(BoundaryAbi, KeyboardPreviewLabelsNeedNoEngine) {
  for (KeyboardKind keyboard :
       {KeyboardKind::dubeolsik, KeyboardKind::sebeolsik390, KeyboardKind::sebeolsikFinal}) {
    // No handle is passed and no engine is opened, so the labels must come from the keyboard
    // argument alone.
    Status status;
    auto labels = decoded<std::vector<std::string>>(
        gareum_engine_keyboard_preview_labels(encoded(keyboard), status.get()));
    EXPECT_EQ(status.code(), 0);
    EXPECT_EQ(labels, engine::keyboard_preview_labels(keyboard));
    EXPECT_EQ(labels.size(), 95u);
  }
}

TEST(BoundaryAbi, ThePublicHeaderServesPlainC) {
  // Asked through the C declarations, this must agree with the 31 that the C++ test below reads
  // from the same export.
  EXPECT_EQ(boundary_c_contract_version(), 31u);
  // The C side decodes the bytes by hand: a four-byte count ending in 95, a four-byte length
  // ending in 1, then the space at index 8.
  EXPECT_TRUE(boundary_c_first_label_is_space());
}

TEST(BoundaryAbi, ContractVersionAndChecksumsComeFromTheDescription) {
  EXPECT_EQ(gareum_engine_contract_version(), 31u);
  // The signature is spelled out as text, so the kind of export, each type, each argument name,
  // their order and the result all enter the checksum. Changing the description makes this fail
  // until the literal is changed too.
  EXPECT_EQ(gareum_engine_checksum_handle(),
            contract::checksum("operation handle((KeyKind, kind), (Text, raw), (Text, key)) -> KeyResult"));
  EXPECT_EQ(gareum_engine_checksum_new(),
            contract::checksum("constructor new((Text, home), (Text, store_path)) -> Handle"));
  EXPECT_EQ(gareum_engine_checksum_keyboard_preview_labels(),
            contract::checksum("function keyboard_preview_labels((KeyboardKind, keyboard)) -> TextList"));
  // Without arguments the parentheses stay empty, and a void result is written as Nothing.
  EXPECT_EQ(gareum_engine_checksum_prepare_tables(),
            contract::checksum("function prepare_tables() -> Nothing"));
  // A signature that differs in a type or in the order of its arguments has another checksum.
  EXPECT_NE(contract::checksum("operation handle((KeyKind, kind), (Text, key), (Text, raw)) -> KeyResult"),
            gareum_engine_checksum_handle());
  // Only the result type differs here, Text in place of KeyResult.
  EXPECT_NE(contract::checksum("operation handle((KeyKind, kind), (Text, raw), (Text, key)) -> Text"),
            gareum_engine_checksum_handle());
}

}  // namespace
}  // namespace gareum::boundary::test
