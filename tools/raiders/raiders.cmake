# raiders: the walkthrough pages, drawn by the game itself. Each solution script
# assets/raiders/<LevelTag>.play is played by the program wugo headless and becomes
# ${WUGO_ASSET_DIR}/raiders/<n>.html with its pictures, from the one template
# assets/raiders/page.html (target wugo_raiders, part of the default build; see the README).
# Included by tools/CMakeLists.txt, beside the libraries whose outputs the pages depend on.

set(RAIDERS_DIR ${CMAKE_CURRENT_LIST_DIR})
add_library(raiders_core STATIC ${RAIDERS_DIR}/DriverScript.cpp ${RAIDERS_DIR}/GameRun.cpp
  ${RAIDERS_DIR}/PageTemplate.cpp ${RAIDERS_DIR}/SolutionScript.cpp)
target_include_directories(raiders_core PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(raiders_core PRIVATE ${WUGO_WARNINGS})
add_executable(raiders ${RAIDERS_DIR}/main.cpp)
target_compile_options(raiders PRIVATE ${WUGO_WARNINGS})
target_link_libraries(raiders PRIVATE raiders_core PkgConfig::PUGIXML nlohmann_json::nlohmann_json)

set(WUGO_RAIDERS_SOURCE_DIR ${PROJECT_SOURCE_DIR}/assets/raiders)
set(WUGO_RAIDERS_WORK_DIR ${CMAKE_BINARY_DIR}/raiders)
# A page shows the level's art: it is drawn again when any library of the package changes.
set(raiders_art)
foreach(library_json IN LISTS WUGO_LIBRARY_SOURCES)
  get_filename_component(library_dir ${library_json} DIRECTORY)
  get_filename_component(library_name ${library_dir} NAME)
  list(APPEND raiders_art ${WUGO_ASSET_DIR}/${library_name}/${library_name}.bytes)
endforeach()

file(GLOB raiders_scripts CONFIGURE_DEPENDS ${WUGO_RAIDERS_SOURCE_DIR}/*.play)
if(WUGO_PACKAGE_FROM)
  set(raiders_scripts) # the other build drew the pages
endif()
set(raiders_stamps)
foreach(script IN LISTS raiders_scripts)
  get_filename_component(tag ${script} NAME_WE)
  set(stamp ${WUGO_RAIDERS_WORK_DIR}/${tag}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND raiders --game $<TARGET_FILE:wugo> --assets ${WUGO_ASSET_DIR}
            --catalogue ${PROJECT_SOURCE_DIR}/assets/data/level.xml --template ${WUGO_RAIDERS_SOURCE_DIR}/page.html
            --script ${script} --work ${WUGO_RAIDERS_WORK_DIR}/${tag} --out ${WUGO_ASSET_DIR}/raiders
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS raiders wugo ${script} ${WUGO_RAIDERS_SOURCE_DIR}/page.html
            ${PROJECT_SOURCE_DIR}/assets/data/level.xml ${raiders_art}
    COMMENT "raiders: the walkthrough of ${tag}"
    VERBATIM)
  list(APPEND raiders_stamps ${stamp})
endforeach()
add_custom_target(wugo_raiders ALL DEPENDS ${raiders_stamps})

# (read before the top level turns testing on, as the rest of tools/)
if(NOT DEFINED BUILD_TESTING OR BUILD_TESTING)
  enable_testing()
  add_subdirectory(${PROJECT_SOURCE_DIR}/tests/tools/raiders ${CMAKE_CURRENT_BINARY_DIR}/tests/raiders)
endif()
