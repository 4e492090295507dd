# Checks the layering of the sources: run as
#   cmake -DSOURCE_DIR=<tree> -P cmake/CheckLayers.cmake
# and fails, naming each offending line, when
#  - a library under src/ includes a header of a library above it (order: SHOPCLIENT_LAYERS below, the order in
#    which the top-level CMakeLists adds them), or a test program of a library includes one above its library;
#    a library named a_b lives in src/a/b and is included as "a/b/...": platform_ui is the UI layer in
#    src/platform/ui, above the platform's core, and the tests under tests/a count for the highest of them (a
#    test program of the core that used the UI layer would not link);
#  - a folder inside a library includes a header of a folder above it (order: <lib>_FOLDERS below; "." is the
#    library's root folder, files in folders not listed are not checked inside their library), or of a peer
#    folder: folders joined by "|" in that list stand side by side and reach each other only through a folder
#    below them (or the router).
# Only quoted includes whose first path element names a library are looked at; system and third-party headers
# are not ours to order.
# It also fails on a call of a locator, any Class::shared(), in a source of the model, the toolkit or the screens:
# they get what it answers handed in (the screens their services through ScreenViewController::setServices, see
# toolkit/services/ScreenServices.h). AppDelegate::shared(), ModelServices::shared() and UserListServices::shared()
# are gone from them and must not come back. The calls still to move are listed, "path-below-src Class" a line,
# in cmake/SharedCallsToMove.txt of the tree; the list only shrinks: a file that calls a locator its line does not
# name fails, and so does a line whose file no longer calls that locator, so that it leaves the list.

cmake_policy(SET CMP0057 NEW)  # if(... IN_LIST ...)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: pass -DSOURCE_DIR=<source tree>")
endif()

# The libraries from the bottom up; the top-level CMakeLists passes its SHOPCLIENT_LIBRARIES joined by commas.
if(LAYERS)
  string(REPLACE "," ";" SHOPCLIENT_LAYERS "${LAYERS}")
else()
  set(SHOPCLIENT_LAYERS platform platform_ui foundation engine config webservice model toolkit shell screens custom)
endif()

# Inside a library, from the bottom up. Each folder may include its own headers and those of folders before it.
# engine: core values (resources, domains, configurations, storage descriptors, the error domain) sit below
# everything; the actors know nothing of stores; the local HTTP server sees the stores only through the
# interface it owns (ZDRHTTPStorage), which the storage facade implements; sync writes into the stores; search
# indexes what sync delivers; the resource manager at the root ties them together.
set(engine_FOLDERS core actors http storage sync search .)
# platform: the core below the SOAP base types, and the XML binding runtime (which reads into them) above both.
# (The UI layer in ui/ is the library platform_ui, above the core.)
set(platform_FOLDERS . soap xmlbinding)
# screens: common/ (route argument types, shared screen parts) below the five areas, which are peers; the root
# registers them all.
set(screens_FOLDERS common "catalog|checkout|account|info|diagnostics" .)

set(violations "")

# The libraries whose sources must not call the service locators, and the files still allowed to.
set(SERVICE_LOCATOR_FREE model toolkit screens)
set(SHARED_CALLS_TO_MOVE "")
if(EXISTS "${SOURCE_DIR}/cmake/SharedCallsToMove.txt")
  file(STRINGS "${SOURCE_DIR}/cmake/SharedCallsToMove.txt" SHARED_CALLS_TO_MOVE REGEX "^[^#]")
endif()
set_property(GLOBAL PROPERTY shared_calls_seen "")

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

# The folder of a library below src/ (and the include prefix of its headers): a_b lives in a/b.
function(library_dir lib out)
  string(REPLACE "_" "/" dir "${lib}")
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

# The library a header path belongs to: the one whose folder is the longest start of the path; none ("") when
# the path names no library.
function(library_of_header header out)
  set(best "")
  set(best_length 0)
  foreach(lib IN LISTS SHOPCLIENT_LAYERS)
    library_dir(${lib} dir)
    string(LENGTH "${dir}/" length)
    string(FIND "${header}" "${dir}/" at)
    if(at EQUAL 0 AND length GREATER best_length)
      set(best ${lib})
      set(best_length ${length})
    endif()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# Checks every source of one tree (src/<lib> or tests/<lib>) owned by library `lib`.
