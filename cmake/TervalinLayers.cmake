# One static library per source layer. Sources are globbed so that adding a
# file to a layer never touches a CMakeLists shared with other work.

function(tervalin_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
  if(TERVALIN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# tervalin_layer(<dir> [TARGET <name>] [EXCLUDE <subdirs...>] [DEPS <targets...>] [RESOURCES <qrc...>])
# Builds src/<dir>/**.cpp into the static library tervalin_<name> (name defaults
# to dir). Subdirectories under EXCLUDE are layers of their own.
function(tervalin_layer dir)
  cmake_parse_arguments(ARG "" "TARGET" "DEPS;RESOURCES;EXCLUDE" ${ARGN})
  set(name ${dir})
  if(ARG_TARGET)
    set(name ${ARG_TARGET})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp"
    "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h")
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${excluded}/")
  endforeach()
  if(NOT sources)
    # Still passes its dependencies on, so layers above link while this one is empty.
    add_library(tervalin_${name} INTERFACE)
    target_link_libraries(tervalin_${name} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(tervalin_${name} STATIC ${sources} ${ARG_RESOURCES})
  target_include_directories(tervalin_${name} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  target_link_libraries(tervalin_${name} PUBLIC ${ARG_DEPS})
  tervalin_warnings(tervalin_${name})
endfunction()

# tervalin_layer_tests(<layer> [DEPS <targets...>] [KEYRING <test names...>] [DBUS <test names...>])
# Test targets named under KEYRING (<layer>_test_<x>) run inside a private D-Bus session with an
# unlocked gnome-keyring, for the Secret Service; those under DBUS in a private D-Bus session alone.
# Each tests/<layer>/test_*.cpp becomes one Qt Test executable registered with
# CTest. Every test runs offscreen with a HOME and XDG_RUNTIME_DIR of its own.
function(tervalin_layer_tests layer)
  cmake_parse_arguments(ARG "" "" "DEPS;KEYRING;DBUS;SKIP" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${layer}/test_*.cpp")
  foreach(test_source IN LISTS tests)
    get_filename_component(test_name "${test_source}" NAME_WE)
    set(target ${layer}_${test_name})
    if(target IN_LIST ARG_SKIP)
      continue()
    endif()
    add_executable(${target} "${test_source}")
    target_link_libraries(${target} PRIVATE tervalin_${layer} tervalin_test_support Qt6::Test ${ARG_DEPS})
    target_precompile_headers(${target} REUSE_FROM tervalin_test_support)
    # The test's moc output is included by its source, so AUTOMOC's own unit is empty: loading the
    # precompiled header (hundreds of MB in the sanitizer build) would cost more than compiling it.
    set_source_files_properties("${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp"
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    tervalin_warnings(${target})
    set(wrapper_args "")
    if(target IN_LIST ARG_KEYRING)
      set(wrapper_args "--keyring")
    elseif(target IN_LIST ARG_DBUS)
      set(wrapper_args "--dbus")
    endif()
    add_test(NAME ${target}
      COMMAND "${PROJECT_SOURCE_DIR}/scripts/run-one-test.sh" ${wrapper_args} "$<TARGET_FILE:${target}>")
    set_tests_properties(${target} PROPERTIES
      TIMEOUT 300
      ENVIRONMENT "TERVALIN_SOURCE_DIR=${PROJECT_SOURCE_DIR};TERVALIN_BACKEND_DIR=${PROJECT_SOURCE_DIR}/backend")
  endforeach()
endfunction()
