# The frosting binary as a web page: WebGL2, fetch, IndexedDB, the native build's resources preloaded.
set(FROSTING_WEB_RESOURCES "${PROJECT_SOURCE_DIR}/build/dev/resources" CACHE PATH "Resources made by the native build")
set(FROSTING_WEB_FONTS "/usr/share/fonts/truetype/dejavu" CACHE PATH "DejaVu Sans faces")
target_compile_definitions(frosting PRIVATE FROSTING_BUILD_RESOURCES="/resources")
target_link_options(frosting PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  # SDL's audio wakes the page's sound at the first touch with this helper of the runtime.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/web/runtime-functions.json
  -sFETCH=1 -lidbfs.js -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=0
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','callMain','addRunDependency','removeRunDependency']"
  "SHELL:--preload-file ${FROSTING_WEB_RESOURCES}@/resources"
  "SHELL:--preload-file ${FROSTING_WEB_FONTS}/DejaVuSans.ttf@/fonts/DejaVuSans.ttf"
  "SHELL:--preload-file ${FROSTING_WEB_FONTS}/DejaVuSans-Bold.ttf@/fonts/DejaVuSans-Bold.ttf")
set_target_properties(frosting PROPERTIES SUFFIX ".js")
