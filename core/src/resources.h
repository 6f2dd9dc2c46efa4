// Embedded tables: reaching their bytes, unpacking them, building each once per process, and the
// read-only images made of them at build time, used in place.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace gareum::resources {

// Inflates one gzip member; a bad header, corrupt data or invalid UTF-8 throws EngineFault
// with "embedded resource is valid gzip UTF-8" and the error.
std::string gunzip(std::string_view bytes);

// Notes the bytes of a table image the program embeds, for map_embedded_images; idempotent.
void note_embedded_image(std::string_view bytes);
// Has the system map every page of the images noted so far, on the calling thread: read in place, a
// table is otherwise mapped a page at a time by the keys that first reach each part of it.
void map_embedded_images();

// The lines of a text, ended by LF, CR LF or a lone CR, borrowed from it.
std::vector<std::string_view> read_lines(std::string_view text);

// A process-wide table built on first use. Callers that arrive during the build wait for it;
// a build that throws leaves the table unbuilt, so the next caller tries again. Neither the holder
// nor the table is ever destroyed: a build or a reader on another thread may still be at work while
// the process ends and its static objects go.
template <class T>
class Lazy {
 public:
  constexpr Lazy() = default;
  Lazy(const Lazy&) = delete;
  Lazy& operator=(const Lazy&) = delete;

  // `build` returns std::shared_ptr<const T> (or something convertible to it).
  template <class Build>
  const std::shared_ptr<const T>& get(Build&& build) {
    if (const std::shared_ptr<const T>* built = value_.load(std::memory_order_acquire))
      return *built;
    std::lock_guard<std::mutex> lock(mutex_);
    if (value_.load(std::memory_order_relaxed) == nullptr)
      value_.store(new std::shared_ptr<const T>(build()), std::memory_order_release);
    return *value_.load(std::memory_order_relaxed);
  }

 private:
  std::mutex mutex_;
  std::atomic<const std::shared_ptr<const T>*> value_{nullptr};
};
static_assert(std::is_trivially_destructible_v<Lazy<int>>, "a table's holder is never destroyed");

// Images: a table laid out at build time as aligned plain values and arrays, read in place from the
// program's read-only data. Every item starts at a multiple of 8 bytes from the image's start.
class ImageWriter {
 public:
  explicit ImageWriter(std::string_view magic);
  template <class T>
  void put(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    append(&value, sizeof value);
  }
  // The count, then the items.
  template <class T>
  void put_array(std::span<const T> values) {
    static_assert(std::is_trivially_copyable_v<T>);
    put(static_cast<std::uint64_t>(values.size()));
    append(values.data(), values.size_bytes());
  }
  void put_text(std::string_view text);
  std::string take() { return std::move(bytes_); }

 private:
  void append(const void* data, std::size_t size);
  std::string bytes_;
};

// Reads an image made by ImageWriter; a wrong magic, a short or misaligned image throws EngineFault with
// "embedded table image is valid" and what was wrong. Arrays are views of the image's bytes.
class ImageReader {
 public:
  ImageReader(std::string_view bytes, std::string_view magic);
  template <class T>
  T get() {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, take(sizeof value), sizeof value);
    return value;
  }
  template <class T>
  std::span<const T> get_array() {
    static_assert(std::is_trivially_copyable_v<T>);
    auto count = get<std::uint64_t>();
    if (count > (bytes_.size() - at_) / (sizeof(T) > 0 ? sizeof(T) : 1))
      fail("array beyond the end");
    const char* data = take(count * sizeof(T));
    if (reinterpret_cast<std::uintptr_t>(data) % alignof(T) != 0)
      fail("misaligned array");
    return {reinterpret_cast<const T*>(data), count};
  }
  std::string_view get_text();
  // Every byte was read.
  void finish() const;
  [[noreturn]] static void fail(const std::string& what);

 private:
  const char* take(std::size_t size);
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// The hash of texts and ids in images: fixed, so that the build's tables and the program's agree.
std::uint64_t text_hash(std::string_view text);
constexpr std::uint64_t id_hash(std::uint64_t id) {
  return id * 0x9E3779B97F4A7C15ull;
}

