// producer-scraper-cli: the command-line front end, with the program's own timings.
#include "cli/cli_main.h"

int main(int argc, char** argv) { return CliMain(argc, argv); }
