# Refuses an include of another module that the including module does not
# stand on. Run with:
#   cmake -DRULES=<file> -P check_includes.cmake
# RULES holds one line per module: "<folder>|<module names it may include>",
# the names separated by spaces; an include "x/..." where x is a module name
# outside that list is a fault. Includes of other names (system, third party)
# are not looked at.
cmake_minimum_required(VERSION 3.25)
if(NOT RULES)
  message(FATAL_ERROR "RULES is not set")
endif()
file(STRINGS "${RULES}" rules)

set(modules "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  get_filename_component(name "${folder}" NAME)
  list(APPEND modules "${name}")
endforeach()

set(faults "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 allowed)
  string(REPLACE " " ";" allowed "${allowed}")
  file(GLOB_RECURSE sources "${folder}/*.h" "${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[^\"/]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"/]+)/.*$" "\\1" included "${line}")
      if(included IN_LIST modules AND NOT included IN_LIST allowed)
        string(APPEND faults "  ${source}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "These includes reach a module that the including module does not declare it stands on:\n${faults}Declare the dependency in CMakeLists.txt if it points down, or move the code.")
endif()
