#pragma once
// The browser build has WebGL2 (OpenGL ES 3.0) and no libepoxy: the engine's GL code includes this in
// its place and takes the ES path.
#include <GLES3/gl3.h>

static inline bool epoxy_is_desktop_gl(void) { return false; }
static inline int epoxy_gl_version(void) { return 30; }
