// FailWritesPastFileSizeLimit on POSIX: SIGXFSZ ignored.
#include <signal.h>

#include "app/file_size_limit.h"

void FailWritesPastFileSizeLimit() { ::signal(SIGXFSZ, SIG_IGN); }
