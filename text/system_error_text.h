// The system's text for an error number (errno), as strerror gives it, for messages
// shown to the user and written to the log.
//
// Contract: callable from any thread at once (unlike strerror); never throws beyond
// std::bad_alloc. This is the platform file of this concern: a port replaces it.
#pragma once

#include <string>

std::string SystemErrorText(int error);
