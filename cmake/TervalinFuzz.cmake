# Sanitizer and coverage instrumentation for the fuzz build. Included before
# the layers so that every library the fuzz targets link is instrumented too;
# the targets themselves add libFuzzer's main at link time.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "TERVALIN_FUZZ needs clang++ (libFuzzer); configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

set(TERVALIN_SANITIZERS address,undefined)
# clang 14 cannot emit the function-type check's prologue data for coroutines
# that also carry coverage counters ("Cannot represent a difference across
# sections"), so that one check is left out.
add_compile_options(-fsanitize=fuzzer-no-link,${TERVALIN_SANITIZERS} -fno-sanitize=function
                    -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=${TERVALIN_SANITIZERS})
