# The game as a web page: build-web/page/ holds index.html, index.js, index.wasm and index.data
# (the native build's asset package, preloaded at /assets beside the program).
set(WUGO_NATIVE_BUILD ${PROJECT_SOURCE_DIR}/build CACHE PATH "The native build whose asset package the page preloads")
set(boot_source ${WUGO_NATIVE_BUILD}/tools/boot/BootPicture.cpp)
if(NOT EXISTS ${WUGO_NATIVE_BUILD}/assets/level.xml OR NOT EXISTS ${boot_source})
  message(FATAL_ERROR "WUGO_NATIVE_BUILD=${WUGO_NATIVE_BUILD}: no asset package or boot picture; build the native program first")
endif()

# The boot picture the native build embedded.
add_library(wugo_boot_picture STATIC ${boot_source})
target_include_directories(wugo_boot_picture PUBLIC ${PROJECT_SOURCE_DIR}/src)
add_custom_target(wugo_assets)
add_custom_target(wugo_sounds)

set(page_dir ${CMAKE_BINARY_DIR}/page)
set(web_dir ${PROJECT_SOURCE_DIR}/tools/web/page)
set_target_properties(wugo PROPERTIES OUTPUT_NAME index SUFFIX .html RUNTIME_OUTPUT_DIRECTORY ${page_dir})
target_link_options(wugo PRIVATE
  --shell-file ${web_dir}/shell.html
  --pre-js ${web_dir}/storage.js
  "SHELL:--preload-file ${WUGO_NATIVE_BUILD}/assets@/assets"
  # The walkthrough pages open in a tab of their own, from the copy beside the page: the game
  # keeps only the pages, to know which exist, not their pictures.
  "SHELL:--exclude-file ${WUGO_NATIVE_BUILD}/assets/raiders/*.png"
  -lidbfs.js
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=134217728
  -sFORCE_FILESYSTEM=1
  -sMINIFY_HTML=0
  # SDL's audio resumes the browser's audio context on the first touch, click or key with
  # these (named in a file: a "$" on the command line would meet the shell).
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${web_dir}/library-funcs.json
  -sEXPORTED_FUNCTIONS=_main,_wugo_query
  -sEXPORTED_RUNTIME_METHODS=ccall)
# A package the native build made again is packed again (and its walkthrough pages copied again).
file(GLOB_RECURSE package_files CONFIGURE_DEPENDS ${WUGO_NATIVE_BUILD}/assets/*)
add_custom_command(TARGET wugo POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${page_dir}/raiders
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${WUGO_NATIVE_BUILD}/assets/raiders ${page_dir}/raiders)
set_property(TARGET wugo APPEND PROPERTY LINK_DEPENDS
  ${web_dir}/shell.html ${web_dir}/storage.js ${web_dir}/library-funcs.json ${package_files})
