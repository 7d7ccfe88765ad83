# Sanitizers, chosen once per build and applied target by target.
#
# LAUNCHER_SANITIZE selects the set:
#   OFF      none
#   address  AddressSanitizer (with LeakSanitizer) and UndefinedBehaviorSanitizer; ON means this
#   thread   ThreadSanitizer
# LAUNCHER_FUZZ (clang only) builds every target with AddressSanitizer, UndefinedBehaviorSanitizer
# and libFuzzer's coverage; the fuzz targets themselves also link libFuzzer's main.
#
# The top-level CMakeLists.txt calls launcher_sanitize_directory() once every folder has been
# added, so that each target, including one added later, gets the set without its own folder
# saying so.
set(LAUNCHER_SANITIZE OFF CACHE STRING "Sanitizers for every target: OFF, address (ON), thread")
set_property(CACHE LAUNCHER_SANITIZE PROPERTY STRINGS OFF address thread)

string(TOLOWER "${LAUNCHER_SANITIZE}" sanitize_choice)
if(sanitize_choice MATCHES "^(off|none|no|false|0|)$")
  set(LAUNCHER_SANITIZER_SET "")
elseif(sanitize_choice MATCHES "^(on|yes|true|1|address|address,undefined)$")
  set(LAUNCHER_SANITIZER_SET "address")
elseif(sanitize_choice STREQUAL "thread")
  set(LAUNCHER_SANITIZER_SET "thread")
else()
  message(FATAL_ERROR "LAUNCHER_SANITIZE=${LAUNCHER_SANITIZE}: use OFF, address (or ON) or thread")
endif()

if(LAUNCHER_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "LAUNCHER_FUZZ needs clang for libFuzzer: configure a new build folder "
                        "with -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++")
  endif()
  if(LAUNCHER_SANITIZER_SET STREQUAL "thread")
    message(FATAL_ERROR "LAUNCHER_FUZZ builds with AddressSanitizer; drop LAUNCHER_SANITIZE=thread")
  endif()
  set(LAUNCHER_SANITIZER_SET "fuzz")
endif()

# Compile and link flags of each set. UndefinedBehaviorSanitizer stops at the first report, so that
# a test or a fuzz run fails instead of printing and going on.
set(sanitizer_address_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined)
set(sanitizer_thread_flags -fsanitize=thread)
set(sanitizer_fuzz_flags -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=undefined)

# Builds TARGET with the selected sanitizers. Imported, interface and custom targets have no code
# of their own and are left alone; a target is never given the flags twice.
function(launcher_sanitize target)
  if(NOT LAUNCHER_SANITIZER_SET)
    return()
  endif()
  get_target_property(imported ${target} IMPORTED)
  get_target_property(type ${target} TYPE)
  get_target_property(done ${target} LAUNCHER_SANITIZED)
  set(compiled "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
  if(imported OR done OR NOT type MATCHES "${compiled}")
    return()
  endif()
  set(flags ${sanitizer_${LAUNCHER_SANITIZER_SET}_flags})
  target_compile_options(${target} PRIVATE ${flags} -fno-omit-frame-pointer)
  if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY)$")
    target_link_options(${target} PRIVATE ${flags})
  endif()
  set_target_properties(${target} PROPERTIES LAUNCHER_SANITIZED TRUE)
endfunction()

# launcher_sanitize() for every target defined in DIRECTORY and the folders below it.
function(launcher_sanitize_directory directory)
  get_property(targets DIRECTORY "${directory}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    launcher_sanitize(${target})
  endforeach()
  get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    launcher_sanitize_directory("${subdirectory}")
  endforeach()
endfunction()
