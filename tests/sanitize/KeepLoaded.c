/* Preloaded into the sanitizer runs (LD_PRELOAD, set by scripts/test and scripts/fuzz): every
 * library stays loaded until the process ends. Mesa's OpenGL driver is opened with dlopen and
 * closed again when the display goes; once its pages are unmapped, LeakSanitizer no longer sees
 * the pointers that the driver's own data held and reports the memory they kept as leaked, with
 * a stack that names no library. Kept loaded, that memory is reachable and nothing is reported,
 * while a leak of ours still is. Built without sanitizers, so uninstrumented programs started by
 * the tests (the X servers, xdotool) can load it too. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
