// The ThreadSanitizer options of the tsan build's programs: the first report
// ends the program (so a test fails), with both stacks of a lock-order
// inversion, and third-party code's reports are suppressed by tests/tsan.supp.
extern "C" const char* __tsan_default_options() {
    return "halt_on_error=1:second_deadlock_stack=1:suppressions=" ZUNA_TSAN_SUPPRESSIONS;
}
