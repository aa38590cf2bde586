#include "tests/support/test_certs.h"

std::filesystem::path TestCertsDir() { return PRODUCER_TEST_CERTS_DIR; }

std::string TestKeyPassphrase() { return PRODUCER_TEST_KEY_PASSPHRASE; }
