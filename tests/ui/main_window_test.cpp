#include "ui/main_window.h"

#include "core/messages.h"
#include "core/state.h"

#include <QApplication>
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <thread>

namespace {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "kestravo_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

void process_events()
{
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

} // namespace

TEST(MainWindow, WorkerNotificationsArriveInPostOrder)
{
    app();
    MainWindow w;
    std::thread worker([&] {
        for (int i = 1; i <= 200; ++i) display_message("line " + std::to_string(i));
    });
    worker.join();
    process_events();
    EXPECT_EQ(w.handled(UM_SHOW_MESSAGE), 200);
    EXPECT_TRUE(w.message_line().endsWith(":line 200")) << w.message_line().toStdString();
}

TEST(MainWindow, EachMessageKeepsItsOwnText)
{
    app();
    MainWindow w;
    display_message("first");
    display_message("second");
    QCoreApplication::processEvents();
    // Both were posted before the window ran; it shows them in turn and ends
    // on the later one, never on a torn or repeated text.
    EXPECT_TRUE(w.message_line().endsWith(":second"));
    EXPECT_EQ(w.handled(UM_SHOW_MESSAGE), 2);
}

TEST(MainWindow, SignalMeterHandshake)
{
    app();
    MainWindow w;
    signal_dply_complete.reset();
    std::thread worker([] { window_port().post(Window::Main, UM_SHOW_SIGNAL); });
    worker.join();
    EXPECT_FALSE(signal_dply_complete.wait(0));
    process_events();
    EXPECT_TRUE(signal_dply_complete.wait(0));
}

TEST(MainWindow, ControlTextFromThePort)
{
    app();
    MainWindow w;
    window_port().post_control(CTL_PORT, ControlAction::SetText, 0, "LOCAL");
    window_port().post(Window::Main, UM_PRIORITY_MARK);
    process_events();
    EXPECT_EQ(w.field_text(CTL_PORT), "LOCAL");
    EXPECT_EQ(w.field_text(CTL_PRIORITY_MARK), "P");
    EXPECT_EQ(&window_port(), static_cast<WindowPort*>(&w));
}
