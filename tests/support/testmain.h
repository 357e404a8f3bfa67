// How a test program tells ctest that its tests passed but some did not run (ctest's
// SKIP_RETURN_CODE): they are listed, with why, at the end of its output.
#pragma once

constexpr int kSomeTestsSkippedExitCode = 77;

// Runs GoogleTest under the application object the program's main has made, and lists the tests
// that were skipped.
int runAllTests(int &argc, char **argv);
