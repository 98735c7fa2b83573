# The web build's libraries: the static ones tools/web/build-deps.sh built with Emscripten into
# WUGO_WEB_DEPS, linked by full path (a bare -lSDL2_mixer would make Emscripten fetch its own port).
# They stand in for the targets the native build takes from pkg-config and CMake packages.
set(WUGO_WEB_DEPS "" CACHE PATH "The prefix tools/web/build-deps.sh printed")
if(NOT EXISTS "${WUGO_WEB_DEPS}/.complete")
  message(FATAL_ERROR "WUGO_WEB_DEPS=${WUGO_WEB_DEPS} holds no finished dependency build: run tools/web/build-deps.sh")
endif()

function(wugo_web_library target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "LIBS;INCLUDES")
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(lib IN LISTS ARG_LIBS)
    list(APPEND libs ${WUGO_WEB_DEPS}/lib/${lib})
  endforeach()
  set(includes ${WUGO_WEB_DEPS}/include)
  foreach(dir IN LISTS ARG_INCLUDES)
    list(APPEND includes ${WUGO_WEB_DEPS}/include/${dir})
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs}"
                                             INTERFACE_INCLUDE_DIRECTORIES "${includes}")
endfunction()

# In link order: an add-on before SDL2, libpng and freetype before zlib.
wugo_web_library(PkgConfig::SDL2_IMAGE LIBS libSDL2_image.a libpng16.a libz.a INCLUDES SDL2)
wugo_web_library(PkgConfig::SDL2_TTF LIBS libSDL2_ttf.a libfreetype.a INCLUDES SDL2)
wugo_web_library(PkgConfig::LIBPNG LIBS libpng16.a libz.a)
wugo_web_library(PkgConfig::SDL2_MIXER LIBS libSDL2_mixer.a INCLUDES SDL2)
wugo_web_library(PkgConfig::SDL2 LIBS libSDL2.a INCLUDES SDL2)
wugo_web_library(PkgConfig::PUGIXML LIBS libpugixml.a)
wugo_web_library(PkgConfig::SQLITE3 LIBS libsqlite3.a)
wugo_web_library(ZLIB::ZLIB LIBS libz.a)
wugo_web_library(nlohmann_json::nlohmann_json)
# No threads in the browser (and no fontconfig: configure with WUGO_FONTCONFIG=OFF).
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

# Exceptions as the game uses them (-fwasm-exceptions would be smaller, but breaks on this
# toolchain's binaryen with some link options).
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
