// Hashing of the engine records over every field in declaration order.
#include "engine/engine_records.h"

#include <type_traits>

#include "gareum/engine_interface.h"

namespace gareum::app {
namespace {

// The old seed is shifted and fed back in, so the result depends on order: the same values mixed
// the other way round generally give another hash.
void mix(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15u + (seed << 6) + (seed >> 2);
}

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};

template <class T>
void mixValue(std::size_t& seed, const T& value) {
  if constexpr (IsList<T>::value) {
    mix(seed, value.size());  // so that ["ab"] and ["a", "b"] differ
    for (const auto& element : value)
      mixValue(seed, element);
  } else if constexpr (std::is_class_v<T> && !std::is_same_v<T, std::string>) {
    // A nested record goes through its own hashValue. A string is a class too, but the test above
    // leaves it to std::hash.
    mix(seed, hashValue(value));
  } else {
    mix(seed, std::hash<T>{}(value));
  }
}

}  // namespace

// Each field arrives as a parenthesised triple, so placing it after the macro name below turns it
// into that macro's argument list.
#define GAREUM_APP_HASH_FIELD(field) GAREUM_APP_HASH_FIELD_ field
#define GAREUM_APP_HASH_FIELD_(Type, engine_name, name)                        \
  static_assert(std::is_same_v<decltype(record.name), types::Type>,            \
                "the field " #name " differs from the interface description"); \
  mixValue(seed, record.name);
#define GAREUM_APP_RECORD_HASH(Name, ...)           \
  std::size_t hashValue(const Name& record) {       \
    std::size_t seed = 0;                           \
    GAREUM_EACH(GAREUM_APP_HASH_FIELD, __VA_ARGS__) \
    return seed;                                    \
  }
GAREUM_ENGINE_RECORDS(GAREUM_APP_RECORD_HASH)

}  // namespace gareum::app
