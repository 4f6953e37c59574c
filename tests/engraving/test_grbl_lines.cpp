#include <gtest/gtest.h>
TEST(Grbl, Placeholder) {}
