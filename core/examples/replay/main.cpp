// gareum-replay: replays prompt sentences key by key through the engine and prints what it showed.
#include "tool.h"

int main(int argc, char** argv) {
  return gareum::prompt_replay::main(argc, argv);
}
