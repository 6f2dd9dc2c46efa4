// gareum-proofread: offline Korean spelling and usage check.
#include "cli.h"

int main(int argc, char** argv) {
  return gareum_proofread::main(argc, argv);
}
