# Shared target set-up: warnings as errors, Qt, and one precompiled header
# reused by every library so the Qt headers are parsed once.

set(ZRV_WARNINGS -Wall -Wextra -Werror)

add_library(zrv_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_stub.cpp)
target_link_libraries(zrv_pch PUBLIC ${ZRV_QT_LIBS})
target_compile_options(zrv_pch PRIVATE ${ZRV_WARNINGS})
target_precompile_headers(zrv_pch PRIVATE
  <QtCore/QtCore>
  <QtGui/QtGui>
  <QtWidgets/QtWidgets>
  <string>
  <vector>
  <memory>
  <optional>
  <functional>)

# zrv_library(name SOURCES ... [DEPS ...])
function(zrv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ZRV_QT_LIBS} ${ARG_DEPS})
  target_compile_options(${name} PRIVATE ${ZRV_WARNINGS})
  target_precompile_headers(${name} REUSE_FROM zrv_pch)
endfunction()

# zrv_executable(name SOURCES ... [DEPS ...])
function(zrv_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ZRV_QT_LIBS} ${ARG_DEPS})
  target_compile_options(${name} PRIVATE ${ZRV_WARNINGS})
  target_precompile_headers(${name} REUSE_FROM zrv_pch)
endfunction()
