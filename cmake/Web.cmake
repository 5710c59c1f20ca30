# The browser build (emscripten): libraries built with emscripten into build/web-libs/prefix (scripts/web/build-libs.sh),
# under the same target names as the native build's packages.
set(WEB_PREFIX "${CMAKE_SOURCE_DIR}/build/web-libs/prefix" CACHE PATH "Web libraries")

function(web_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES;DEFINES" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(lib IN LISTS ARG_LIBS)
    list(APPEND libs "${WEB_PREFIX}/lib/lib${lib}.a")
  endforeach()
  set(includes)
  foreach(dir IN LISTS ARG_INCLUDES)
    list(APPEND includes "${WEB_PREFIX}/include/${dir}")
  endforeach()
  set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs}"
                        INTERFACE_INCLUDE_DIRECTORIES "${includes}" INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}")
endfunction()

web_library(SDL2::SDL2 LIBS SDL2 INCLUDES SDL2)
web_library(SQLite::SQLite3 LIBS sqlite3 INCLUDES .)
web_library(PkgConfig::BULLET LIBS BulletDynamics BulletCollision LinearMath INCLUDES bullet)
web_library(PkgConfig::FREETYPE LIBS freetype INCLUDES freetype2)
web_library(PkgConfig::FONTCONFIG)
web_library(PkgConfig::LIBZIP LIBS zip z INCLUDES .)
web_library(ZLIB::ZLIB LIBS z INCLUDES .)
web_library(fmt::fmt INCLUDES . DEFINES FMT_HEADER_ONLY)
web_library(nlohmann_json::nlohmann_json INCLUDES .)
web_library(glm::glm INCLUDES .)
web_library(CLI11::CLI11 INCLUDES .)
# WebGL2 through emscripten's GLES3 headers, behind the name the GL code includes.
add_library(PkgConfig::EPOXY INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::EPOXY PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${CMAKE_SOURCE_DIR}/web/include")
set(STB_INCLUDE_DIR "${WEB_PREFIX}/include")
set(TINYGLTF_INCLUDE_DIR "${WEB_PREFIX}/include")

# Code that catches exceptions needs real ones: the default build aborts on any throw.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)
set(FROSTING_TESTS OFF CACHE BOOL "" FORCE)
set(FROSTING_BENCH OFF CACHE BOOL "" FORCE)
