// Unpacking of embedded tables.
#include "resources.h"

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "fault.h"
#include "unicode.h"

namespace gareum::resources {
namespace {

// Turns embedded bytes into usable tables, either by inflating gzip text or by reading binary
// images in place. ImageWriter pads every item to 8 bytes and ImageReader walks the same items in
// the same order, so each write and its read must change together. TextSet keeps its texts back to
// back with a hash table of offsets beside them, in its own storage or as views of an image; the
// first insertion into a viewed set copies both. Bytes that don't fit the expected layout end in
// an EngineFault.
[[noreturn]] void fail(const std::string& error) {
  throw EngineFault("embedded resource is valid gzip UTF-8: " + error);
}

// The embedded images noted so far, kept from the first note on (whenever that comes).
struct Images {
  std::mutex mutex;
  std::vector<std::string_view> noted;
};

// Never destroyed: a start-up thread may still be mapping the images while the process ends.
Images& images() {
  static auto* images = new Images;
  return *images;
}

}  // namespace

void note_embedded_image(std::string_view bytes) {
  Images& all = images();
  std::lock_guard lock(all.mutex);
  // Images are told apart by address, not content, so noting one again costs a search and adds
  // nothing.
  auto same = [&](std::string_view noted) { return noted.data() == bytes.data(); };
  if (!bytes.empty() && std::none_of(all.noted.begin(), all.noted.end(), same))
    all.noted.push_back(bytes);
}

void map_embedded_images() {
  std::vector<std::string_view> noted;
  {
    Images& all = images();
    std::lock_guard lock(all.mutex);
    // The list is copied so that the slow mapping below runs without the lock and other threads
    // can go on noting images.
    noted = all.noted;
  }
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  for (std::string_view bytes : noted) {
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes.data()), end = begin + bytes.size();
    // madvise wants a page-aligned address, so the start is rounded down: with 4096-byte pages
    // 0x5010 becomes 0x5000.
    const std::uintptr_t first = begin & ~(page - 1);
#ifdef MADV_POPULATE_READ
    if (::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_READ) == 0)
      continue;
#endif
    // Without the advice (an older system): one read in every page.
    char sum = 0;
    // The first read is at the image's own first byte and the later ones at page starts, so
    // nothing outside the image is read. The volatile access keeps the compiler from dropping the
    // reads.
    for (std::uintptr_t at = begin; at < end; at = (at & ~(page - 1)) + page)
      sum = static_cast<char>(sum + *reinterpret_cast<const volatile char*>(at));
    [[maybe_unused]] volatile char kept = sum;
  }
}

std::string gunzip(std::string_view bytes) {
  z_stream stream{};
  // 15 + 16: a gzip header is required, not a raw zlib one.
  if (inflateInit2(&stream, 15 + 16) != Z_OK)
    fail("inflate could not start");
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  std::string out;
  char buffer[32 * 1024];
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    // Input that runs out before the end of the stream shows up as Z_BUF_ERROR, since inflate can
    // then make no progress.
    status = inflate(&stream, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) {
      std::string error = stream.msg              ? stream.msg
                          : status == Z_BUF_ERROR ? "truncated data"
                                                  : "inflate failed";
      // fail throws, so the inflate state has to be released first.
      inflateEnd(&stream);
      fail(error);
    }
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  inflateEnd(&stream);
  if (!unicode::valid_utf8(out))
    fail("invalid UTF-8");
  return out;
}

std::vector<std::string_view> read_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' && text[i] != '\r')
      continue;
    lines.push_back(text.substr(start, i - start));
    // CR LF counts as one line end; without this skip "a\r\nb" would give an empty line between
    // "a" and "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
      ++i;
    start = i + 1;
  }
  // Only an unterminated rest is added, so "a\n" gives one line, not a second empty one.
  if (start < text.size())
    lines.push_back(text.substr(start));
  return lines;
}

