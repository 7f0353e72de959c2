// The owner of the test programs' precompiled header (see tests/CMakeLists.txt):
// a program of its own, so that the header is made with the flags every test
// program is compiled with.
int main() { return 0; }
