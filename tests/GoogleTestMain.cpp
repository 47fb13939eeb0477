// The entry of every test program that needs nothing but GoogleTest's own
// options: it refuses any other argument, as GoogleTest's own main would
// ignore it, so that a mistyped option cannot pass as a run that checked it.
#include <cstdio>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc > 1) {
    std::fprintf(stderr, "unknown argument: %s\nusage: %s [gtest options]\n", argv[1], argv[0]);
    return 2;
  }
  return RUN_ALL_TESTS();
}