// Open-addressing map from a key (an integer type) to a plain value, over a power-of-two table of
// slots held by the map or viewed in an image; inserting into a viewed map copies it first.
template <class Key, class Value>
class FlatMap {
 public:
  struct Slot {
    std::uint64_t id = 0;  // the key plus one; 0: empty
    Value value{};
  };

  FlatMap() = default;
  FlatMap(const FlatMap& other) { *this = other; }
  FlatMap& operator=(const FlatMap& other) {
    owned_ = other.owned_;
    view_ = other.view_;
    capacity_ = other.capacity_;
    size_ = other.size_;
    shift_ = other.shift_;
    return *this;
  }
  FlatMap(FlatMap&& other) noexcept { *this = std::move(other); }
  FlatMap& operator=(FlatMap&& other) noexcept {
    owned_ = std::move(other.owned_);
    view_ = std::exchange(other.view_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    size_ = std::exchange(other.size_, 0);
    shift_ = std::exchange(other.shift_, 64);
    other.owned_.clear();
    return *this;
  }

  const Value* find(Key key) const {
    if (capacity_ == 0)
      return nullptr;
    const std::uint64_t id = static_cast<std::uint64_t>(key) + 1;
    const Slot* slots = data();
    for (std::size_t i = slot(id);; i = (i + 1) & (capacity_ - 1)) {
      if (slots[i].id == id)
        return &slots[i].value;
      if (slots[i].id == 0)
        return nullptr;
    }
  }
  bool contains(Key key) const { return find(key) != nullptr; }
  // The value of a key that is there; throws std::out_of_range otherwise.
  const Value& at(Key key) const;
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  void insert_or_assign(Key key, const Value& value) {
    if (view_ != nullptr)
      own();
    if ((size_ + 1) * 2 > capacity_)
      grow();
    const std::uint64_t id = static_cast<std::uint64_t>(key) + 1;
    for (std::size_t i = slot(id);; i = (i + 1) & (capacity_ - 1)) {
      if (owned_[i].id == id) {
        owned_[i].value = value;
        return;
      }
      if (owned_[i].id == 0) {
        owned_[i] = {id, value};
        ++size_;
        return;
      }
    }
  }

  void write(ImageWriter& image) const {
    // Field by field over zeros, so that padding is the same in every build.
    static_assert(std::is_standard_layout_v<Slot> && std::has_unique_object_representations_v<std::uint64_t>);
    std::vector<Slot> zeroed(capacity_);
    std::memset(static_cast<void*>(zeroed.data()), 0, zeroed.size() * sizeof(Slot));
    for (std::size_t i = 0; i < capacity_; ++i) {
      char* at = reinterpret_cast<char*>(&zeroed[i]);
      std::memcpy(at + offsetof(Slot, id), &data()[i].id, sizeof(std::uint64_t));
      std::memcpy(at + offsetof(Slot, value), &data()[i].value, sizeof(Value));
    }
    image.put(static_cast<std::uint64_t>(size_));
    image.put_array(std::span<const Slot>(zeroed));
  }
  // A map over slots in an image, used in place.
  static FlatMap read(ImageReader& image) {
    FlatMap map;
    auto size = image.get<std::uint64_t>();
    std::span<const Slot> slots = image.get_array<Slot>();
    if (slots.empty() ? size != 0 : (slots.size() & (slots.size() - 1)) != 0 || size * 2 > slots.size())
      ImageReader::fail("map slots");
    map.view_ = slots.empty() ? nullptr : slots.data();
    map.capacity_ = slots.size();
    map.size_ = size;
    map.shift_ = slots.empty() ? 64 : 64 - static_cast<unsigned>(__builtin_ctzll(slots.size()));
    return map;
  }

 private:
  const Slot* data() const { return view_ != nullptr ? view_ : owned_.data(); }
  std::size_t slot(std::uint64_t id) const { return static_cast<std::size_t>(id_hash(id) >> shift_); }
  void own() {
    owned_.assign(view_, view_ + capacity_);
    view_ = nullptr;
  }
  void grow() {
    std::vector<Slot> old = std::move(owned_);
    std::size_t capacity = old.empty() ? 64 : old.size() * 2;
    owned_.assign(capacity, Slot{});
    capacity_ = capacity;
    shift_ = 64 - static_cast<unsigned>(__builtin_ctzll(capacity));
    size_ = 0;
    for (const Slot& s : old)
      if (s.id != 0)
        insert_or_assign(static_cast<Key>(s.id - 1), s.value);
  }

  std::vector<Slot> owned_;
  const Slot* view_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  unsigned shift_ = 64;
};

[[noreturn]] void missing_key();

template <class Key, class Value>
const Value& FlatMap<Key, Value>::at(Key key) const {
  const Value* found = find(key);
  if (found == nullptr)
    missing_key();
  return *found;
}

// A set of texts without repeats, kept in the order of first insertion, looked up by hash; its storage
// held by the set or viewed in an image.
class TextSet {
 public:
  TextSet() = default;
  TextSet(std::initializer_list<std::string_view> texts);
  TextSet(const TextSet& other) { *this = other; }
  TextSet& operator=(const TextSet& other);
  TextSet(TextSet&& other) noexcept { *this = std::move(other); }
  TextSet& operator=(TextSet&& other) noexcept;

