#!/usr/bin/env bash
# Builds the program and starts it on the bundled demo catalog.
echo "The window is not built yet: the program cannot be started on the demo catalog." >&2
exit 1
