#pragma once
#include "app/Options.h"

// `--gallery DIR --size all` (or several sizes): runs this binary once a size, each a fresh install of
// its own, into DIR/<W>x<H>/; returns the worst exit code of the runs.
int runGalleryAtSizes(int argc, char** argv, const Options& options);
