# The package's font: Noto Sans CJK SC, regular and bold, cut down to the characters the game's
# texts use (tools/font/subset_font.py). The build stops, naming the characters, when a text
# uses one the font lacks. The font files are those of Debian's fonts-noto-cjk.
set(WUGO_FONT_DIR /usr/share/fonts/opentype/noto CACHE PATH "Folder of NotoSansCJK-Regular.ttc and NotoSansCJK-Bold.ttc")
# In both collections the simplified Chinese face is the third.
set(WUGO_FONT_INDEX 2)

# fontTools is Debian's python3-fonttools; another python3 found first on the PATH may lack it.
if(NOT WUGO_FONT_PYTHON)
  find_program(python_on_path python3)
  foreach(candidate IN ITEMS ${python_on_path} /usr/bin/python3)
    execute_process(COMMAND ${candidate} -c "import fontTools.subset" RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(status EQUAL 0)
      set(WUGO_FONT_PYTHON ${candidate} CACHE FILEPATH "A python3 with fontTools (python3-fonttools)")
      break()
    endif()
  endforeach()
  if(NOT WUGO_FONT_PYTHON)
    message(FATAL_ERROR "no python3 with fontTools found: install python3-fonttools")
  endif()
endif()
set(WUGO_FONT_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/subset_font.py)

# Where the game's texts are written.
file(GLOB_RECURSE WUGO_TEXT_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/assets/libraries/*/library.json ${PROJECT_SOURCE_DIR}/assets/libraries/*/tips.xml
  ${PROJECT_SOURCE_DIR}/assets/kit/*.json ${PROJECT_SOURCE_DIR}/assets/data/*.xml
  ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h)

# wugo_font_subset(<OUT_DIR> <TARGET> <SOURCE>...): NotoSansCJKsc-Regular.otf and -Bold.otf in
# OUT_DIR, made by TARGET (which it creates) for the texts of the SOURCE files.
function(wugo_font_subset out_dir target)
  set(fonts)
  foreach(weight Regular Bold)
    set(font ${out_dir}/NotoSansCJKsc-${weight}.otf)
    add_custom_command(OUTPUT ${font}
      COMMAND ${WUGO_FONT_PYTHON} ${WUGO_FONT_SCRIPT} --font ${WUGO_FONT_DIR}/NotoSansCJK-${weight}.ttc
              --index ${WUGO_FONT_INDEX} --output ${font} ${ARGN}
      DEPENDS ${WUGO_FONT_SCRIPT} ${ARGN} ${WUGO_FONT_DIR}/NotoSansCJK-${weight}.ttc
      COMMENT "font: Noto Sans CJK SC ${weight} for the texts of ${target}"
      VERBATIM)
    list(APPEND fonts ${font})
  endforeach()
  add_custom_target(${target} DEPENDS ${fonts})
endfunction()

if(NOT WUGO_PACKAGE_FROM)
  wugo_font_subset(${WUGO_ASSET_DIR}/fonts wugo_assets_font ${WUGO_TEXT_SOURCES})
else()
  add_custom_target(wugo_assets_font)
endif()
add_dependencies(wugo_assets wugo_assets_font)
# A small one for the engine's tests.
wugo_font_subset(${WUGO_TEST_ASSET_DIR}/fonts wugo_test_assets_font ${PROJECT_SOURCE_DIR}/tests/fixtures/fonts/texts.json)
add_dependencies(wugo_test_assets wugo_test_assets_font)
