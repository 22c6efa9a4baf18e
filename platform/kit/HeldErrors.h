#pragma once
// The libraries' words during the start. Mesa's loader, EGL, fontconfig, GLib and Qt write lines
// of their own on standard error while the program starts (Mesa with its own fprintf on
// descriptor 2, Qt through the message handler); when the start then fails, the program's one
// line says what went wrong, and theirs (a driver that "cannot open shared object file" when only
// memory is short) send the user the wrong way. So from the start until it is over, descriptor 2
// is a file in memory: the program's own lines go straight to the user's standard error, and the
// held text follows them only when no line of the program's own came. VEXA_DEBUG=1 holds nothing.
namespace vexa {

// Points descriptor 2 at a file in memory, keeping the user's standard error for the program's
// lines. Holds nothing where standard error is /dev/null already (nothing would be shown), where
// VEXA_DEBUG is set to anything but 0 or nothing, or where no descriptor is left for it. True
// when it holds. Call once, early in main, before any library writes.
bool HoldLibraryErrors();

// Writes text, whole lines of the program's own, to the user's standard error, and from then on
// shows nothing that was held: the program's line says what the libraries' words were about.
// Safe in a signal handler and from any thread.
void WriteOwnLines(const char* text);

// Writes text, whole lines of the program's own that tell of a change to the run, not of its
// failure (no guardian for a lowered resolution, so the run keeps the full size): during the
// start they are held with the libraries' words, so that a failure's own line that follows for
// the same cause (memory short) stands alone, and are shown once the start is over; after the
// start they go straight to the user's standard error. Safe in a signal handler and from any
// thread.
void WriteNotice(const char* text);

// The start is over: what was held goes to the user's standard error (unless a line of the
// program's own came), and descriptor 2 is the user's again. Does nothing when nothing is held.
void ReleaseLibraryErrors();

// For a crash that goes on to whoever handled it before (the default action, a sanitizer): the
// hold ends as at a release, so that the libraries' last words before the crash are not lost and
// the crash's own report reaches the user. Safe in a signal handler.
void ShowHeldErrorsBeforeCrash();

}  // namespace vexa
