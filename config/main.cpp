#include "config/config.h"

int main(int argc, char** argv) { cfg_start(argc, argv); }
