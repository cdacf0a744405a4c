// One main for every test binary. Tests that drive widgets create their own
// QApplication through tests/support/QtApp.h so non-GUI tests stay Qt-free.
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
