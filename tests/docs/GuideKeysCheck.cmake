# Fails when a menu accelerator written in the frame's or the canvas's source
# is missing from a keys table of the user guide (each guide written in
# docs/*.html). An accelerator is a string literal, or the part of a menu
# label after its tab, such as "Alt-R", "F4" or "Ctrl+Shift+Z"; the guide
# writes each as one <kbd>, e.g. <kbd>Ctrl+Shift+Z</kbd>. Case, "-" or "+"
# and the order of the modifiers do not matter.
#
# Usage: cmake -DSOURCE_DIR=<repository> -P GuideKeysCheck.cmake
cmake_minimum_required(VERSION 3.16)

# "Shift-ctrl+z" -> "ctrl+shift+z": modifiers sorted, key last, lower case.
function(canonical_key text out)
    string(TOLOWER "${text}" text)
    string(REPLACE "-" "+" text "${text}")
    string(REPLACE "+" ";" parts "${text}")
    list(POP_BACK parts key)
    list(SORT parts)
    list(APPEND parts "${key}")
    list(JOIN parts "+" joined)
    set(${out} "${joined}" PARENT_SCOPE)
endfunction()

set(modifier "(Ctrl|Alt|Shift|CTRL|ALT|SHIFT|ctrl|alt|shift)")
set(accelerator "((${modifier}[-+])+[A-Za-z0-9]+|F[0-9]+)")

file(GLOB sources "${SOURCE_DIR}/app/*.cpp" "${SOURCE_DIR}/canvas/*.cpp")
set(source_keys "")
foreach(source IN LISTS sources)
    file(READ "${source}" text)
    # Examples in comments are not menu items.
    string(REGEX REPLACE "//[^\n]*" "" text "${text}")
    string(REGEX MATCHALL "(\"|\\\\t)${accelerator}\"" found "${text}")
    foreach(literal IN LISTS found)
        string(REGEX REPLACE "^(\"|\\\\t)" "" literal "${literal}")
        string(REGEX REPLACE "\"$" "" literal "${literal}")
        canonical_key("${literal}" key)
        list(APPEND source_keys "${key}")
    endforeach()
endforeach()
list(REMOVE_DUPLICATES source_keys)
list(LENGTH source_keys count)
if(count EQUAL 0)
    message(FATAL_ERROR "no menu accelerators found under ${SOURCE_DIR}/app: has the menu code moved?")
endif()

file(GLOB guides "${SOURCE_DIR}/docs/*.html")
if(NOT guides)
    message(FATAL_ERROR "no user guide in ${SOURCE_DIR}/docs")
endif()
set(failed FALSE)
foreach(guide IN LISTS guides)
    file(READ "${guide}" html)
    string(REGEX MATCHALL "<kbd>[^<]+</kbd>" kbds "${html}")
    set(guide_keys "")
    foreach(kbd IN LISTS kbds)
        string(REGEX REPLACE "</?kbd>" "" kbd "${kbd}")
        canonical_key("${kbd}" key)
        list(APPEND guide_keys "${key}")
    endforeach()
    set(missing "")
    foreach(key IN LISTS source_keys)
        if(NOT key IN_LIST guide_keys)
            list(APPEND missing "${key}")
        endif()
    endforeach()
    if(missing)
        message(SEND_ERROR "${guide} lists no <kbd> for: ${missing}")
        set(failed TRUE)
    endif()
endforeach()
if(failed)
    message(FATAL_ERROR "the user guide misses menu accelerators")
endif()
message(STATUS "every one of ${count} menu accelerators is in the user guide")