namespace {

constexpr std::size_t kAlign = 8;

std::size_t padded(std::size_t size) {
  // Rounds up to a multiple of 8: 13 becomes 16, while 0 and 16 stay as they are.
  return (size + kAlign - 1) / kAlign * kAlign;
}

std::uint32_t load32(const char* at) {
  std::uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

}  // namespace

ImageWriter::ImageWriter(std::string_view magic) {
  put_text(magic);
}

void ImageWriter::append(const void* data, std::size_t size) {
  bytes_.append(static_cast<const char*>(data), size);
  bytes_.resize(padded(bytes_.size()), '\0');
}

void ImageWriter::put_text(std::string_view text) {
  put(static_cast<std::uint64_t>(text.size()));
  append(text.data(), text.size());
}

ImageReader::ImageReader(std::string_view bytes, std::string_view magic) : bytes_(bytes) {
  // Items are aligned relative to the image's start, so arrays can be viewed in place only if the
  // start is aligned too.
  if (reinterpret_cast<std::uintptr_t>(bytes.data()) % kAlign != 0)
    fail("misaligned image");
  if (get_text() != magic)
    fail("not a " + std::string(magic) + " image");
}

void ImageReader::fail(const std::string& what) {
  throw EngineFault("embedded table image is valid: " + what);
}

const char* ImageReader::take(std::size_t size) {
  // Comparing with what is left, rather than adding size to at_, can't wrap around on a huge size
  // from a damaged image.
  if (size > bytes_.size() - at_)
    fail("short image");
  const char* data = bytes_.data() + at_;
  // Steps over the padding as well, but never past the end, which keeps the subtraction above from
  // going below zero.
  at_ = std::min(bytes_.size(), at_ + padded(size));
  return data;
}

std::string_view ImageReader::get_text() {
  auto size = get<std::uint64_t>();
  if (size > bytes_.size() - at_)
    fail("text beyond the end");
  return {take(size), size};
}

void ImageReader::finish() const {
  if (at_ != bytes_.size())
    fail("bytes after the end");
}

void missing_key() {
  throw std::out_of_range("no such key in the table");
}

// The slots stored in images were placed by this hash, so changing it makes existing images
// unusable. Chunks are loaded in the machine's byte order, which ties an image to that order as
// well.
std::uint64_t text_hash(std::string_view text) {
  // Eight bytes at a time, each step mixed by a multiplication; the length seeds it.
  std::uint64_t hash = 0x243F6A8885A308D3ull ^ text.size();
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, text.data() + at, 8);
    hash = (hash ^ chunk) * 0x9E3779B97F4A7C15ull;
    hash ^= hash >> 29;
  }
  std::uint64_t tail = 0;
  // The 0 to 7 bytes left over are filled up with zeros; the length in the seed gives "a" and
  // "a\0" different starting values although their tails are equal.
  std::memcpy(&tail, text.data() + at, text.size() - at);
  hash = (hash ^ tail) * 0x9E3779B97F4A7C15ull;
  hash ^= hash >> 32;
  hash *= 0xD6E8FEB86659FD93ull;
  return hash ^ (hash >> 32);
}

TextSet::TextSet(std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts)
    insert(text);
}

TextSet& TextSet::operator=(const TextSet& other) {
  owned_texts_ = other.owned_texts_;
  owned_slots_ = other.owned_slots_;
  // view_ refers to image bytes and not to owned_texts_, so copying it leaves no view into the
  // other set's storage.
  view_ = other.view_;
  view_slots_ = other.view_slots_;
  size_ = other.size_;
  longest_ = other.longest_;
  return *this;
}

TextSet& TextSet::operator=(TextSet&& other) noexcept {
  owned_texts_ = std::move(other.owned_texts_);
  owned_slots_ = std::move(other.owned_slots_);
  view_ = std::exchange(other.view_, std::nullopt);
  view_slots_ = std::exchange(other.view_slots_, {});
  size_ = std::exchange(other.size_, 0);
  longest_ = std::exchange(other.longest_, 0);
  other.owned_texts_.clear();
  other.owned_slots_.clear();
  return *this;
}

