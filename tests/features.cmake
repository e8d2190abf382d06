# End-to-end tests of the tile's optional views: -scale. They run on the fault
# tests' clock (tests/faults.cmake, read before this file), so that every update
# follows from a clock move the test makes.
add_executable(e2e_features_test ${CMAKE_SOURCE_DIR}/tests/e2e/scale_test.cpp)
target_link_libraries(e2e_features_test PRIVATE dovik_faults_support GTest::gtest_main)
add_dependencies(e2e_features_test dovik)
gtest_discover_tests(e2e_features_test TEST_PREFIX "e2e." NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30
                     PROPERTIES TIMEOUT 120 LABELS features)
