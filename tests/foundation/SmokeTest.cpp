/*
 * Confirms that the test program runs Qt on its offscreen platform.
 */
#include <gtest/gtest.h>
#include <QApplication>

TEST(Harness, ApplicationIsOffscreen)
{
    EXPECT_EQ(QGuiApplication::platformName(), QString("offscreen"));
}
