// Linked into the leak-checked programs only: the sanitizer tree's tests and
// the fuzz targets.
//
// LeakSanitizer looks for leaks after the program has ended, by scanning the
// globals of every module still loaded for pointers to live blocks. Mesa loads
// its GL driver with dlopen and unloads it again when the last display closes,
// which happens before that scan. A block the driver still held in its globals
// then has no pointer left anywhere that the scan can see and is reported as a
// direct leak: 128 bytes from the driver's start-up on AMD processors, with a
// stack that ends in the unloaded driver after one or two frames, so there is
// no library name for a suppression to match without the slow unwinder (which
// made the sanitizer tests several times slower).
//
// Here no library is ever unloaded: each stays mapped until the process ends,
// as a library linked at start does, and the scan sees what it keeps. A block
// nothing points to any more, the game's or a library's, is still reported.
extern "C" int dlclose(void*)
{
    return 0;
}
