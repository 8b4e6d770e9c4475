/*
 * Checks that showCoveringTheScreen takes a hidden 300 by 200 widget to a visible, full-screen
 * window with exactly its screen's geometry.
 */
#include "app/FullScreen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(FullScreen, WindowCoversItsScreenAndIsFullScreen)
{
    QWidget window;
    window.resize(300, 200);
    showCoveringTheScreen(window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isFullScreen());
    ASSERT_NE(window.screen(), nullptr);
    EXPECT_EQ(window.geometry(), window.screen()->geometry());
}

} // namespace
