// learn-replay-agreement DIC [COUNT [SEED]]: prints how many of COUNT Korean headwords of a hunspell
// dictionary (20,000 by default, drawn with SEED) the learning tool's replay types otherwise than
// the application; each such word goes to standard error. Exits 1 when there is any.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "learn_agreement.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::cerr << "usage: learn-replay-agreement DIC [COUNT [SEED]]\n";
    return 2;
  }
  std::size_t count = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20'000;
  std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 20'240'601;
  namespace agreement = gareum_learn::agreement;
  std::vector<std::string> words = agreement::sample(agreement::hangul_headwords(argv[1]), count, seed);
  std::vector<agreement::Difference> found = agreement::differences(words);
  for (const agreement::Difference& difference : found)
    std::cerr << difference.word << "\t" << difference.keys << "\tapplication " << difference.application
              << "\treplay " << difference.replay << "\n";
  std::cerr << words.size() << " headwords compared\n";
  std::cout << found.size() << "\n";
  return found.empty() ? 0 : 1;
}
