#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Installs what the tests need, builds with warnings as errors and runs every
# test; then each fuzz target for 15 seconds, and last the suite again under
# the sanitizers, so the output ends with CTest's summary of that run.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
# The tests and the benchmarks are asked for explicitly, as install-deps.sh
# test has installed what both need: without them configure stops here, and
# a build folder that start.sh configured before they were installed would
# keep them off from its cache.
cmake -S . -B build -DDOVIK_TESTS=ON -DDOVIK_BENCH=ON -DDOVIK_WERROR=ON
cmake --build build -j"$(nproc)"
(cd build && ctest --output-on-failure -j"$(nproc)")

# Each fuzz target for 15 seconds from the seeds in fuzz/corpus (scripts/fuzz.sh 60, or longer, digs deeper).
scripts/fuzz.sh 15

# Every test again, end-to-end ones included, with the program and the tests
# built under ASan, LSan and UBSan; the long run of the statistics covers a
# month here. The packaging tests build and install the plain program, the
# same as in the first pass: they are left out.
cmake -S . -B build-sanitize -DDOVIK_TESTS=ON -DDOVIK_WERROR=ON -DDOVIK_SANITIZE=ON
cmake --build build-sanitize -j"$(nproc)"
cd build-sanitize && ctest --output-on-failure -j"$(nproc)" -LE packaging
