#pragma once

namespace skorvalin::app {

// Screen readers would otherwise meet a top-level window made of a plain
// widget as a filler; this has Qt present the windows of the class named
// as windows, without changing how they look. Call it once, before showing one.
void PresentAsWindow(const char* className);

}  // namespace skorvalin::app
