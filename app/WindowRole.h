#pragma once

namespace skorvalin::app {

// Screen readers would otherwise meet a top-level window made of a plain
// widget as a filler, and a splitter's handle as something unknown; this has
// Qt present the windows of the class named as windows, and splitter handles
// as separators, which screen readers announce, without changing how they
// look. Call it once, before showing one.
void PresentAsWindow(const char* className);

}  // namespace skorvalin::app
