# The frosting binary as a web page: WebGL2, fetch, IndexedDB. The resources arrive in packs that the page
# writes into the file system (scripts/web/site.cjs).
target_compile_definitions(frosting PRIVATE FROSTING_BUILD_RESOURCES="/resources")
target_link_options(frosting PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  # SDL's audio wakes the page's sound at the first touch with this helper of the runtime.
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${PROJECT_SOURCE_DIR}/web/runtime-functions.json
  # The game's requests never use the fetch library's own IndexedDB cache: without it the runtime does
  # not wait to open that database, and a request does not look there first.
  -sFETCH=1 -sFETCH_SUPPORT_INDEXEDDB=0 -lidbfs.js -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=0
  "-sEXPORTED_FUNCTIONS=['_main','_frosting_graphics_restored']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','callMain','addRunDependency','removeRunDependency']")
set_target_properties(frosting PROPERTIES SUFFIX ".js")
