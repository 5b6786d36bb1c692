# carom_test(NAME name LABEL unit|headless|gl|long SOURCES ... LIBS ... [ENV k=v ...] [TIMEOUT s])
# One GoogleTest program; each of its tests becomes a CTest test with the label.
function(carom_test)
  cmake_parse_arguments(T "" "NAME;LABEL;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  # The standard library comes first, so that what the test objects and GoogleTest use of it resolves
  # against libstdc++ itself rather than against an inline copy in one of our archives: that would pull
  # the archive's object, and its debug information, into every test program.
  target_link_libraries(${T_NAME} PRIVATE stdc++ ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  target_compile_definitions(${T_NAME} PRIVATE CAROM_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set(props LABELS ${T_LABEL} TIMEOUT ${T_TIMEOUT})
  if(T_ENV)
    list(APPEND props ENVIRONMENT "${T_ENV}")
  endif()
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# carom_library(name SOURCES ... LIBS ...): a folder's library target.
function(carom_library NAME)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${NAME} STATIC ${L_SOURCES})
  target_include_directories(${NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${NAME} PUBLIC ${L_LIBS})
  target_compile_definitions(${NAME} PUBLIC CAROM_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    CAROM_VERSION="${PROJECT_VERSION}")
endfunction()

# carom_glob_library(name DIRS d1 [d2...] [EXCLUDE f...] LIBS ...): a library from every .cpp in the folders.
# Used where several people add files to one target; an empty folder gives an interface target.
function(carom_glob_library NAME)
  cmake_parse_arguments(L "" "" "DIRS;EXCLUDE;LIBS;EXTRA" ${ARGN})
  set(srcs "")
  foreach(d IN LISTS L_DIRS)
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND srcs ${s})
  endforeach()
  foreach(x IN LISTS L_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/${x})
  endforeach()
  foreach(x IN LISTS L_EXTRA)
    if(EXISTS ${CMAKE_SOURCE_DIR}/${x})
      list(APPEND srcs ${CMAKE_SOURCE_DIR}/${x})
    endif()
  endforeach()
  if(srcs)
    carom_library(${NAME} SOURCES ${srcs} LIBS ${L_LIBS})
  else()
    add_library(${NAME} INTERFACE)
    target_include_directories(${NAME} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${NAME} INTERFACE ${L_LIBS})
  endif()
endfunction()

# carom_folder_tests(FOLDER f LIBS ... [ENV k=v ...] [GL_ENV k=v ...]): the tests of folder f (f/tests/*_test.cpp)
# as one test program per label, named after the folder and the label (engine/core -> engine_core_unit_tests).
# The label comes from the file name: *_gl_test.cpp -> gl, *_headless_test.cpp -> headless,
# *_long_test.cpp -> long, else unit. ENV is set for every program of the folder, GL_ENV for the gl one.
# CTest still lists every test of a program on its own.
function(carom_folder_tests)
  cmake_parse_arguments(G "" "FOLDER" "LIBS;ENV;GL_ENV" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${G_FOLDER}/tests/*_test.cpp)
  string(REPLACE "/" "_" stem ${G_FOLDER})
  foreach(label IN ITEMS unit headless gl long)
    set(srcs "")
    foreach(t IN LISTS tests)
      get_filename_component(base ${t} NAME_WE)
      set(l unit)
      if(base MATCHES "_gl_test$")
        set(l gl)
      elseif(base MATCHES "_headless_test$")
        set(l headless)
      elseif(base MATCHES "_long_test$")
        set(l long)
      endif()
      if(l STREQUAL label)
        list(APPEND srcs ${t})
      endif()
    endforeach()
    if(NOT srcs)
      continue()
    endif()
    set(env ${G_ENV})
    if(label STREQUAL "gl")
      list(APPEND env ${G_GL_ENV})
    endif()
    carom_test(NAME ${stem}_${label}_tests LABEL ${label} SOURCES ${srcs} LIBS ${G_LIBS} ENV ${env})
  endforeach()
endfunction()

# carom_no_debug_info(file ...): these sources (in the calling folder) are compiled without debug
# information. Sources that include Boost.Asio and Beast make about 140 MB of it each (60 MB even as
# line tables, mostly the names of template instances), copied into every program that links them;
# backtraces and sanitizer reports still name their functions from the symbol table.
# Each argument is a file name or a glob pattern relative to the calling folder.
function(carom_no_debug_info)
  foreach(pattern IN LISTS ARGN)
    file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
    foreach(f IN LISTS files)
      set_property(SOURCE ${f} APPEND PROPERTY COMPILE_OPTIONS -g0)
    endforeach()
  endforeach()
endfunction()
