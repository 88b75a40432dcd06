# PNG images inside icons are decoded by libspng, over zlib's inflate, both
# from Debian's source packages, built here for the target as one small static
# library. libspng: one C file that checks every chunk's length and CRC, takes
# limits on the picture's size and on what chunks may hold, and has no
# setjmp/longjmp error path (libpng's), which would jump over C++ frames; it is
# fuzzed continuously upstream. Its encoder (and zlib's deflate, which it
# needs) is built too, for the tests' PNG fixtures; the linker leaves it out
# of the program. Its SIMD filters are left out: icons are at most
# 256 pixels a side, and the i686 program may run without SSE2.
# Where apt-get is not at hand, QN_SPNG_SOURCE and QN_ZLIB_SOURCE name unpacked
# trees of the same versions.
set(QN_SPNG_VERSION "0.7.3-3")
set(QN_ZLIB_VERSION "1:1.2.13.dfsg-1")
set(QN_SPNG_SOURCE "" CACHE PATH "An unpacked libspng 0.7.3 source tree")
set(QN_ZLIB_SOURCE "" CACHE PATH "An unpacked zlib 1.2.13 source tree")
foreach(lib spng zlib)
  string(TOUPPER ${lib} LIB)
  if(QN_${LIB}_SOURCE)
    set(qn_${lib}_src ${QN_${LIB}_SOURCE})
  else()
    set(dir ${CMAKE_BINARY_DIR}/_deps/${lib})
    if(lib STREQUAL spng)
      set(package libspng)
    else()
      set(package zlib)
    endif()
    if(NOT EXISTS ${dir}/.fetched)
      execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/fetch-source.sh ${package} ${QN_${LIB}_VERSION} ${dir}
        RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "fetching ${package}'s source failed")
      endif()
    endif()
    set(qn_${lib}_src ${dir}/src)
  endif()
endforeach()
add_library(qn_spng STATIC
  ${qn_spng_src}/spng/spng.c ${CMAKE_SOURCE_DIR}/platform/pictures/spng_pow.c
  ${qn_zlib_src}/adler32.c ${qn_zlib_src}/crc32.c ${qn_zlib_src}/inffast.c
  ${qn_zlib_src}/inflate.c ${qn_zlib_src}/inftrees.c ${qn_zlib_src}/zutil.c
  ${qn_zlib_src}/deflate.c ${qn_zlib_src}/trees.c ${qn_zlib_src}/compress.c)
target_include_directories(qn_spng SYSTEM PUBLIC ${qn_spng_src}/spng ${qn_zlib_src})
target_compile_definitions(qn_spng PUBLIC SPNG_STATIC PRIVATE SPNG_DISABLE_OPT pow=qn_spng_pow)
# Their own code, their own warnings: not ours to mend. Without unwind tables:
# MinGW's 64-bit linker script keeps every function's unwind entry, and with
# it the function, so unused code is never dropped; these C functions never
# have an exception pass through them. Without jump tables: a switch's table
# sits in the file's shared data section and would keep its function. So the
# program gets only the decoder (libspng's encoder and zlib's deflate are
# there for the tests).
target_compile_options(qn_spng PRIVATE -w -fno-jump-tables -fno-asynchronous-unwind-tables -fno-unwind-tables)
