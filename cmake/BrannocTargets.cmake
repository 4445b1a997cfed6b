# Helpers shared by every target of the project.
#
# Our libraries are static archives linked whole: components, field tables and samples register
# themselves from static initialisers, and a plain archive would drop the object files nobody names.

function(brannoc_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
  if(BRANNOC_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(BRANNOC_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# brannoc_library(NAME DIRS dir... [DEPS target...] [PRIVATE_DEPS target...])
# Builds a static library from every .cpp directly inside the given folders (relative to the
# project root). DEPS that are our own libraries are linked whole.
function(brannoc_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;PRIVATE_DEPS;SOURCES" ${ARGN})
  set(sources ${ARG_SOURCES})
  foreach(dir ${ARG_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    # A module whose folder has no sources yet still configures (as an empty library).
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "// no sources yet\n")
    list(APPEND sources ${empty})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  brannoc_warnings(${name})
  brannoc_link(${name} PUBLIC ${ARG_DEPS})
  brannoc_link(${name} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# brannoc_link(TARGET PUBLIC|PRIVATE lib...): our own libraries whole, everything else as usual.
function(brannoc_link target scope)
  foreach(lib ${ARGN})
    if(lib MATCHES "^brannoc_")
      target_link_libraries(${target} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    else()
      target_link_libraries(${target} ${scope} ${lib})
    endif()
  endforeach()
endfunction()

# brannoc_executable(NAME SOURCES src... DEPS lib...)
function(brannoc_executable name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  brannoc_warnings(${name})
  brannoc_link(${name} PRIVATE ${ARG_DEPS})
endfunction()
