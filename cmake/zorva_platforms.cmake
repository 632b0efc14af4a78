# What differs between the systems zorva is built for. A 32-bit Linux (armhf) gets
# 64-bit file offsets and times, so large logs and dates after 2038 work as on
# 64-bit systems.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_definitions(_FILE_OFFSET_BITS=64 _TIME_BITS=64)
endif()

# GCC 12 warns wrongly of overlapping copies inside libstdc++'s string operator+
# (GCC bug 105329); Debian's cross compilers show it.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13
   AND CMAKE_CROSSCOMPILING)
  add_compile_options(-Wno-restrict)
endif()
