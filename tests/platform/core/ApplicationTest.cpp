/*
 * Checks two services of the application object: a status tip sent to a widget becomes the hint
 * and notifies a handler, and an exception is shown as an error message through a presenter put in
 * by the test. Both tests use the same instance, which must exist before they run.
 */
#include "platform/core/Application.h"
#include "platform/core/MessageBox.h"

#include <QApplication>
#include <QPushButton>
#include <QStatusTipEvent>

#include <gtest/gtest.h>

namespace {

TEST(Application, StatusTipsBecomeTheHintAndCallTheHandler)
{
    auto* app = platform::Application::instance();
    ASSERT_NE(app, nullptr);
    int calls = 0;
    app->setHintHandler([&] { ++calls; });

    QPushButton button;
    QStatusTipEvent tip(QStringLiteral("Копировать"));
    QApplication::sendEvent(&button, &tip);
    EXPECT_EQ(app->hint(), QStringLiteral("Копировать"));
    EXPECT_EQ(calls, 1);

    app->setHint(QStringLiteral("Копировать")); // unchanged: no call
    EXPECT_EQ(calls, 1);
    // The handler holds a reference to the local `calls`, so it is removed before the test ends
    // and before the hint is cleared.
    app->setHintHandler({});
    app->setHint(QString());
}

TEST(Application, ShowExceptionShowsItsMessage)
{
    std::vector<platform::MessageBox::Request> shown;
    platform::ScopedMessagePresenter presenter([&](const platform::MessageBox::Request& r) {
        shown.push_back(r);
        return platform::MessageBox::Button::Ok;
    });
    platform::Application::instance()->showException(std::runtime_error("Unable to write to /x/config.ini"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, platform::MessageBox::Kind::Error);
    EXPECT_EQ(shown[0].text, QStringLiteral("Unable to write to /x/config.ini"));
}

} // namespace
