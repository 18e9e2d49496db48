# Helpers shared by the folders' CMakeLists.

include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

# quillmere_include_tree(<target> <PUBLIC|INTERFACE|PRIVATE> <folder or header>...)
# Gives the target an include folder that holds only the named folders and headers
# (as links into the source tree), so "folder/File.h" resolves for these alone. A
# target sees its own tree and those of the targets it links: a folder cannot include
# one it does not link, and none sees the whole source root.
function(quillmere_include_tree target scope)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(path IN LISTS ARGN)
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# quillmere_library(NAME <target> [SHARED] [SOURCES ...] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One library target per source folder; headers are included as "folder/File.h", and
# the target's users see this folder's headers and those of the targets it links.
# Without SOURCES it takes every .cpp of the folder, and a folder with none yet
# gets no target.
function(quillmere_library)
  cmake_parse_arguments(ARG "SHARED" "NAME" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT ARG_SOURCES)
    return()
  endif()
  # Headers join the sources so that AUTOMOC scans every one of them.
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(APPEND ARG_SOURCES ${headers})
  if(ARG_SHARED)
    add_library(${ARG_NAME} SHARED ${ARG_SOURCES})
  else()
    add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  endif()
  # Ninja reruns AUTOMOC only for headers it scanned before, so a new Qt class would
  # miss its moc in an incremental build and fail to link: when the header list
  # changes, drop the autogen stamp to make it scan again.
  set(header_list ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_headers.txt)
  set(previous "")
  if(EXISTS ${header_list})
    file(READ ${header_list} previous)
  endif()
  if(NOT previous STREQUAL "${headers}")
    file(WRITE ${header_list} "${headers}")
    file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_autogen/timestamp)
  endif()
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  quillmere_include_tree(${ARG_NAME} PUBLIC ${folder})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# quillmere_install_shared_libraries(<out var> <folder>...)
# Installs every shared library target made in the folders (and their sub-folders) into
# lib/ of the install tree, and names them in <out var>. Without the development link:
# the tree holds what the programs load, not what a build links against.
function(quillmere_install_shared_libraries out)
  set(folders)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${dir}/CMakeLists.txt)
      list(APPEND folders ${CMAKE_SOURCE_DIR}/${dir})
    endif()
  endforeach()
  set(libraries)
  while(folders)
    list(POP_FRONT folders folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
        list(APPEND libraries ${target})
      endif()
    endforeach()
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
  endwhile()
  if(libraries)
    install(TARGETS ${libraries}
      LIBRARY DESTINATION ${QUILLMERE_INSTALL_LIBDIR} NAMELINK_SKIP)
  endif()
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()
