// Every test program starts as the application does: a child that exits
// before reading what it is sent fails the write instead of killing the test.

#include <gtest/gtest.h>

#include "core/process.h"

int main(int argc, char** argv) {
  quesk::core::ignore_broken_pipes();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