std::string_view TextSet::text_at(std::uint32_t offset) const {
  std::string_view all = texts();
  // The four length bytes must be known to lie inside before load32 reads them, so the order of
  // the two tests matters. Widening offset first keeps the addition from wrapping at 32 bits.
  if (std::size_t{offset} + 4 > all.size() || load32(all.data() + offset) > all.size() - offset - 4)
    ImageReader::fail("text set slot");
  return all.substr(offset + 4, load32(all.data() + offset));
}

bool TextSet::contains(std::string_view text) const {
  std::span<const std::uint32_t> table = slots();
  if (table.empty())
    return false;
  const std::size_t mask = table.size() - 1;
  // Linear probing ends at the text or at an empty slot; insert keeps at least half the slots
  // empty so that there is one to meet.
  for (std::size_t i = text_hash(text) & mask;; i = (i + 1) & mask) {
    std::uint32_t held = table[i];
    if (held == 0)
      return false;
    if (text_at(held - 1) == text)
      return true;
  }
}

// Looks for neither duplicates nor lack of room: the caller must have ruled out both.
void TextSet::place(std::uint32_t offset, std::uint64_t hash) {
  const std::size_t mask = owned_slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask)
    if (owned_slots_[i] == 0) {
      owned_slots_[i] = offset + 1;
      return;
    }
}

void TextSet::own() {
  // Slots hold offsets, not pointers, so they stay right after the texts move into owned storage.
  owned_texts_.assign(view_->data(), view_->size());
  owned_slots_.assign(view_slots_.begin(), view_slots_.end());
  view_.reset();
  view_slots_ = {};
}

void TextSet::grow() {
  // The mask changes with the size, so every text is placed afresh in a zeroed table. With 64
  // slots, the 33rd text doubles it to 128.
  owned_slots_.assign(owned_slots_.empty() ? 64 : owned_slots_.size() * 2, 0);
  for (auto text = begin(); text != end(); ++text) {
    std::string_view held = text.view();
    place(static_cast<std::uint32_t>(held.data() - 4 - owned_texts_.data()), text_hash(held));
  }
}

bool TextSet::insert(std::string_view text) {
  if (view_)
    own();
  if (contains(text))
    return false;
  // Growing must come before the append: grow places every text in owned_texts_, so the new one
  // would otherwise be entered twice.
  if ((size_ + 1) * 2 > owned_slots_.size())
    grow();
  auto offset = static_cast<std::uint32_t>(owned_texts_.size());
  auto length = static_cast<std::uint32_t>(text.size());
  owned_texts_.append(reinterpret_cast<const char*>(&length), sizeof length);
  owned_texts_.append(text);
  place(offset, text_hash(text));
  ++size_;
  longest_ = std::max(longest_, unicode::utf16_length(text));
  return true;
}

std::string_view TextSet::iterator::view() const {
  if (end_ - at_ < 4 || load32(at_) > static_cast<std::size_t>(end_ - at_ - 4))
    ImageReader::fail("text set texts");
  return {at_ + 4, load32(at_)};
}

TextSet::iterator& TextSet::iterator::operator++() {
  // view() checks the length before the step, so a damaged one throws instead of carrying at_ past
  // the end.
  at_ = view().data() + view().size();
  return *this;
}

void TextSet::write(ImageWriter& image) const {
  image.put(static_cast<std::uint64_t>(size_));
  image.put(static_cast<std::uint64_t>(longest_));
  image.put_text(texts());
  image.put_array(slots());
}

TextSet TextSet::read(ImageReader& image) {
  TextSet set;
  set.size_ = image.get<std::uint64_t>();
  set.longest_ = image.get<std::uint64_t>();
  std::string_view texts = image.get_text();
  std::span<const std::uint32_t> slots = image.get_array<std::uint32_t>();
  // Probing masks the hash with the slot count minus one, which needs a power of two. A count of
  // zero slots passes only for an empty set.
  if ((slots.size() & (slots.size() - 1)) != 0 || set.size_ * 2 > slots.size())
    ImageReader::fail("text set slots");
  // Nothing more is read now: the image is used in place, and each text is checked as it is reached.
  set.view_ = texts;
  set.view_slots_ = slots;
  return set;
}

}  // namespace gareum::resources
