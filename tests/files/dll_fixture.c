/* A tiny library for the library-loader tests, built beside the test program. */
int PRISMAR_DllTestTwice(int x) { return 2 * x; }