function(check_tree dir lib check_folders)
  layer_rank(${lib} own_rank)
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${dir}/*.h" "${dir}/*.hpp" "${dir}/*.cpp" "${dir}/*.c"
       "${dir}/*.def" "${dir}/*.inc")
  set(folders "${${lib}_FOLDERS}")
  # The folders of libraries nested in this one's are theirs (src/platform/ui is platform_ui's).
  set(nested "")
  if(check_folders)
    library_dir(${lib} own_dir)
    foreach(other IN LISTS SHOPCLIENT_LAYERS)
      library_dir(${other} other_dir)
      string(FIND "${other_dir}" "${own_dir}/" at)
      if(at EQUAL 0)
        string(LENGTH "${own_dir}/" skip)
        string(SUBSTRING "${other_dir}" ${skip} -1 inner)
        list(APPEND nested "${inner}/")
      endif()
    endforeach()
  endif()
  foreach(file IN LISTS files)
    file(RELATIVE_PATH rel "${dir}" "${file}")
    set(theirs FALSE)
    foreach(prefix IN LISTS nested)
      string(FIND "${rel}" "${prefix}" at)
      if(at EQUAL 0)
        set(theirs TRUE)
      endif()
    endforeach()
    if(theirs)
      continue()
    endif()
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
    if(check_folders AND lib IN_LIST SERVICE_LOCATOR_FREE)
      file(RELATIVE_PATH below_src "${SOURCE_DIR}/src" "${file}")
      file(STRINGS "${file}" calls REGEX "::shared\\(\\)")
      set(named "")
      foreach(call IN LISTS calls)
        string(REGEX REPLACE "//.*" "" code "${call}")
        string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*::shared\\(\\)" found "${code}")
        foreach(match IN LISTS found)
          string(REGEX REPLACE "::shared\\(\\)$" "" locator "${match}")
          if(locator IN_LIST named)
            continue()
          endif()
          list(APPEND named ${locator})
          set_property(GLOBAL APPEND PROPERTY shared_calls_seen "${below_src} ${locator}")
          if(NOT "${below_src} ${locator}" IN_LIST SHARED_CALLS_TO_MOVE)
            file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
            if(locator MATCHES "^(AppDelegate|ModelServices|UserListServices)$")
              set_property(GLOBAL APPEND PROPERTY layer_violations
                           "${shown}: ${lib} calls ${locator}::shared(): take the service handed in")
            else()
              set_property(GLOBAL APPEND PROPERTY layer_violations
                           "${shown}: ${lib} calls ${locator}::shared(), a locator: take what it answers handed in")
            endif()
          endif()
        endforeach()
      endforeach()
    endif()
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
      if(NOT header MATCHES "/")
        continue()
      endif()
      library_of_header("${header}" target_lib)
      if(target_lib STREQUAL "")
        continue()
      endif()
      layer_rank(${target_lib} target_rank)
      file(RELATIVE_PATH shown "${SOURCE_DIR}" "${file}")
      if(target_rank GREATER own_rank)
        set_property(GLOBAL APPEND PROPERTY layer_violations
                     "${shown}: ${lib} includes \"${header}\" of ${target_lib}, a library above it")
      elseif(target_lib STREQUAL lib AND folder_rank GREATER_EQUAL 0)
        library_dir(${lib} own_dir)
        string(LENGTH "${own_dir}/" slash)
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
  library_dir(${lib} dir)
  if(IS_DIRECTORY "${SOURCE_DIR}/src/${dir}")
    check_tree("${SOURCE_DIR}/src/${dir}" ${lib} TRUE)
  endif()
  # tests/a holds the tests of a and of the libraries nested in it; they count for the highest of them.
  if(NOT lib MATCHES "_" AND IS_DIRECTORY "${SOURCE_DIR}/tests/${dir}")
    set(tests_lib ${lib})
    foreach(other IN LISTS SHOPCLIENT_LAYERS)
      string(FIND "${other}" "${lib}_" at)
      if(at EQUAL 0)
        set(tests_lib ${other})
      endif()
    endforeach()
    check_tree("${SOURCE_DIR}/tests/${dir}" ${tests_lib} FALSE)
  endif()
endforeach()

get_property(seen GLOBAL PROPERTY shared_calls_seen)
foreach(listed IN LISTS SHARED_CALLS_TO_MOVE)
  if(NOT listed IN_LIST seen)
    string(REGEX MATCH "^([^ ]*) *(.*)$" parts "${listed}")
    set(listed_file "${CMAKE_MATCH_1}")
    set(listed_locator "${CMAKE_MATCH_2}")
    set_property(GLOBAL APPEND PROPERTY layer_violations
                 "cmake/SharedCallsToMove.txt: src/${listed_file} calls ${listed_locator}::shared() no more: take it off the list")
  endif()
endforeach()
get_property(violations GLOBAL PROPERTY layer_violations)
if(violations)
  foreach(violation IN LISTS violations)
    message("${violation}")
  endforeach()
  list(LENGTH violations count)
  message(FATAL_ERROR "Layering: ${count} upward include(s) or service locator call(s)")
endif()
message(STATUS "Layering: no upward include")
