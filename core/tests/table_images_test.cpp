// Table images: the images this program holds are exactly what the engine's readers make of the text
// tables, the tables read from them answer as the text ones do, maps and sets survive the round trip,
// and a damaged image is a fault, never a wrong table.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "context.h"
#include "detector_lexicon.h"
#include "fault.h"
#include "resources.h"
#include "scorer.h"

GAREUM_EMBEDDED(context_keys_tsv_gz)
GAREUM_EMBEDDED(ko_syllable_lm_txt_gz)
GAREUM_EMBEDDED(en_letter_bigrams_txt)
GAREUM_EMBEDDED(ko_words_txt_gz)
GAREUM_EMBEDDED(en_words_txt_gz)
GAREUM_EMBEDDED(en_core_txt)
GAREUM_TABLE_IMAGE(context_keys_image)
GAREUM_TABLE_IMAGE(language_model_image)
GAREUM_TABLE_IMAGE(word_lists_image)

namespace gareum {
namespace {

// An image's bytes in memory of our own, aligned as the program's read-only data is.
struct Copy {
  std::vector<std::uint64_t> words;
  std::size_t size = 0;
  explicit Copy(std::string_view bytes) : words(bytes.size() / 8 + 1), size(bytes.size()) {
    std::memcpy(words.data(), bytes.data(), bytes.size());
  }
  std::string_view view() const { return {reinterpret_cast<const char*>(words.data()), size}; }
  char* data() { return reinterpret_cast<char*>(words.data()); }
};

TEST(TableImages, EveryImageIsWhatTheReadersMakeOfTheTexts) {
  ASSERT_TRUE(image_context_keys_image() && image_language_model_image() && image_word_lists_image());

  context::KeyboardModel parsed =
      context::KeyboardModel::parse(resources::gunzip(embedded_context_keys_tsv_gz()));
  EXPECT_EQ(parsed.image(), *image_context_keys_image());
  const context::KeyboardModel& shared = context::KeyboardModel::shared();
  EXPECT_EQ(shared.image(), *image_context_keys_image());
  for (const char* keys : {"dkssud", "gksrmf", "hello", "qwerty", "x", "RkRk", "meeting"})
    EXPECT_EQ(shared.margin(keys, true), parsed.margin(keys, true)) << keys;

  scorer::LanguageModel model = scorer::LanguageModel::parse(
      resources::gunzip(embedded_ko_syllable_lm_txt_gz()), embedded_en_letter_bigrams_txt());
  EXPECT_EQ(model.image(), *image_language_model_image());
  EXPECT_EQ(scorer::LanguageModel::shared()->image(), *image_language_model_image());
  for (char16_t previous : std::u16string(u"^가한글안"))
    for (char16_t next : std::u16string(u"가나녕$"))
      EXPECT_EQ(scorer::LanguageModel::shared()->transition(previous, next),
                model.transition(previous, next));

  detector::Shared lists =
      detector::Shared::build_from(embedded_en_core_txt(), detector::word_list(embedded_ko_words_txt_gz()),
                                   detector::word_list(embedded_en_words_txt_gz()));
  EXPECT_EQ(lists.word_lists_image(), *image_word_lists_image());
  const detector::Shared& lexicon = *detector::Shared::get();
  EXPECT_EQ(lexicon.word_lists_image(), *image_word_lists_image());
  EXPECT_EQ(lexicon.longest_head, lists.longest_head);
  for (const char* word : {"있다", "the", "walking", "없는말", ""}) {
    EXPECT_EQ(lexicon.korean_words.contains(word), lists.korean_words.contains(word)) << word;
    EXPECT_EQ(lexicon.english_words.contains(word), lists.english_words.contains(word)) << word;
  }
}

TEST(TableImages, MapsAndSetsComeBackWhole) {
  resources::FlatMap<char16_t, double> map;
  for (char16_t key : {u'\0', u'가', u'A', u'\xFFFF'})
    map.insert_or_assign(key, static_cast<double>(key) / 2);
  map.insert_or_assign(u'가', -1.5);  // a later value wins
  resources::TextSet set{"있다", "the", "", "외부", "the"};

  resources::ImageWriter writer("test image");
  map.write(writer);
  set.write(writer);
  Copy bytes(writer.take());
  resources::ImageReader reader(bytes.view(), "test image");
  resources::FlatMap<char16_t, double> read = resources::FlatMap<char16_t, double>::read(reader);
  resources::TextSet texts = resources::TextSet::read(reader);
  reader.finish();

  EXPECT_EQ(read.size(), 4u);
  EXPECT_EQ(read.at(u'\0'), 0.0);
  EXPECT_EQ(read.at(u'가'), -1.5);
  EXPECT_EQ(read.at(u'\xFFFF'), 0xFFFF / 2.0);
  EXPECT_FALSE(read.contains(u'B'));
  EXPECT_THROW(read.at(u'B'), std::out_of_range);
  EXPECT_EQ(texts.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.end()),
            (std::vector<std::string>{"있다", "the", "", "외부"}));
  EXPECT_TRUE(texts.contains("") && texts.contains("외부") && !texts.contains("th"));
  EXPECT_EQ(texts.longest_utf16(), 3u);

