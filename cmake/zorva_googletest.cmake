# GoogleTest for the tests. A native build uses the installed package; a cross
# build compiles Debian's googletest sources (package "googletest") with the cross
# compiler, and finds its tests when ctest starts, through the emulator.
set(ZORVA_GTEST_SOURCE "/usr/src/googletest" CACHE PATH
    "GoogleTest sources, built along when cross compiling")

if(CMAKE_CROSSCOMPILING)
  if(NOT EXISTS "${ZORVA_GTEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "no GoogleTest sources in ${ZORVA_GTEST_SOURCE} "
                        "(Debian package googletest)")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # SYSTEM, which keeps its headers out of zorva's warnings, needs CMake 3.25.
  if(CMAKE_VERSION VERSION_LESS 3.25)
    message(FATAL_ERROR "cross builds need CMake 3.25 or later")
  endif()
  add_subdirectory("${ZORVA_GTEST_SOURCE}" googletest EXCLUDE_FROM_ALL SYSTEM)
  # It names its libraries GTest::gtest and GTest::gtest_main itself.
  set(GTest_FOUND TRUE)
  set(ZORVA_TEST_DISCOVERY PRE_TEST)
else()
  find_package(GTest)
  set(ZORVA_TEST_DISCOVERY POST_BUILD)
endif()
include(GoogleTest)

# How the tests start the zorva binary: through the emulator, when there is one,
# as a list joined by "|". Under Wine the tests are Windows programs themselves
# and start zorva.exe directly.
if(WIN32)
  set(ZORVA_EMULATOR "")
else()
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR "|" ZORVA_EMULATOR)
endif()
