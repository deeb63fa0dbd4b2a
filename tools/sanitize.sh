#!/bin/sh
# The sanitizer check, run by hand (not by CI: it takes several times
# the normal suite): configures a build with the address and undefined
# behaviour sanitizers in build-san (or $BUILD), builds everything and
# runs every test there. CTest hands the leak checker test/lsan.supp,
# which leaves aside what third-party libraries keep until their
# process ends. JOBS sets the parallel jobs (nproc by default); the
# arguments go to ctest, such as -R REGEX to run some tests only.
set -e
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build-san}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTYX_SANITIZE=address,undefined
cmake --build "$BUILD" -j "$JOBS"
cd "$BUILD"
ctest --output-on-failure -j "$JOBS" "$@"
