// Pipeline helper: turns each input line into 2-set keys ("keys") or composes keys ("compose").
#include <iostream>
#include <string>

#include "hangul.h"

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "keys" && mode != "compose") {
    std::cerr << "usage: hangul_keys keys|compose < lines\n";
    return 2;
  }
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line))
    std::cout << (mode == "keys" ? gareum::hangul::to_keys(line) : gareum::hangul::compose(line)) << '\n';
  return 0;
}
