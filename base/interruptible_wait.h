// A wait that ends early when a stop is requested: the fetch worker's pauses and waits.
//
// Contract: callable from any thread; empty tokens (no stop state) are never requested.
#pragma once

#include <chrono>
#include <stop_token>

// Waits `duration`, or less when `first` or `second` is requested (at once when one
// is requested already). True when the whole time has passed.
bool WaitUnlessStopped(std::chrono::milliseconds duration, std::stop_token first,
                       std::stop_token second = {});
