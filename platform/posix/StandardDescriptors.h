#pragma once
// Descriptors 0, 1 and 2 are where everything writes its words: with one of them closed at the
// start (vexascr /S 2>&-), the next file opened takes its number, and the warnings of Qt and the
// libraries would go into it (the display watch's X connection, say).
namespace vexa::posix {

// Opens /dev/null on each of 0, 1 and 2 that is closed. Call first thing in main, before anything
// opens a file.
void KeepStandardDescriptorsOpen();

}  // namespace vexa::posix
