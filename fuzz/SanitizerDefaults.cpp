// The sanitizers' defaults in every fuzz target; ASAN_OPTIONS still adds to them and overrides
// them.
//
// An allocation beyond 1 GiB fails, with malloc giving null, as it does on a machine without
// that much memory, instead of ending the run. Qt reads a hand-written "@Variant(...)" value of
// an INI file with QDataStream, which asks for as much as a count in the text says and copes
// when it does not get it: a line of thirty bytes can ask for gigabytes. Our own code takes no
// size from its input; a `new` of ours that fails still ends the run as a finding.
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1:max_allocation_size_mb=1024";
}
