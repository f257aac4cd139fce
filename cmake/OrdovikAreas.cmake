# The layers of the source tree, enforced by the build.
#
# Each folder below src/core and src/gui is one area, built as its own target (ordovik_core_model,
# ordovik_gui_chart, ...), and one line of a table says which areas it may use. An area's include
# path holds a folder with a link to its own sources only (build/layers/<target>/<area>), and the
# include folders of the areas it uses arrive with them; so `#include "image/x.h"` compiles in an
# area that uses image, directly or through another area, and fails everywhere else. A generated
# file includes each of the area's headers once, so a header no source of the area includes is
# held to the same rule. A planned area takes effect when its folder is created.
#
#   ordovik_area(<folder below src>
#                [USES <area>...]           areas it builds on, e.g. core/model or gui/chart
#                [LIBS <target>...]         libraries it and the areas above it may use
#                [PRIVATE_LIBS <target>...] libraries only its own files may use
#                [DENY <header>...]         system headers its files may not include
#                [PROGRAM <name>])          its main.cpp or *_main.cpp is this program
function(ordovik_area folder)
  cmake_parse_arguments(PARSE_ARGV 1 A "" "PROGRAM" "USES;LIBS;PRIVATE_LIBS;DENY")
  set(dir ${PROJECT_SOURCE_DIR}/src/${folder})
  string(REGEX MATCH "^[a-z]+" group ${folder})
  set_property(GLOBAL APPEND PROPERTY ORDOVIK_${group}_LISTED ${folder})
  # Planned: creating the folder makes the next build configure again and pick it up (the
  # group's folder glob below).
  if(NOT IS_DIRECTORY ${dir})
    return()
  endif()
  string(REPLACE "/" "_" target "ordovik_${folder}")
  # Core headers are included as "area/x.h", the GUI's as "gui/area/x.h".
  string(REGEX REPLACE "^core/" "" includeAs ${folder})
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  get_filename_component(linkParent ${root}/${includeAs} DIRECTORY)
  file(MAKE_DIRECTORY ${linkParent})
  file(CREATE_LINK ${dir} ${root}/${includeAs} SYMBOLIC)

  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  set(mains "")
  if(A_PROGRAM)
    set(mains ${sources})
    list(FILTER mains INCLUDE REGEX "/([a-z0-9_]+_)?main\\.cpp$")
    list(FILTER sources EXCLUDE REGEX "/([a-z0-9_]+_)?main\\.cpp$")
  endif()
  set(check "")
  foreach(h ${headers})
    get_filename_component(name ${h} NAME)
    string(APPEND check "#include \"${includeAs}/${name}\"\n")
  endforeach()
  if(check)
    set(check "// Generated: every header of ${folder}, compiled with the area's include path.\n${check}")
    file(CONFIGURE OUTPUT ${root}/all_headers.cpp CONTENT "${check}" @ONLY)
  endif()

  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    set(scope PUBLIC)
    set(own ${target})
  else()
    add_library(${target} INTERFACE)
    set(scope INTERFACE)
    set(own "")
  endif()
  if(check)
    if(sources)
      target_sources(${target} PRIVATE ${root}/all_headers.cpp)
    else()
      add_library(${target}_headers OBJECT ${root}/all_headers.cpp)
      target_link_libraries(${target}_headers PRIVATE ${target})
      set(own ${target}_headers)
    endif()
  endif()
  target_include_directories(${target} ${scope} ${root})
  foreach(use ${A_USES})
    string(REPLACE "/" "_" used "ordovik_${use}")
    if(TARGET ${used})
      target_link_libraries(${target} ${scope} ${used})
    elseif(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/src/${use})
      message(FATAL_ERROR "${folder} uses ${use}, which is not listed above it")
    endif()  # else a planned area: nothing to use yet
  endforeach()
  target_link_libraries(${target} ${scope} ${A_LIBS})
  if(A_PRIVATE_LIBS)
    if(NOT sources)
      message(FATAL_ERROR "${folder} has no sources of its own to link ${A_PRIVATE_LIBS}")
    endif()
    target_link_libraries(${target} PRIVATE ${A_PRIVATE_LIBS})
  endif()

  if(A_PROGRAM AND mains)
    add_executable(${A_PROGRAM} ${mains})
    target_link_libraries(${A_PROGRAM} PRIVATE ${target})
    list(APPEND own ${A_PROGRAM})
  endif()
  # A denied header is found first as a stand-in that stops the compile with a message.
  file(RELATIVE_PATH table ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
  foreach(h ${A_DENY})
    file(CONFIGURE OUTPUT ${root}/denied/${h} @ONLY CONTENT
         "#error \"${folder} may not include <${h}>: see the table of areas in ${table}\"\n")
  endforeach()
  if(A_DENY)
    foreach(t ${own})
      target_include_directories(${t} BEFORE PRIVATE ${root}/denied)
    endforeach()
  endif()

  set_property(GLOBAL APPEND PROPERTY ORDOVIK_${group}_AREAS ${target})
endfunction()

# ordovik_<group>: one target that links every area of src/<group>, for programs and tests that
# may use all of it. A folder of src/<group> without a line in the table stops the configure,
# rather than being left out of the build unseen.
function(ordovik_area_group group)
  get_property(listed GLOBAL PROPERTY ORDOVIK_${group}_LISTED)
  file(GLOB entries CONFIGURE_DEPENDS LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/src/${group}/*)
  foreach(entry ${entries})
    get_filename_component(name ${entry} NAME)
    if(IS_DIRECTORY ${entry} AND NOT "${group}/${name}" IN_LIST listed)
      file(RELATIVE_PATH table ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
      message(FATAL_ERROR "src/${group}/${name} has no line in the table of areas in ${table}: "
                          "add one below the areas it uses")
    endif()
  endforeach()
  get_property(areas GLOBAL PROPERTY ORDOVIK_${group}_AREAS)
  add_library(ordovik_${group} INTERFACE)
  target_link_libraries(ordovik_${group} INTERFACE ${areas})
endfunction()
