set(CMAKE_SYSTEM_PROCESSOR X86)
set(QN_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
