// The states a run passes through, in order (TScraper, scraper.h, says what each holds):
// Created, Starting, Listing, ErrorPause (a phase failed and the run waits to be resumed),
// BetweenPhases, Cards, Finishing, Ended (the run's thread has done its work: Finished()).
#pragma once

enum class RunState { Created, Starting, Listing, ErrorPause, BetweenPhases, Cards, Finishing, Ended };
