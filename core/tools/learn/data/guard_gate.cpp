// Pipeline helper of guards.py: the reading the learning tool's replay engine, over an empty
// memory, shows for each input line of keys, one line of "text TAB 1|0 (Korean)" each.
#include <iostream>
#include <string>

#include "replay.h"

int main() {
  auto engine = gareum_learn::replay::Engine::new_(gareum_learn::replay::Memory{}, std::nullopt);
  if (!engine)
    return 1;
  std::ios::sync_with_stdio(false);
  std::string keys;
  while (std::getline(std::cin, keys)) {
    gareum_learn::eval::Reading reading = engine->decide(keys);
    std::cout << reading.text << '\t' << (reading.korean ? 1 : 0) << '\n';
  }
  return 0;
}
