# Sourced by test.sh and fuzz.sh: the AddressSanitizer options of every
# leak-checked run.
#
# intercept_tls_get_addr=0: with it on, the sanitizer records each block of
# thread-local storage that __tls_get_addr hands out, and takes a block that
# starts 16 bytes into a page for one with glibc 2.19's header before it,
# reading its start and size from there. Under glibc 2.36 that header is
# not there, so the recorded range is garbage (here 0xae4 to 0x1800001be6,
# from `LSAN_OPTIONS=verbosity=1:log_threads=1`) and the leak check at exit
# dies scanning it: "Tracer caught signal 11", "LeakSanitizer has
# encountered a fatal error". It hit render_steady_frame_test in 35 of 60
# runs on an AMD EPYC machine, 0 of 30 with the option off. Off, those
# blocks are still scanned as the heap blocks glibc allocates them as,
# reachable from each thread's vector of them, so nothing reads as leaked
# that was not (three whole sanitizer runs, no report).
WF_ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0
