# End-to-end tests of the tile's optional views (-scale). They run on the fault
# tests' clock (tests/faults.cmake, read before this file), so that every update
# follows from a clock move the test makes.
dovik_faults_test(e2e_features_test TIMEOUT 120 LABEL features
                  SOURCES ${CMAKE_SOURCE_DIR}/tests/e2e/scale_test.cpp)
