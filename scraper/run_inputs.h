// What the user gives a run: the listingUrl of each selected category, in list order
// (nullopt for an item that carries no URL), whether only the first 5 cards are fetched
// (the test export), whether the card phase leaves out the cards an earlier ended run
// recorded (skip what is known), and the results file named for it (the command line's
// --output), which is kept with the run for its continuation. A front end reads them when
// the run is started; a continued run takes those it was started with.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct RunInputs {
  std::vector<std::optional<std::string>> selection;
  bool testExport = false;
  bool skipKnown = false;
  std::string outputFile;
};
