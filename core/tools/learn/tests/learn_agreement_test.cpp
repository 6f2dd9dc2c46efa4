// The learning tool's replay types a word's keys as the application does: the same text for a
// seeded sample of hunspell-ko headwords and for words that a lone composition reads otherwise.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "learn_agreement.h"

namespace gareum_learn::agreement {
namespace {

TEST(LearnReplay, TypesEveryWordAsTheApplicationDoes) {
  ASSERT_TRUE(std::filesystem::exists(GAREUM_HUNSPELL_KO_DIC)) << "install hunspell-ko (scripts/setup)";
  std::vector<std::string> words = sample(hangul_headwords(GAREUM_HUNSPELL_KO_DIC), 300, 20'240'601);
  ASSERT_EQ(words.size(), 300u);
  // Words whose last keys a composition decided on its own, without the readings shown before them.
  for (const char* word : {"노션", "깠다", "샀다"})
    words.push_back(word);
  for (const Difference& difference : differences(words))
    ADD_FAILURE() << difference.word << " (" << difference.keys << "): the application types \""
                  << difference.application << "\", the replay \"" << difference.replay << "\"";
}

}  // namespace
}  // namespace gareum_learn::agreement
