# Helpers shared by the folders' CMakeLists.

# quillmere_library(NAME <target> [SHARED] [SOURCES ...] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# One library target per source folder; headers are included as "folder/File.h".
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
  # Headers join the sources so that AUTOMOC sees a new header at once; found only
  # beside a .cpp of the same name, it missed them in incremental builds.
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(APPEND ARG_SOURCES ${headers})
  if(ARG_SHARED)
    add_library(${ARG_NAME} SHARED ${ARG_SOURCES})
  else()
    add_library(${ARG_NAME} STATIC ${ARG_SOURCES})
  endif()
  target_include_directories(${ARG_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()