  // A copy of what the image holds can change; the image cannot.
  resources::TextSet grown = texts;
  EXPECT_TRUE(grown.insert("새말"));
  EXPECT_FALSE(grown.insert("the"));
  resources::FlatMap<char16_t, double> changed = std::move(read);
  changed.insert_or_assign(u'B', 2.0);
  EXPECT_TRUE(grown.contains("새말") && !texts.contains("새말"));
  EXPECT_EQ(changed.at(u'B'), 2.0);
  EXPECT_EQ(changed.at(u'가'), -1.5);
  resources::ImageReader again(bytes.view(), "test image");
  using Map = resources::FlatMap<char16_t, double>;
  EXPECT_FALSE(Map::read(again).contains(u'B'));
}

TEST(TableImages, ADamagedImageIsAFault) {
  std::string good = context::KeyboardModel::shared().image();
  auto fails = [](std::string_view bytes) {
    try {
      context::KeyboardModel::from_image(bytes);
    } catch (const EngineFault& fault) {
      return std::string(fault.what()).starts_with("embedded table image is valid");
    }
    return false;
  };
  Copy whole(good);
  Copy truncated(good.substr(0, good.size() / 2));
  EXPECT_TRUE(fails(truncated.view()));
  Copy renamed(good);
  renamed.data()[8] ^= 1;  // the magic
  EXPECT_TRUE(fails(renamed.view()));
  EXPECT_TRUE(fails(std::string_view(whole.data() + 1, whole.size - 1)));  // misaligned
  EXPECT_NO_THROW(context::KeyboardModel::from_image(whole.view()));

  resources::ImageWriter writer("set");
  resources::TextSet{"abc"}.write(writer);
  Copy set(writer.take());
  // The slot table follows the texts: point a slot past them.
  std::size_t slots = set.size - 64 * 4;
  std::uint32_t far = 4096;
  for (std::size_t at = slots; at < set.size; at += 4)
    if (std::memcmp(set.data() + at, "\0\0\0\0", 4) != 0)
      std::memcpy(set.data() + at, &far, 4);
  resources::ImageReader reader(set.view(), "set");
  resources::TextSet damaged = resources::TextSet::read(reader);
  EXPECT_THROW(damaged.contains("abc"), EngineFault);
}

// Pages the system has not mapped yet fault on the first read; noted images are mapped ahead.
TEST(TableImages, NotedImagesAreMappedAhead) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)), pages = 256;
  // Left mapped: the noted view lasts as long as the program.
  void* region = ::mmap(nullptr, pages * page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(region, MAP_FAILED);
  const char* bytes = static_cast<const char*>(region);
  resources::note_embedded_image(std::string_view(bytes + 100, pages * page - 100));
  resources::map_embedded_images();
  auto faults = [] {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
  };
  long before = faults();
  char sum = 0;
  for (std::size_t at = 0; at < pages; ++at)
    sum = static_cast<char>(sum + *reinterpret_cast<const volatile char*>(bytes + at * page));
  EXPECT_EQ(sum, 0);
  // A sanitizer's shadow of the reads may fault a page in eight; every page unmapped would be 256.
  EXPECT_LT(faults() - before, static_cast<long>(pages / 2));
}

}  // namespace
}  // namespace gareum
