# What differs between the systems zorva is built for. A 32-bit Linux (armhf) gets
# 64-bit file offsets and times, so large logs and dates after 2038 work as on
# 64-bit systems.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_definitions(_FILE_OFFSET_BITS=64 _TIME_BITS=64)
endif()

# A cross build's Debian package: its architecture, and the version of the C
# library its compiler builds against, which the package depends on.
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(ZORVA_DEBIAN_ARCHITECTURE arm64)
  elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
    # The ARMv6 build too: it runs on every system of Debian's armhf.
    set(ZORVA_DEBIAN_ARCHITECTURE armhf)
  else()
    set(ZORVA_DEBIAN_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
  endif()
  file(WRITE "${CMAKE_BINARY_DIR}/glibc_version.h"
       "#include <features.h>\nzorva_glibc __GLIBC__.__GLIBC_MINOR__\n")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -E -P "${CMAKE_BINARY_DIR}/glibc_version.h"
                  OUTPUT_VARIABLE glibc_line)
  string(REGEX MATCH "zorva_glibc ([0-9]+) *\\. *([0-9]+)" glibc_found "${glibc_line}")
  set(ZORVA_GLIBC_VERSION "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
endif()

# GCC 12 warns wrongly of overlapping copies inside libstdc++'s string operator+
# (GCC bug 105329), wherever it inlines one into code that builds a string from a
# literal and a short one.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()

# The platform layer's own implementation: Win32 on Windows, POSIX elsewhere; and
# the tests that run it for real. Everything above src/platform is the same.
if(WIN32)
  set(ZORVA_PLATFORM_SOURCES
    src/platform/win32_clock.cc
    src/platform/win32_command_line.cc
    src/platform/win32_file_system.cc
    src/platform/win32_keyboard.cc
    src/platform/win32_terminal.cc
    src/platform/win32_text.cc)
  set(ZORVA_PLATFORM_TESTS
    src/platform/win32_file_system_test.cc
    src/platform/win32_terminal_test.cc
    src/platform/win32_text_test.cc
    tests/after_call_cmd_test.cc
    tests/test_system_win32.cc
    tests/zorva_binary_test.cc)
  # One zorva.exe that needs no DLL beyond Windows' own; shell32 splits the
  # command line.
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)
  add_link_options(-static)
  link_libraries(shell32)
else()
  set(ZORVA_PLATFORM_SOURCES
    src/platform/posix_clock.cc
    src/platform/posix_command_line.cc
    src/platform/posix_file_system.cc
    src/platform/posix_keyboard.cc
    src/platform/posix_terminal.cc)
  # The escapes' tests read characters by POSIX locales.
  set(ZORVA_PLATFORM_TESTS
    src/platform/escaped_text_test.cc
    src/platform/posix_file_system_test.cc
    src/platform/test_links.cc
    tests/after_call_test.cc
    tests/sync_order_test.cc
    tests/sysop_messages_test.cc
    tests/test_system_posix.cc
    tests/zorva_binary_test.cc
    tests/zorva_view_tools_test.cc)
endif()

# How a shell on the build machine starts this build's zorva, through the emulator
# of a cross build (used by tools/compare-platforms).
list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " ZORVA_RUN_PREFIX)
file(GENERATE OUTPUT "${CMAKE_BINARY_DIR}/zorva-command"
     CONTENT "${ZORVA_RUN_PREFIX} $<TARGET_FILE:zorva>\n")
