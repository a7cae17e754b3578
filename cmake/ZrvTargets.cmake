# Shared target set-up: warnings as errors, Qt, and precompiled headers.
#
# Two groups of targets, each with one small precompiled header that all its members reuse:
#   core    - Qt Core, Network and Sql only: the runtime, kernel, wires and the stand-ins;
#   widgets - the core set plus Gui, Widgets and PrintSupport: the client's windows and the tests.
# The headers hold only what most files of a group include: a header that every file loads
# costs every file its loading time, so the whole Qt umbrella headers are never put in.
# Every file still includes what it uses; the precompiled header only speeds that up.

set(ZRV_WARNINGS -Wall -Wextra -Werror)

set(ZRV_QT_CORE_LIBS Qt6::Core Qt6::Network Qt6::Sql)
set(ZRV_QT_LIBS ${ZRV_QT_CORE_LIBS} Qt6::Gui Qt6::Widgets Qt6::PrintSupport)

set(ZRV_PCH_STD
  <algorithm>
  <cstdint>
  <functional>
  <memory>
  <optional>
  <string>
  <utility>
  <vector>)

set(ZRV_PCH_CORE
  ${ZRV_PCH_STD}
  <QByteArray>
  <QDateTime>
  <QDir>
  <QFile>
  <QFileInfo>
  <QHash>
  <QList>
  <QObject>
  <QString>
  <QStringList>
  <QTimer>
  <QVariant>)

set(ZRV_PCH_WIDGETS
  ${ZRV_PCH_CORE}
  <QApplication>
  <QWidget>)

add_library(zrv_pch_core STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_stub.cpp)
target_link_libraries(zrv_pch_core PUBLIC ${ZRV_QT_CORE_LIBS})
target_compile_options(zrv_pch_core PRIVATE ${ZRV_WARNINGS})
target_precompile_headers(zrv_pch_core PRIVATE ${ZRV_PCH_CORE})

add_library(zrv_pch STATIC ${CMAKE_CURRENT_LIST_DIR}/pch_stub.cpp)
target_link_libraries(zrv_pch PUBLIC ${ZRV_QT_LIBS})
target_compile_options(zrv_pch PRIVATE ${ZRV_WARNINGS})
target_precompile_headers(zrv_pch PRIVATE ${ZRV_PCH_WIDGETS})

# _zrv_setup(target CORE) gives a target its group's Qt modules, warnings and header.
function(_zrv_setup target core scope)
  if(core)
    target_link_libraries(${target} ${scope} ${ZRV_QT_CORE_LIBS})
    target_precompile_headers(${target} REUSE_FROM zrv_pch_core)
  else()
    target_link_libraries(${target} ${scope} ${ZRV_QT_LIBS})
    target_precompile_headers(${target} REUSE_FROM zrv_pch)
  endif()
  target_compile_options(${target} PRIVATE ${ZRV_WARNINGS})
  # A target's sources build together, a few at a time: the precompiled header is loaded and
  # the inline code of the headers compiled once per batch rather than once per file. A name
  # private to one file is therefore unique within its target.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
endfunction()

# zrv_library(name [CORE] SOURCES ... [DEPS ...]); a CORE library may depend on CORE
# libraries only.
function(zrv_library name)
  cmake_parse_arguments(ARG "CORE" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  _zrv_setup(${name} "${ARG_CORE}" PUBLIC)
endfunction()

# zrv_executable(name [CORE] SOURCES ... [DEPS ...])
function(zrv_executable name)
  cmake_parse_arguments(ARG "CORE" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  _zrv_setup(${name} "${ARG_CORE}" PRIVATE)
endfunction()

# zrv_moc_only_where_needed(dir): moc runs only for the targets below dir that have a class
# for it. An empty moc file still costs its target the loading of the precompiled header.
# A source counts with the header of its own name beside it, as moc looks for them.
function(zrv_moc_only_where_needed dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(automoc ${target} AUTOMOC)
    if(NOT automoc)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(needed OFF)
    foreach(source ${sources})
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${source_dir})
      get_filename_component(ext ${source} LAST_EXT)
      set(files ${source})
      if(ext STREQUAL ".cpp")
        get_filename_component(folder ${source} DIRECTORY)
        get_filename_component(base ${source} NAME_WLE)
        list(APPEND files ${folder}/${base}.h)
      endif()
      foreach(file ${files})
        if(EXISTS ${file})
          file(STRINGS ${file} uses REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
          if(uses)
            set(needed ON)
          endif()
        endif()
      endforeach()
      if(needed)
        break()
      endif()
    endforeach()
    set_target_properties(${target} PROPERTIES AUTOMOC ${needed})
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    zrv_moc_only_where_needed(${subdir})
  endforeach()
endfunction()
