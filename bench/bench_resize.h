#pragma once

// korvane-bench resize DIR OUT [PIXELS]: the JPEGs of DIR brought into OUT by the resize engine
// (turned upright by their tag, reduced to at most PIXELS, default 1024, on the longer side), as
// Resize Images runs it after its preview. Prints the time of planning and running together.
int benchResize(int argc, char **argv);
