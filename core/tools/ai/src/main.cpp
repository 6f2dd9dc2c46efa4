// gareum-ai: the AI writing tool's program entry.
#include "service.h"

int main(int argc, char** argv) {
  return gareum_ai::main(argc, argv);
}
