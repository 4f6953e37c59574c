#include <gtest/gtest.h>
TEST(Panel, Placeholder) {}
