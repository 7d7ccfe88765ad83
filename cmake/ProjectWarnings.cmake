# One interface target that carries the project's warning set; every target of ours links it.
add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Wunused -Woverloaded-virtual -Wnull-dereference -Wformat=2
  -Wimplicit-fallthrough
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=compatible-local>)  # GCC's spelling; the fuzz build uses clang
if(LAUNCHER_WERROR)
  target_compile_options(project_warnings INTERFACE -Werror)
endif()