  bool contains(std::string_view text) const;
  // Adds a text not there yet; true when it was added.
  bool insert(std::string_view text);
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The most UTF-16 units of any text in the set.
  std::size_t longest_utf16() const { return longest_; }

  // The texts in the order they came in.
  class iterator {
   public:
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const char* at, const char* end) : at_(at), end_(end) {}
    std::string operator*() const { return std::string(view()); }
    std::string_view view() const;
    iterator& operator++();
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const { return at_ == other.at_; }

   private:
    const char* at_ = nullptr;
    const char* end_ = nullptr;
  };
  iterator begin() const { return iterator(texts().data(), texts().data() + texts().size()); }
  iterator end() const { return iterator(texts().data() + texts().size(), texts().data() + texts().size()); }

  void write(ImageWriter& image) const;
  static TextSet read(ImageReader& image);

 private:
  std::string_view texts() const { return view_ ? *view_ : std::string_view(owned_texts_); }
  std::span<const std::uint32_t> slots() const {
    return view_ ? view_slots_ : std::span<const std::uint32_t>(owned_slots_);
  }
  std::string_view text_at(std::uint32_t offset) const;
  void own();
  void grow();
  void place(std::uint32_t offset, std::uint64_t hash);

  // Each text as its UTF-8 length in four bytes, then its bytes; slots hold offset + 1 (0: empty).
  std::string owned_texts_;
  std::vector<std::uint32_t> owned_slots_;
  std::optional<std::string_view> view_;
  std::span<const std::uint32_t> view_slots_;
  std::size_t size_ = 0;
  std::size_t longest_ = 0;
};

// Declares the image of a table (data/…, made at build time), `image_<id>()` giving its bytes, or none
// in a program built without it (it then reads the table itself). Use at file scope of one .cpp.
#define GAREUM_TABLE_IMAGE(id)                                                                     \
  extern "C" [[gnu::weak]] const char gareum_embed_##id[];                                         \
  extern "C" [[gnu::weak]] const char gareum_embed_##id##_end[];                                   \
  namespace {                                                                                      \
  [[maybe_unused]] std::optional<std::string_view> image_##id() {                                  \
    if (gareum_embed_##id == nullptr || gareum_embed_##id##_end == nullptr)                        \
      return std::nullopt;                                                                         \
    std::string_view bytes{gareum_embed_##id,                                                      \
                           static_cast<std::size_t>(gareum_embed_##id##_end - gareum_embed_##id)}; \
    ::gareum::resources::note_embedded_image(bytes);                                               \
    return bytes;                                                                                  \
  }                                                                                                \
  }

}  // namespace gareum::resources

// Declares the embedded copy of data/<file> (its name as a C identifier, e.g. hanja_tsv_gz) and
// defines embedded_<id>() returning its bytes. Use at file scope of one .cpp.
#define GAREUM_EMBEDDED(id)                                                                            \
  extern "C" const char gareum_embed_##id[];                                                           \
  extern "C" const char gareum_embed_##id##_end[];                                                     \
  namespace {                                                                                          \
  [[maybe_unused]] std::string_view embedded_##id() {                                                  \
    return {gareum_embed_##id, static_cast<std::size_t>(gareum_embed_##id##_end - gareum_embed_##id)}; \
  }                                                                                                    \
  }
