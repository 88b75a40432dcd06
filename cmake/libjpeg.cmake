# libjpeg-turbo from Debian's source package, built for the target as a static
# library with its SIMD decoder. The source is fetched once into the build tree.
# Where apt-get is not at hand (on Windows itself), QN_LIBJPEG_SOURCE names an
# unpacked libjpeg-turbo 2.1.5 source tree to use instead.
include(ExternalProject)
set(QN_LIBJPEG_SOURCE "" CACHE PATH "An unpacked libjpeg-turbo source tree (instead of Debian's source package)")
set(QN_LIBJPEG_DIR ${CMAKE_BINARY_DIR}/_deps/libjpeg)
if(QN_LIBJPEG_SOURCE)
  set(QN_LIBJPEG_SRC ${QN_LIBJPEG_SOURCE})
else()
  set(QN_LIBJPEG_SRC ${QN_LIBJPEG_DIR}/src)
endif()
if(NOT QN_LIBJPEG_SOURCE AND NOT EXISTS ${QN_LIBJPEG_DIR}/.fetched)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/fetch-libjpeg.sh ${QN_LIBJPEG_DIR}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "fetching libjpeg-turbo's source failed")
  endif()
endif()
set(QN_LIBJPEG_BIN ${CMAKE_BINARY_DIR}/_deps/libjpeg-build)
ExternalProject_Add(libjpeg_ext
  SOURCE_DIR ${QN_LIBJPEG_SRC}
  BINARY_DIR ${QN_LIBJPEG_BIN}
  DOWNLOAD_COMMAND "" UPDATE_COMMAND "" PATCH_COMMAND ""
  CMAKE_ARGS -G Ninja
    -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
    -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
    -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX=${CMAKE_BINARY_DIR}/_deps/libjpeg-install
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON
    -DREQUIRE_SIMD=ON "-DCMAKE_C_FLAGS=-ffunction-sections -fdata-sections"
  BUILD_COMMAND ${CMAKE_COMMAND} --build . --target jpeg-static
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${QN_LIBJPEG_BIN}/libjpeg.a)
add_library(qn_libjpeg INTERFACE)
add_dependencies(qn_libjpeg libjpeg_ext)
target_include_directories(qn_libjpeg INTERFACE ${QN_LIBJPEG_SRC} ${QN_LIBJPEG_BIN})
target_link_libraries(qn_libjpeg INTERFACE ${QN_LIBJPEG_BIN}/libjpeg.a)
