find_package(GTest REQUIRED)
include(GoogleTest)

# For the real programs started by tests; test executables carry the same list built in.
set(ZAVEL_LSAN_SUPPRESSIONS "${PROJECT_SOURCE_DIR}/tests/lsan.supp")

# zavel_add_test(NAME name SOURCES ... LIBS ...)
# One GoogleTest executable; each test case becomes a CTest test, found
# when CTest runs so the build does not execute sanitized binaries.
function(zavel_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} zavel_test_support GTest::gtest GTest::gmock)
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    # One variable only: a list here would be split into separate properties.
    # The test entry sets the rest itself (tests/support/TestMain.cpp).
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
