// The process entry.
#include "race/game_main.h"

int main(int argc, char** argv) { return game_main(argc, argv); }
