// gareum-learn: learns the user's words from the documents the user chose, one command per run.
#include "cli.h"

int main(int argc, char** argv) {
  return gareum_learn::cli::main(argc, argv);
}
