// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window_parts.h"

#include "core/messages.h"
#include "ui/help/about_box.h"
#include "ui/help/help_window.h"
#include "ui/settings/notebook.h"
#include "ui/ui_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

// Drives the real main window and the parts built on it through commands, mouse clicks and key
// presses, then reads the resulting widget state. The fixture creates the parts on top of the
// window for each test and opens modal dialogs by sending a command number. This search finds the
// dialog from inside the running event loop; hidden windows do not count, so a null result also
// proves that a dialog has gone.
template <typename T>
T* shown_top_level()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
    return nullptr;
}

// The main window with the spectrum, the notebook, help and the About box.
struct WindowPartsTest : WindowTest {
    std::unique_ptr<WindowParts> parts;

    void SetUp() override
    {
        WindowTest::SetUp();
        parts = std::make_unique<WindowParts>(window());
        parts->init_help();
    }
    void TearDown() override
    {
        // The parts were built on the window, so they go before the base class takes it down.
        parts.reset();
        WindowTest::TearDown();
    }
    // Runs `act` on the modal dialog of type T once the command has opened it.
    template <typename T>
    void with_dialog(int command, std::function<void(T&)> act)
    {
        bool seen = false;
        // The action is queued before the command because a modal dialog keeps wm_command from
        // returning; the dialog's own event loop then runs it. The action must also close the
        // dialog.
        QTimer::singleShot(0, [&] {
            T* d = shown_top_level<T>();
            // A failed assertion here leaves only the lambda, so `seen` stays false and the check
            // after the command fails too.
            ASSERT_NE(d, nullptr);
            seen = true;
            act(*d);
        });
        window().wm_command(command);
        EXPECT_TRUE(seen);
    }
};

} // namespace

TEST_F(WindowPartsTest, SpectrumAlongTheBottomOfThePanelFollowsItsNotifications)
{
    SpectrumWindow* spectrum = parts->spectrum().window();
    MainWindow& w = window();
    EXPECT_EQ(spectrum->parentWidget(), w.panel().parentWidget());
    EXPECT_EQ(spectrum->x(), METRICS.cx);
    // Seven character rows up from the bottom edge of the panel.
    EXPECT_EQ(spectrum->y(), w.panel().height() - 7 * METRICS.cy);
    EXPECT_EQ(spectrum->size(), QSize(93 * METRICS.cx, 7 * METRICS.cy));

    // A larger window gives the spectrum its room; the panel stays at the
    // top left. A smaller one scrolls.
    w.resize(w.width() + 200, w.height() + 100);
    settle(20);
    EXPECT_EQ(w.panel().pos(), QPoint(0, 0));
    // The window grew by 200 and 100 pixels; 10 of each are allowed for rounding or frames.
    EXPECT_GE(spectrum->width(), 93 * METRICS.cx + 190);
    EXPECT_GE(spectrum->height(), 7 * METRICS.cy + 90);
    EXPECT_EQ(spectrum->range().total_tics, spectrum->width() - 5 * METRICS.cx);
    w.resize(300, 200);
    settle(20);
    EXPECT_EQ(w.size(), QSize(300, 200));
    auto* scroll = w.findChild<QScrollArea*>("client_scroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    // In the small window the spectrum is back at its smallest size, and the scroll bars reach the
    // rest.
    EXPECT_EQ(spectrum->size(), QSize(93 * METRICS.cx, 7 * METRICS.cy));
    spectrum->range().middle = -1; // as a scroll would leave it
    window().notify(Window::Spectrum, UM_SPECTRUM_REDRAW);
    EXPECT_EQ(spectrum->range().start(), 0u);
}

TEST_F(WindowPartsTest, ParmsOkRefillsThePanelsRadioList)
{
    with_dialog<SettingsNotebook>(295, [](SettingsNotebook& nb) {
        auto* tabs = nb.findChild<QListWidget*>("ctl360");
        // The list has no button per page, so the click goes to the middle of the ninth row (index
        // 8) on the viewport.
        QTest::mouseClick(tabs->viewport(), Qt::LeftButton, {}, tabs->visualItemRect(tabs->item(8)).center());
        auto* name = nb.findChild<QLineEdit*>("ctl361");
        // Selecting everything first makes the typed name replace the old one instead of joining
        // it.
        name->selectAll();
        QTest::keyClicks(name, "Scanner");
        QTest::mouseClick(nb.findChild<QPushButton*>("ctl356"), Qt::LeftButton);
    });
    auto* list = window().panel().control_as<QComboBox>(CTL_RADIO_LIST);
    ASSERT_EQ(list->count(), 8);
    EXPECT_EQ(list->itemText(7), "Scanner");
    EXPECT_EQ(list->itemText(0), "ICOM");
    // Refilling the list must not lose the selected radio.
    EXPECT_EQ(list->currentIndex(), SLOT);
    EXPECT_STREQ(radio_name[7], "Scanner");
}

TEST_F(WindowPartsTest, NotebookHelpButtonAndF1OnThePanel)
{
    with_dialog<SettingsNotebook>(295, [](SettingsNotebook& nb) {
        QTest::mouseClick(nb.findChild<QPushButton*>("ctl359"), Qt::LeftButton);
        QTest::mouseClick(nb.findChild<QPushButton*>("ctl358"), Qt::LeftButton);
    });
    HelpWindow* help = parts->help().window();
    // The help window is read after the notebook has closed, so it must outlive the dialog that
    // opened it.
    EXPECT_EQ(help->current_panel(), 2020);
    QTest::keyClick(window().control(101), Qt::Key_F1); // Scan
    EXPECT_EQ(help->current_panel(), 2046);
    QTest::keyClick(window().control(191), Qt::Key_F1); // the signal bar
    EXPECT_EQ(help->current_panel(), 2042);
    window().wm_command(300);
    EXPECT_EQ(help->current_panel(), 2200);
    window().wm_command(301);
    EXPECT_EQ(help->current_page(), "index.html");
}

TEST_F(WindowPartsTest, ProductInformationShowsTheAboutBox)
{
    with_dialog<AboutBox>(302, [](AboutBox& box) {
        EXPECT_TRUE(box.isModal());
        QTest::mouseClick(box.findChild<QPushButton*>("ctl356"), Qt::LeftButton);
    });
    EXPECT_EQ(shown_top_level<AboutBox>(), nullptr);
}
