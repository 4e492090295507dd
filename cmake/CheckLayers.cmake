# Checks the layering of the sources: run as
#   cmake -DSOURCE_DIR=<tree> -P cmake/CheckLayers.cmake
# and fails, naming each offending line, when
#  - a library under src/ includes a header of a library above it (order: SHOPCLIENT_LAYERS below, the order in
#    which the top-level CMakeLists adds them), or a test program of a library includes one above its library;
#  - a folder inside a library includes a header of a folder above it (order: <lib>_FOLDERS below; "." is the
#    library's root folder, files in folders not listed are not checked inside their library), or of a peer
#    folder: folders joined by "|" in that list stand side by side and reach each other only through a folder
#    below them (or the router).
# Only quoted includes whose first path element names a library are looked at; system and third-party headers
# are not ours to order.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: pass -DSOURCE_DIR=<source tree>")
endif()

# The libraries from the bottom up; the top-level CMakeLists passes its SHOPCLIENT_LIBRARIES joined by commas.
if(LAYERS)
  string(REPLACE "," ";" SHOPCLIENT_LAYERS "${LAYERS}")
else()
  set(SHOPCLIENT_LAYERS platform foundation engine config webservice model toolkit shell screens custom)
endif()

# Inside a library, from the bottom up. Each folder may include its own headers and those of folders before it.
# engine: core values (resources, domains, configurations, storage descriptors, the error domain) sit below
# everything; the actors know nothing of stores; the local HTTP server sees the stores only through the
# interface it owns (ZDRHTTPStorage), which the storage facade implements; sync writes into the stores; search
# indexes what sync delivers; the resource manager at the root ties them together.
set(engine_FOLDERS core actors http storage sync search .)
# platform: the core below the SOAP base types. (The UI layer, ui/, is not ordered yet: the platform's one
# registration function at the root registers its view classes.)
set(platform_FOLDERS . soap)
# screens: common/ (route argument types, shared screen parts) below the five areas, which are peers; the root
# registers them all.
set(screens_FOLDERS common "catalog|checkout|account|info|diagnostics" .)

set(violations "")

# The rank of `folder` in the folder list `folders` (entries may join peers with "|"), or -1.
function(folder_rank folders folder out)
  set(rank 0)
  foreach(entry IN LISTS folders)
    string(REPLACE "|" ";" peers "${entry}")
    list(FIND peers "${folder}" found)
    if(found GREATER_EQUAL 0)
      set(${out} ${rank} PARENT_SCOPE)
      return()
    endif()
    math(EXPR rank "${rank} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

function(layer_rank name out)
  list(FIND SHOPCLIENT_LAYERS "${name}" rank)
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

# Checks every source of one tree (src/<lib> or tests/<lib>) owned by library `lib`.
function(check_tree dir lib check_folders)
  layer_rank(${lib} own_rank)
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${dir}/*.h" "${dir}/*.hpp" "${dir}/*.cpp" "${dir}/*.c"
       "${dir}/*.def" "${dir}/*.inc")
  set(folders "${${lib}_FOLDERS}")
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel "${dir}" "${file}")
    get_filename_component(folder "${rel}" DIRECTORY)
    if(folder STREQUAL "")
      set(folder ".")
    else()
      string(REGEX REPLACE "/.*" "" folder "${folder}")
    endif()
    set(folder_rank -1)
    if(check_folders AND folders)
      folder_rank("${folders}" "${folder}" folder_rank)
    endif()
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      if(NOT header MATCHES "/")
        continue()
      endif()
      string(REGEX REPLACE "/.*" "" target_lib "${header}")
      layer_rank(${target_lib} target_rank)
      if(target_rank LESS 0)
        continue()
      endif()
      file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
      if(target_rank GREATER own_rank)
        set_property(GLOBAL APPEND PROPERTY layer_violations
                     "${shown}: ${lib} includes \"${header}\" of ${target_lib}, a library above it")
      elseif(target_lib STREQUAL lib AND folder_rank GREATER_EQUAL 0)
        string(FIND "${header}" "/" slash)
        math(EXPR slash "${slash} + 1")
        string(SUBSTRING "${header}" ${slash} -1 inner)
        get_filename_component(target_folder "${inner}" DIRECTORY)
        if(target_folder STREQUAL "")
          set(target_folder ".")
        else()
          string(REGEX REPLACE "/.*" "" target_folder "${target_folder}")
        endif()
        folder_rank("${folders}" "${target_folder}" target_folder_rank)
        if(target_folder_rank GREATER folder_rank)
          set_property(GLOBAL APPEND PROPERTY layer_violations
                       "${shown}: ${lib}/${folder} includes \"${header}\" of ${lib}/${target_folder}, a folder above it")
        elseif(target_folder_rank EQUAL folder_rank AND NOT target_folder STREQUAL folder)
          set_property(GLOBAL APPEND PROPERTY layer_violations
                       "${shown}: ${lib}/${folder} includes \"${header}\" of ${lib}/${target_folder}, a peer folder")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

foreach(lib IN LISTS SHOPCLIENT_LAYERS)
  if(IS_DIRECTORY "${SOURCE_DIR}/src/${lib}")
    check_tree("${SOURCE_DIR}/src/${lib}" ${lib} TRUE)
  endif()
  if(IS_DIRECTORY "${SOURCE_DIR}/tests/${lib}")
    check_tree("${SOURCE_DIR}/tests/${lib}" ${lib} FALSE)
  endif()
endforeach()

get_property(violations GLOBAL PROPERTY layer_violations)
if(violations)
  foreach(violation IN LISTS violations)
    message("${violation}")
  endforeach()
  list(LENGTH violations count)
  message(FATAL_ERROR "Layering: ${count} upward include(s)")
endif()
message(STATUS "Layering: no upward include")
