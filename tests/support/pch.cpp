// The translation unit the tests' precompiled header is made with
// (tests/CMakeLists.txt): the header is all there is to it.
