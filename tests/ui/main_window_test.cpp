// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window.h"

#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "engine/modes.h"
#include "files/dbase.h"
#include "files/freqfile.h"
#include "os/thread.h"
#include "program/startup.h"
#include "support/temp_dir.h"
#include "ui/control_ids.h"
#include "ui/widgets/digit_display.h"
#include "ui_fixture.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstdio>
#include <thread>

namespace {

// Tests the main window from both sides: what notifications do to its controls, and what its
// controls do to the engine. The BareWindow tests build the window without an engine, post to it
// through window_port() and read the widgets once the event queue has run. The WindowTest tests
// take a window from the fixture with a mode thread behind it, then click, type or trigger menu
// items and check shared globals such as scan_mode_ndx, load_mode_save and data_changed. Answers
// to boxes and file dialogs must be scripted before the action that opens them.
// scan_suspend.wait(0) tells whether the engine may run: false means it is held.
void process_events()
{
    // Handling one event may post another, so several passes are made.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The window alone, without the engine behind it.
class BareWindow : public ::testing::Test {
protected:
    // test_app() comes first because widgets need an application object. A failed ASSERT in SetUp
    // keeps the test body from running on a core that did not start.
    void SetUp() override
    {
        test_app();
        ASSERT_TRUE(test_core());
    }
    // Belongs to the fixture and so outlives the windows, which are locals of the tests and hold a
    // pointer to it.
    ScriptedDialogs dialogs;
};

// All three must hold: a mode whose thread has ended by itself does not count as running even
// while scan_mode_ndx still names it. The test for 0 comes before the call, so no empty id is
// looked up.
bool running(int16_t mode)
{
    return scan_mode_ndx == mode && scan_mode_thread != 0 && os_thread_running(scan_mode_thread);
}

// ASSERT_NE needs a function returning void, and on a missing control it leaves this helper only;
// the test itself goes on with the failure recorded.
void click(MainWindow& w, int id)
{
    QWidget* c = w.control(id);
    ASSERT_NE(c, nullptr) << id;
    QTest::mouseClick(c, Qt::LeftButton, {}, c->rect().center());
}

} // namespace

TEST_F(BareWindow, WorkerNotificationsArriveInPostOrder)
{
    MainWindow w(nullptr, &dialogs);
    std::thread worker([&] {
        for (int i = 1; i <= 200; ++i) display_message("line " + std::to_string(i));
    });
    // The worker is joined before any event is handled, so all 200 lines are waiting at once. The
    // count then shows that none was dropped or merged, and the last text shows the order.
    worker.join();
    process_events();
    EXPECT_EQ(w.handled(UM_SHOW_MESSAGE), 200);
    EXPECT_TRUE(w.message_line().endsWith(":line 200")) << w.message_line().toStdString();
}

TEST_F(BareWindow, SignalMeterHandshake)
{
    MainWindow w(nullptr, &dialogs);
    // The event is global and may still be set from earlier, which would make the first check
    // meaningless.
    signal_dply_complete.reset();
    std::thread worker([] { window_port().post(Window::Main, UM_SHOW_SIGNAL); });
    worker.join();
    // Posting alone must not complete the handshake: the event is set when the window handles the
    // notification, so a poster can wait for the drawing.
    EXPECT_FALSE(signal_dply_complete.wait(0));
    process_events();
    EXPECT_TRUE(signal_dply_complete.wait(0));
}

// Redraws waiting in the queue are coalesced, but every channel shown is
// counted: the count is the number of channels the engines tuned.
TEST_F(BareWindow, EveryChannelShownIsCountedThoughTheRedrawsAreCoalesced)
{
    MainWindow w(nullptr, &dialogs);
    std::thread worker([] {
        // The 100 posts wait together and are drawn once, yet count as 100. The VFO and spectrum
        // posts below must not add to that number, which would otherwise be 101 or 102.
        for (int i = 0; i < 100; ++i) window_port().post(Window::Main, UM_SHOW_MEMORY);
        window_port().post(Window::Main, UM_SHOW_VFO);
        window_port().post(Window::Spectrum, UM_SPECTRUM_SIGNAL);
    });
    worker.join();
    process_events();
    EXPECT_EQ(w.handled(UM_SHOW_MEMORY), 1);
    EXPECT_EQ(w.port().channels_shown(), 100);
}

TEST_F(BareWindow, ControlMessagesFromThePort)
{
    MainWindow w(nullptr, &dialogs);
    window_port().post_control(CTL_PORT, ControlAction::SetText, 0, "LOCAL");
    // Unchecked and then checked: both messages must arrive, in this order, for the button to end
    // up checked.
    window_port().post_control(CTL_ACK, ControlAction::Check, 0);
    window_port().post_control(CTL_ACK, ControlAction::Check, 1);
    window_port().post_control(CTL_MODULATION_LIST, ControlAction::Select, 3);
    window_port().post_control(CMD_LOAD_ALL, ControlAction::Enable, 0);
    // An id without a control is passed over, and the post after it still has to arrive.
    window_port().post_control(399, ControlAction::SetText, 0, "no such control");
    window_port().post(Window::Main, UM_PRIORITY_MARK);
    process_events();
    EXPECT_EQ(w.field_text(CTL_PORT), "LOCAL");
    EXPECT_TRUE(find_control<QAbstractButton>(&w, CTL_ACK)->isChecked());
    EXPECT_EQ(find_control<QComboBox>(&w, CTL_MODULATION_LIST)->currentText(), "AM");
    EXPECT_FALSE(w.control(CMD_LOAD_ALL)->isEnabled());
    EXPECT_EQ(w.field_text(CTL_PRIORITY_MARK), "P");
}

// Each row: the notification, what it needs, and the text it leaves in a control.
TEST_F(BareWindow, NotificationsSetTheirControls)
{
    MainWindow w(nullptr, &dialogs);
    struct Case {
        int msg;
        std::function<void()> before;
        int control;
        QString text;
    };
    // The rows run in order on one window and lean on each other. The second bank row sets index 9
    // with banks off, so the 004 it expects is left from the row before. The last row moves
    // memory_channel to 4 while first_dply stays 3, so count 99 must not replace 0012.
    const Case cases[] = {
        {UM_PRIORITY_CLEAR, [] {}, CTL_PRIORITY_MARK, " "},
        {UM_SHOW_RESUME_COUNT, [] { resume_count = 7; }, CTL_RESUME_SECONDS, "007"},
        {UM_SHOW_BANK, [] { bankmode = 101, bankndx = 4; }, CTL_BANK, "004"},
        // banks off: the bank field keeps what it showed
        {UM_SHOW_BANK, [] { bankmode = 0, bankndx = 9; }, CTL_BANK, "004"},
        {UM_SHOW_CHANNEL_STATS,
         [] { memory_channel = 3, first_dply = 3, count[3] = 12, duration[3] = 5, strength[3] = 7; }, 218, "0012"},
        // another channel on view: nothing changes
        {UM_SHOW_CHANNEL_STATS, [] { memory_channel = 4, count[4] = 99; }, 218, "0012"},
    };
    for (const Case& c : cases) {
        c.before();
        window_port().post(Window::Main, c.msg);
        process_events();
        EXPECT_EQ(w.field_text(c.control), c.text) << c.msg;
    }
    // Still the values of channel 3, duration 5 and strength 7, padded to four and two digits.
    EXPECT_EQ(w.field_text(219), "0005");
    EXPECT_EQ(w.field_text(220), "07");
    bankmode = 0;

    // The tone's text travels with the notification, while the VFO values below are globals that
    // must be set before UM_SHOW_VFO is handled.
    window_port().post(Window::Main, UM_SHOW_TONE, 0, 0, pl_string[13]);
    vfo_freq = 14550000;
    vfo_mode = 3;
    vfo_ant = 1;
    window_port().post(Window::Main, UM_SHOW_VFO);
    process_events();
    EXPECT_EQ(w.field_text(CTL_TONE), "100.0");
    EXPECT_TRUE(w.control(CTL_TONE)->isVisibleTo(&w));
    // Frequencies count in steps of 10 Hz: 14550000 is 145.5 MHz, so the last five digits stand
    // behind the point.
    EXPECT_EQ(w.panel().freq_display()->cells(), " 145.50000");
    EXPECT_TRUE(find_control<QAbstractButton>(&w, CTL_ATTENUATOR)->isChecked());
    EXPECT_EQ(find_control<QComboBox>(&w, CTL_MODULATION_LIST)->currentIndex(), 3);
    // The globals outlast the window, so the attenuator is put back for the tests that follow.
    vfo_ant = 0;
}

TEST_F(BareWindow, DatabaseNotificationsSwitchItsMenuItems)
{
    MainWindow w(nullptr, &dialogs);
    EXPECT_FALSE(w.menu_item(CMD_SERVICE_SEARCH)->isEnabled()); // until a database is ready
    EXPECT_TRUE(w.menu_item(CMD_NEW_DBASE)->isEnabled());
    // notify() is called directly here, not posted, so the menu items can be checked at once
    // without running the queue.
    w.notify(Window::Main, UM_SERVICE_SEARCH_ON);
    EXPECT_TRUE(w.menu_item(CMD_SERVICE_SEARCH)->isEnabled());
    w.notify(Window::Main, UM_DBASE_MENUS_OFF);
    EXPECT_FALSE(w.menu_item(CMD_NEW_DBASE)->isEnabled());
    EXPECT_FALSE(w.menu_item(CMD_SERVICE_SEARCH)->isEnabled());
    // Turning the menu on again brings back New DBASE only. Service Search stays grey until its
    // own notification says that a database is ready.
    w.notify(Window::Main, UM_DBASE_MENU_ON);
    EXPECT_TRUE(w.menu_item(CMD_NEW_DBASE)->isEnabled());
    EXPECT_FALSE(w.menu_item(CMD_SERVICE_SEARCH)->isEnabled());
}

TEST_F(BareWindow, BoxesOfTheNotifications)
{
    MainWindow w(nullptr, &dialogs);
    const std::string why = "Cannot open /dev/ttyUSB0: Device or resource busy. Another program may be using it.";
    window_port().post(Window::Main, UM_PORT_OPEN_FAILED, 0, 0, why);
    window_port().post(Window::Main, UM_SHOW_ERROR, 0, 0, "Cannot read freqlist.dbf");
    // Posted to show that this one opens no box: the count below stays at two.
    window_port().post(Window::Main, UM_MODEM_STATUS);
    process_events();
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    // The box names the device and the reason; the panel shows no radio
    // until the port opens.
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith("Cannot open the selected Serial port!\n\n" + QString::fromStdString(why)));
    EXPECT_TRUE(dialogs.boxes[0].text.contains("tried again every second"));
    EXPECT_TRUE(w.panel().no_radio_label()->isVisibleTo(&w));
    EXPECT_FALSE(w.panel().freq_display()->isVisibleTo(&w));
    // The panel's label has room for a short text only, so the full reason goes into its tool tip.
    EXPECT_EQ(w.panel().no_radio_label()->toolTip().toStdString(), why);
    QLabel* no_radio = w.panel().no_radio_label();
    // Measures the text in the label's own font, so a longer wording or a larger font that no
    // longer fits is caught here.
    EXPECT_LE(QFontMetrics(no_radio->font()).horizontalAdvance(no_radio->text()), no_radio->width());
    // The opened port takes the label away and brings the frequency back, with no further box.
    window_port().post(Window::Main, UM_PORT_OPENED, 0, 0, "/dev/ttyUSB0");
    process_events();
    EXPECT_FALSE(w.panel().no_radio_label()->isVisibleTo(&w));
    EXPECT_TRUE(w.panel().freq_display()->isVisibleTo(&w));
    EXPECT_EQ(dialogs.boxes[0].title, "ERROR!");
    EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::Warning);
    EXPECT_EQ(dialogs.boxes[1].text, "Cannot read freqlist.dbf");
    EXPECT_EQ(dialogs.boxes[1].title, "ERROR!");
    EXPECT_EQ(dialogs.boxes[1].icon, BoxIcon::None);
    EXPECT_EQ(dialogs.boxes[1].buttons, BoxButtons::Ok);
}

TEST_F(BareWindow, MenuOfTheFrame)
{
    MainWindow w(nullptr, &dialogs);
    const std::pair<int, const char*> items[] = {
        {291, "&File"},           {292, "&Recall"},
        {293, "&Save"},           {308, "&New DBASE file"},
        {315, "&Logging file"},   {294, "&Quit"},
        {307, "&Database"},       {304, "&Sort"},
        {309, "Ser&vice Search"}, {296, "&Clear  "},
        {310, "&Service"},        {311, "&Counts"},
        {312, "&Times"},          {313, "S&ignal"},
        {314, "&All data"},       {295, "&Parms"},
        {297, "&Help "},          {298, "&Using Help"},
        {399, "&General help"},   {300, "&Keys help..."},
        {301, "Help &Index..."},  {302, "&Product information"},
    };
    // Ids and texts are compared exactly, trailing spaces and mnemonics included. The ASSERT
    // guards the pointer used on the next line.
    for (auto [id, text] : items) {
        ASSERT_NE(w.menu_item(id), nullptr) << id;
        EXPECT_EQ(w.menu_item(id)->text(), text);
    }
    QList<QAction*> bar = w.menuBar()->actions();
    // The size is asserted first because the fixed positions below would otherwise read past the
    // end of a shorter list.
    ASSERT_EQ(bar.size(), 6);
    EXPECT_EQ(bar[2]->text(), "&Mode");
    EXPECT_EQ(bar[3]->text(), "&View");
    EXPECT_EQ(bar[4]->text(), "&Parms");
    // The menus show the keys of their commands.
    const std::pair<int, const char*> keys[] = {
        {CMD_QUIT, "F3"},          {CMD_MANUAL, "Esc"},          {CMD_SCAN, "Ctrl+S"},
        {CMD_SEARCH, "Ctrl+C"},    {CMD_CHANNEL_BACK, "PgUp"},   {CMD_CHANNEL_ON, "PgDown"},
        {CMD_SCAN_BANK_BACK, "Shift+PgUp"}, {CMD_SEARCH_BANK_ON, "Ctrl+PgDown"},
    };
    for (auto [id, key] : keys) EXPECT_EQ(w.menu_item(id)->shortcut().toString(), key) << id;
    // The action's shortcut holds the first key only, so the second one is shown by writing both
    // behind a tab in the text.
    EXPECT_TRUE(w.menu_item(CMD_SEARCH)->text().endsWith("\tCtrl+C, Ctrl+F"));
    // Parms, Help and Product information do nothing until the notebook and help are there.
    w.wm_command(CMD_PARMS);
    w.wm_command(CMD_ABOUT);
    w.wm_command(CMD_HELP_INDEX);
    int about = 0;
    // Once the hook is set, the same command calls it, exactly once for each trigger.
    w.hooks().about = [&] { ++about; };
    w.menu_item(CMD_ABOUT)->trigger();
    EXPECT_EQ(about, 1);
}

// ---- with the engine behind the window ----

TEST_F(WindowTest, StartsInManualMode)
{
    MainWindow& win = window();
    EXPECT_TRUE(running(MODE_MANUAL));
    EXPECT_TRUE(find_control<QRadioButton>(&win, CMD_MANUAL)->isChecked());
    EXPECT_EQ(find_control<QComboBox>(&win, CTL_RADIO_LIST)->currentIndex(), SLOT);
    // The mode thread reports through the queue, so the line may come some time after the window
    // is there.
    EXPECT_TRUE(wait_until([&] { return win.message_line().endsWith(":Manual mode entered."); }));
}

TEST_F(WindowTest, ModesByButtonsAndAccelerators)
{
    // SCAN gives up at once when no channel is valid, so it needs some to stay running.
    make_valid(0, 20);
    MainWindow& win = window();
    // Keyboard shortcuts are matched against the active window.
    win.activateWindow();

    click(win, CMD_SCAN);
    EXPECT_TRUE(running(MODE_SCAN));
    EXPECT_EQ(last_scan_mode, MODE_SCAN);
    EXPECT_TRUE(find_control<QRadioButton>(&win, CMD_SCAN)->isChecked());

    QTest::keyClick(&win, Qt::Key_Escape);
    EXPECT_TRUE(running(MODE_MANUAL));
    EXPECT_TRUE(find_control<QRadioButton>(&win, CMD_MANUAL)->isChecked());

    QTest::keyClick(&win, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(running(MODE_SCAN));
    QTest::keyClick(&win, Qt::Key_C, Qt::ControlModifier);
    // Checks the index alone, not running(): what is at stake here is which mode the key chose,
    // not whether its thread is still alive.
    EXPECT_EQ(scan_mode_ndx, MODE_SEARCH);
    EXPECT_EQ(last_scan_mode, MODE_SEARCH);
    EXPECT_TRUE(find_control<QRadioButton>(&win, CMD_SEARCH)->isChecked());

    // Esc stops a running LOAD ALL as the radio buttons do.
    radio_chan[SLOT] = 9999;
    dialogs.answers = {BoxAnswer::Ok}; // SEARCH may have filled channels
    click(win, CMD_LOAD_ALL);
    // Kept aside because after Esc scan_mode_thread holds the thread of MANUAL, and the old thread
    // must be shown to have ended.
    ThreadId load = scan_mode_thread;
    EXPECT_TRUE(running(MODE_LOAD));
    // load_mode_save holds the command of the running transfer and is 0 when there is none.
    EXPECT_EQ(load_mode_save, CMD_LOAD_ALL);
    EXPECT_EQ(last_scan_mode, MODE_SEARCH); // transfers leave it alone
    QTest::keyClick(&win, Qt::Key_Escape);
    EXPECT_FALSE(os_thread_running(load));
    EXPECT_TRUE(running(MODE_MANUAL));
    EXPECT_EQ(load_mode_save, 0);
    EXPECT_TRUE(scan_suspend.wait(0));
}

// In a text field Ctrl+C copies; Ctrl+F starts SEARCH from anywhere.
TEST_F(WindowTest, CtrlFSearchesWhereCtrlCCopies)
{
    MainWindow& win = window();
    win.activateWindow();
    auto* text = find_control<QLineEdit>(&win, 221);
    text->setFocus();
    QTest::keyClicks(text, "Harbour");
    text->selectAll();
    // The key goes to the focused field, which must take it as Copy before the window's shortcut
    // can start SEARCH. The clipboard shows that it did, and the mode is unchanged.
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Harbour");
    EXPECT_TRUE(running(MODE_MANUAL));
    QTest::keyClick(text, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(scan_mode_ndx, MODE_SEARCH);
    EXPECT_TRUE(find_control<QRadioButton>(&win, CMD_SEARCH)->isChecked());
}

TEST_F(WindowTest, SetAllWarnsAndASecondPressEndsIt)
{
    // Many channels, so that the transfer is still running when the button is pressed a second
    // time.
    radio_chan[SLOT] = 9999;
    MainWindow& win = window();
    dialogs.answers = {BoxAnswer::Cancel};
    click(win, CMD_SET_ALL);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "ALL RADIO MEMORIES WILL BE OVERWRITTEN!");
    EXPECT_EQ(dialogs.boxes[0].title, "Set All");
    EXPECT_EQ(dialogs.boxes[0].buttons, BoxButtons::OkCancel);
    EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::Warning);
    // The question comes before the mode changes, so after Cancel the thread of MANUAL is still
    // running.
    EXPECT_TRUE(running(MODE_MANUAL)); // Cancel: nothing changed

    dialogs.answers = {BoxAnswer::Ok};
    click(win, CMD_SET_ALL);
    EXPECT_TRUE(running(MODE_SET));
    EXPECT_EQ(load_mode_save, CMD_SET_ALL);
    EXPECT_TRUE(win.progress_bar()->isVisibleTo(&win));

    click(win, CMD_SET_ALL); // no warning while it runs: it ends
    // Two boxes in all, one for each start: the press that ends the transfer asked nothing.
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(load_mode_save, 0);
    EXPECT_TRUE(running(MODE_MANUAL));
    EXPECT_FALSE(win.progress_bar()->isVisibleTo(&win));
}

// LOAD ALL asks before it replaces channels that hold data, naming them.
TEST_F(WindowTest, LoadAllAsksBeforeReplacingChannelsWithData)
{
    // Origin 0 and last channel 19 make the range 0000 to 0019. Channel 3 counts for its frequency
    // and channel 7 for its service text alone, which gives the 2 in the question; channel 20 lies
    // just past the end.
    radio_origin[SLOT] = 0;
    radio_chan[SLOT] = 19;
    frequency[3] = 15680000;
    svcenter(service[7], "Harbour");
    frequency[20] = 14550000; // outside the radio's channels
    MainWindow& win = window();
    dialogs.answers = {BoxAnswer::Cancel};
    click(win, CMD_LOAD_ALL);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith("2 of the channels 0000 to 0019 hold data."))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(dialogs.boxes[0].title, "Load All");
    EXPECT_EQ(dialogs.boxes[0].buttons, BoxButtons::OkCancel);
    EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::Warning);
    EXPECT_TRUE(running(MODE_MANUAL));
    // The data is still there after Cancel, so nothing is cleared before the answer.
    EXPECT_EQ(frequency[3], 15680000u);

    dialogs.answers = {BoxAnswer::Ok};
    click(win, CMD_LOAD_ALL);
    EXPECT_TRUE(running(MODE_LOAD));
    // The transfer is ended by the same button, and the box count stays at two.
    click(win, CMD_LOAD_ALL); // a second press ends it without a question
    EXPECT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_TRUE(running(MODE_MANUAL));
}

// A finished transfer goes back to the mode the user was in, without
// reporting itself cancelled and without starting once more; its own
// message stays in sight.
TEST_F(WindowTest, FinishedLoadAllReturnsToTheModeBefore)
{
    // The valid channels lie above the radio's last one, 3, so the transfer does not reach them
    // and SCAN still has channels to go back to.
    make_valid(50, 60);
    radio_chan[SLOT] = 3;
    MainWindow& win = window();
    click(win, CMD_SCAN);
    ASSERT_TRUE(running(MODE_SCAN));

    click(win, CMD_LOAD_ALL);
    EXPECT_TRUE(running(MODE_LOAD));
    EXPECT_TRUE(win.progress_bar()->isVisibleTo(&win));
    // load_mode_save returning to 0 marks the end of the transfer, by which time the earlier mode
    // must be running again.
    ASSERT_TRUE(wait_until([] { return load_mode_save == 0; }));
    EXPECT_TRUE(running(MODE_SCAN));
    EXPECT_TRUE(find_control<QRadioButton>(&win, CMD_SCAN)->isChecked());
    // Gives late messages time to arrive. Without the pause, a mode message that pushed the
    // completion text out of sight could be missed.
    settle(200);
    EXPECT_TRUE(win.message_line().endsWith(":Load all completed.")) << win.message_line().toStdString();
    EXPECT_FALSE(win.progress_bar()->isVisibleTo(&win));
    EXPECT_EQ(data_changed != 0, true);

    // A finished transfer's command that comes after the user ended it starts nothing.
    window_port().post_command(CMD_LOAD_ALL, TRANSFER_DONE);
    settle(50);
    EXPECT_TRUE(running(MODE_SCAN));
    EXPECT_EQ(load_mode_save, 0);
}

TEST_F(WindowTest, TransferProgressCountsChannels)
{
    // The range runs from 10 to 9999 with both ends counted, 9999 - 10 + 1 = 9990, which is the
    // bar's maximum.
    radio_origin[SLOT] = 10;
    radio_chan[SLOT] = 9999;
    MainWindow& win = window();
    click(win, CMD_LOAD_ALL);
    // Waits for a few channels only; the whole range would take far too long.
    ASSERT_TRUE(wait_until([&] { return win.progress_bar()->value() >= 3; }));
    EXPECT_EQ(win.progress_bar()->maximum(), 9990);
    EXPECT_TRUE(win.progress_bar()->text().contains("of 9990")) << win.progress_bar()->text().toStdString();
    // The status area's Stop works as a second press.
    QTest::mouseClick(win.findChild<QPushButton*>("progress_stop"), Qt::LeftButton);
    EXPECT_EQ(load_mode_save, 0);
    EXPECT_TRUE(running(MODE_MANUAL));
}

TEST_F(WindowTest, NoValidChannelsEntersManualBeforeItsBox)
{
    MainWindow& win = window();
    bool manual_when_shown = false;
    QString line_when_shown;
    // Runs while the box is open, which is the moment to be checked: by the time click() and the
    // wait are over, the order of mode change and box can no longer be seen.
    dialogs.on_box = [&] {
        manual_when_shown = running(MODE_MANUAL) && find_control<QRadioButton>(&win, CMD_MANUAL)->isChecked();
        // The mode's message comes through the queue, so events have to run inside the callback
        // before the line is read.
        settle(30);
        line_when_shown = win.message_line();
    };
    click(win, CMD_SCAN); // no valid channel: the scan gives up at once
    ASSERT_TRUE(wait_until([&] { return !dialogs.boxes.empty(); }));
    EXPECT_EQ(dialogs.boxes[0].text, "No valid channels or banks!");
    EXPECT_EQ(dialogs.boxes[0].title, "Manual Mode Entered");
    EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::None);
    EXPECT_TRUE(manual_when_shown);
    EXPECT_TRUE(line_when_shown.endsWith(":Manual mode entered.")) << line_when_shown.toStdString();
}

TEST_F(WindowTest, RecallAnsweredCancelChangesNothing)
{
    MainWindow& win = window();
    frequency[5] = 12345;
    data_changed = 1;
    dialogs.answers = {BoxAnswer::Cancel};
    bool paused_while_asked = false;
    // Looks at scan_suspend while the question is open: the engine has to be held then, and
    // released again once the answer is in.
    dialogs.on_box = [&] { paused_while_asked = !scan_suspend.wait(0); };
    win.menu_item(CMD_RECALL)->trigger();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "DATA CHANGED. SAVE BEFORE LOADING NEW FILE?");
    EXPECT_EQ(dialogs.boxes[0].title, "File Recall");
    EXPECT_EQ(dialogs.boxes[0].buttons, BoxButtons::YesNoCancel);
    EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::Query);
    EXPECT_TRUE(dialogs.file_asks.empty());
    EXPECT_TRUE(paused_while_asked);
    EXPECT_TRUE(scan_suspend.wait(0));
    // Each hold must be matched by a release on the Cancel path too; one left over would keep the
    // engine stopped.
    EXPECT_EQ(win.engine_holds(), 0);
    EXPECT_EQ(frequency[5], 12345u);
    EXPECT_NE(data_changed, 0);
}

// Yes saves first; the engine stays held through the save and the recall's
// own file dialog, and runs again afterwards.
TEST_F(WindowTest, RecallAfterSavingReadsTheChosenFile)
{
    TempDir dir;
    frequency[1] = 14550000;
    ASSERT_EQ(writefile(dir.path("in.frq").c_str()), WRITE_OK);
    // Empties the tables after the file is written, so the frequency found in channel 1 at the end
    // can only come from reading the file back.
    init_scan_data(CHANNEL_COUNT);
    MainWindow& win = window();
    frequency[7] = 4000000;
    data_changed = 1;
    dialogs.answers = {BoxAnswer::Yes};
    // The names are used up in order: the first answers the Save dialog, the second the Open
    // dialog of the recall.
    dialogs.files = {QString::fromStdString(dir.path("saved.frq")), QString::fromStdString(dir.path("in.frq"))};
    std::vector<bool> paused;
    dialogs.on_file = [&] { paused.push_back(!scan_suspend.wait(0)); };
    win.wm_command(CMD_RECALL);
    ASSERT_EQ(dialogs.file_asks.size(), 2u);
    EXPECT_EQ(dialogs.file_asks[0].use, FileUse::Save);
    EXPECT_EQ(dialogs.file_asks[1].use, FileUse::Open);
    EXPECT_EQ(dialogs.file_asks[1].kind, FileKind::Frequency);
    // One entry for each dialog: the engine was held in both, so it could not change the tables
    // between saving and loading.
    EXPECT_EQ(paused, (std::vector<bool>{true, true}));
    EXPECT_TRUE(scan_suspend.wait(0));
    // Channel 7 held 4000000, which the file writes as 0040.00000, so the old data was saved
    // before the recall replaced it.
    EXPECT_NE(read_whole_file(dir.path("saved.frq")).find("0040.00000"), std::string::npos);
    EXPECT_EQ(frequency[1], 14550000u);
    // The recalled file is now the current one, not the one just saved.
    EXPECT_STREQ(filedlg.name, dir.path("in.frq").c_str());
}

// Save offers the file read last; saved under a new name, the data keeps
// that file's comments and keyword lines.
TEST_F(WindowTest, SaveOffersTheLoadedFileAndANewOneKeepsItsLayout)
{
    TempDir dir;
    const std::string loaded = dir.path("marine.frq");
    // One of each kind of line that must survive: a comment at the top, a keyword, a channel and a
    // comment after the last channel.
    write_whole_file(loaded, "* Marine channels\nBANK ON\n000 0156.80000 FM 0 0 DELAY Marine 16\n* the end\n");
    MainWindow& win = window();
    // The first name answers Recall, the second Save. No question comes between them as the data
    // has not changed.
    dialogs.files = {QString::fromStdString(loaded), QString::fromStdString(dir.path("copy.frq"))};
    win.menu_item(CMD_RECALL)->trigger();
    win.menu_item(CMD_SAVE)->trigger();
    ASSERT_EQ(dialogs.file_asks.size(), 2u);
    EXPECT_EQ(dialogs.file_asks[1].current.toStdString(), loaded);
    const std::string copy = read_whole_file(dir.path("copy.frq"));
    // rfind with position 0 can match at the start only, so this asks whether the copy begins with
    // these lines.
    EXPECT_EQ(copy.rfind("* Marine channels\nBANK ON\n000 0156.80000", 0), 0u) << copy;
    EXPECT_NE(copy.find("Marine 16 \n* the end\n"), std::string::npos) << copy;
    // Saving under a new name makes that the current file, so the next Save would offer the copy.
    EXPECT_STREQ(filedlg.name, dir.path("copy.frq").c_str());
}

TEST_F(WindowTest, CloseAsksToSaveChangedData)
{
    TempDir dir;
    struct Case {
        BoxAnswer answer;
        // Without a value, no name is scripted and the file dialog counts as cancelled.
        std::optional<QString> file;
        bool closes;
        size_t file_dialogs;
    };
    const Case cases[] = {
        {BoxAnswer::Cancel, std::nullopt, false, 0},
        {BoxAnswer::No, std::nullopt, true, 0},
        {BoxAnswer::Yes, std::nullopt, true, 1}, // the file dialog cancelled: it quits all the same
        {BoxAnswer::Yes, QString::fromStdString(dir.path("k.frq")), true, 1},
    };
    // Each row needs a window of its own, because some of them close it. The lists of boxes and
    // file dialogs are emptied so that the counts belong to this row alone.
    for (const Case& c : cases) {
        MainWindow& win = window();
        frequency[2] = 4000000;
        data_changed = 1;
        dialogs.boxes.clear();
        dialogs.file_asks.clear();
        dialogs.answers = {c.answer};
        if (c.file) dialogs.files = {*c.file};
        win.close();
        ASSERT_EQ(dialogs.boxes.size(), 1u);
        EXPECT_EQ(dialogs.boxes[0].text, "DATA CHANGED. SAVE BEFORE EXIT?");
        EXPECT_EQ(dialogs.boxes[0].title, "Program Exit");
        EXPECT_EQ(dialogs.boxes[0].buttons, BoxButtons::YesNoCancel);
        EXPECT_EQ(win.quit_requested(), c.closes);
        EXPECT_EQ(win.isVisible(), !c.closes);
        EXPECT_EQ(dialogs.file_asks.size(), c.file_dialogs);
        // Holds for all rows: the engine is released whether the window closes or stays.
        EXPECT_TRUE(scan_suspend.wait(0));
        // A save that succeeded clears the mark; in the row with the cancelled file dialog nothing
        // was written, so it is not checked.
        if (c.file) EXPECT_EQ(data_changed, 0);
        // The thread is stopped before the window goes, since it posts to it. With w empty, the
        // next window() builds a new one.
        stop_mode_thread();
        w.reset();
    }
    EXPECT_NE(read_whole_file(dir.path("k.frq")).find("0040.00000"), std::string::npos);
}

TEST_F(WindowTest, AllDataLeavesNothingToSave)
{
    MainWindow& win = window();
    make_valid(0, 9);
    svcenter(service[3], "Tower");
    // Set beforehand so that the 0 below shows the command cleared the mark and did not just leave
    // it alone.
    data_changed = 1;
    win.menu_item(CMD_CLEAR_ALL_DATA)->trigger();
    EXPECT_EQ(data_changed, 0);
    EXPECT_EQ(frequency[3], 0u);
    EXPECT_EQ(svc_text(service[3]), "");
    settle(30);
    EXPECT_TRUE(win.message_line().endsWith(":database cleared!"));
    // With the mark cleared, closing must go straight through; a question here would offer to save
    // empty tables.
    win.close();
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(win.quit_requested());
}

// The other clear commands change one column and mark the data changed.
TEST_F(WindowTest, ClearCommands)
{
    MainWindow& win = window();
    struct Case {
        int cmd;
        const char* message;
        std::function<bool()> cleared;
    };
    // Each check names the cleared column and a neighbour that must survive. The order matters
    // because the data is filled in once: count is still 3 when the service texts go, duration
    // still 5 when the counts go, and strength still 6 when the times go. CLEAR TIMES takes the
    // time stamps along with the durations.
    const Case cases[] = {
        {CMD_CLEAR_SERVICE, "service strings cleared!", [] { return svc_text(service[4]).empty() && count[4] == 3; }},
        {CMD_CLEAR_COUNTS, "Squelch counts cleared!", [] { return count[4] == 0 && duration[4] == 5; }},
        {CMD_CLEAR_TIMES, "Squelch times cleared!",
         [] { return duration[4] == 0 && time_stamp[4] == 0 && strength[4] == 6; }},
        {CMD_CLEAR_SIGNAL, "Signal values cleared!", [] { return strength[4] == 0 && frequency[4] == 4000000; }},
    };
    frequency[4] = 4000000;
    svcenter(service[4], "Airport");
    count[4] = 3;
    duration[4] = 5;
    time_stamp[4] = 1000;
    strength[4] = 6;
    for (const Case& c : cases) {
        // Reset for each row, so the mark found afterwards was set by this command.
        data_changed = 0;
        win.wm_command(c.cmd);
        EXPECT_TRUE(c.cleared()) << c.cmd;
        EXPECT_NE(data_changed, 0);
        EXPECT_TRUE(scan_suspend.wait(0));
        settle(20);
        EXPECT_TRUE(win.message_line().endsWith(c.message)) << c.cmd;
    }
}

TEST_F(WindowTest, SerialQueueFailureAnsweredCancelKeepsRunning)
{
    MainWindow& win = window();
    // Makes the exit ask its question, which gives the user a way to stay.
    data_changed = 1;
    // Two answers for two boxes: the failure box can only be acknowledged, then Cancel refuses the
    // exit.
    dialogs.answers = {BoxAnswer::Ok, BoxAnswer::Cancel};
    window_port().post(Window::Main, UM_SERIAL_QUEUE_FAILED, 5);
    settle(30);
    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[0].text, "Cannot create serial port queue! Program will terminate!");
    EXPECT_EQ(dialogs.boxes[0].title, "ERROR!");
    EXPECT_EQ(dialogs.boxes[0].icon, BoxIcon::Critical);
    EXPECT_EQ(dialogs.boxes[1].text, "DATA CHANGED. SAVE BEFORE EXIT?");
    EXPECT_FALSE(win.quit_requested());
    EXPECT_TRUE(win.isVisible());

    // The same failure again, this time answered No: the window quits without saving, so the
    // earlier Cancel did not block later attempts.
    dialogs.answers = {BoxAnswer::Ok, BoxAnswer::No};
    window_port().post(Window::Main, UM_SERIAL_QUEUE_FAILED, 5);
    settle(30);
    EXPECT_TRUE(win.quit_requested());
}

TEST_F(WindowTest, FileDialogsOfTheDatabaseAndTheLog)
{
    MainWindow& win = window();
    // One name for the log dialog. The list is empty after that, so the New DBASE dialog below it
    // is cancelled.
    dialogs.files = {QStringLiteral("/var/log/scanner.log")};
    bool paused = false;
    dialogs.on_file = [&] { paused = !scan_suspend.wait(0); };
    win.wm_command(CMD_LOGGING_FILE);
    ASSERT_EQ(dialogs.file_asks.size(), 1u);
    EXPECT_EQ(dialogs.file_asks[0].kind, FileKind::Log);
    EXPECT_EQ(dialogs.file_asks[0].current, "kestravo.log");
    EXPECT_STREQ(logfiledlg.name, "/var/log/scanner.log");
    EXPECT_TRUE(paused);
    EXPECT_TRUE(scan_suspend.wait(0));

    // New DBASE file cancelled: the database in use stays.
    win.wm_command(CMD_NEW_DBASE);
    ASSERT_EQ(dialogs.file_asks.size(), 2u);
    EXPECT_EQ(dialogs.file_asks[1].kind, FileKind::Database);
    EXPECT_EQ(dialogs.file_asks[1].current, "freqlist.dbf");
    // No database thread was started, and the engine was released although nothing was chosen.
    EXPECT_EQ(dbase_thread_id, 0u);
    EXPECT_TRUE(scan_suspend.wait(0));

    // A new name makes an empty database, which is then opened.
    TempDir dir;
    const std::string made = dir.path("services.dbf");
    dialogs.files = {QString::fromStdString(made)};
    win.wm_command(CMD_NEW_DBASE);
    ASSERT_EQ(dialogs.file_asks.size(), 3u);
    EXPECT_EQ(dialogs.file_asks[2].use, FileUse::Save);
    EXPECT_EQ(read_whole_file(made).size(), 98u);
    EXPECT_EQ(dbfiledlg.name, made);
    ASSERT_NE(dbase_thread_id, 0u);
    // Closing takes three steps: ask through the queue, wait until the database is closed, then
    // wait for the thread. Only then may the temporary directory with the file go away.
    dbase_queue.write(DBASE_CLOSE_REQUEST);
    ASSERT_TRUE(dbase_closed.wait(5000));
    os_wait_thread(dbase_thread_id);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(WindowTest, RadioListSelectsTheRadio)
{
    MainWindow& win = window();
    auto* list = find_control<QComboBox>(&win, CTL_RADIO_LIST);
    ASSERT_EQ(list->count(), RADIO_SLOTS);
    EXPECT_EQ(list->itemText(0), "ICOM");
    list->setCurrentIndex(6);
    // QComboBox emits activated() for a choice made by the user but not for setCurrentIndex(), so
    // the test emits it itself.
    emit list->activated(6);
    EXPECT_EQ(radio_select, 6);
    // Changing the radio must leave a live MANUAL thread behind.
    EXPECT_TRUE(running(MODE_MANUAL));
    settle(30);
    EXPECT_EQ(win.field_text(CTL_PORT), "LOCAL");
}

TEST_F(WindowTest, SortMarksTheDataChanged)
{
    MainWindow& win = window();
    frequency[0] = 30000000;
    // 0 is an empty channel and sorts behind the used ones, although it is the lowest number:
    // 30000000, 0, 10000000 becomes 10000000, 30000000, with the empty channel after them.
    frequency[1] = 0;
    frequency[2] = 10000000;
    data_changed = 0;
    win.menu_item(CMD_SORT)->trigger();
    EXPECT_EQ(frequency[0], 10000000u);
    EXPECT_EQ(frequency[1], 30000000u);
    EXPECT_NE(data_changed, 0);
    EXPECT_TRUE(scan_suspend.wait(0));
    // The field already shows the new content of channel 0, 10000000 or 100 MHz, so the display is
    // refreshed by the sort itself.
    EXPECT_EQ(win.field_text(216), "0100.00000");
    settle(20);
    EXPECT_TRUE(win.message_line().endsWith(":database sorted by frequency"));
}

// The frequency file's DBNAME: the name is in dbfiledlg already, no dialog.
TEST_F(WindowTest, DatabaseNamedByTheFrequencyFile)
{
    MainWindow& win = window();
    // Shortens the pause after a database error so the test need not sit through it; the value is
    // put back at the end.
    dbase_error_pause_ms = 1;
    std::snprintf(dbfiledlg.name, FILE_NAME_LEN, "%s", "/nonexistent/services.dbf");
    // The flag sits in the upper 16 bits of the parameter. It tells the window to take the name
    // from dbfiledlg, which therefore has to be filled in before the post.
    window_port().post_command(CMD_NEW_DBASE, long(DBASE_NAME_GIVEN) << 16);
    ASSERT_TRUE(wait_until([] { return dbase_thread_id != 0; }));
    EXPECT_TRUE(dialogs.file_asks.empty());
    EXPECT_TRUE(scan_suspend.wait(0));
    // The missing file is reported and the thread lets go.
    ASSERT_TRUE(wait_until([&] { return !dialogs.boxes.empty() && dbase_closed.wait(0); }));
    EXPECT_EQ(dialogs.boxes[0].title, "ERROR!");
    // The id is set to 0 only after the thread has ended, since the wait needs it and later tests
    // take a value other than 0 for a database in use.
    os_wait_thread(dbase_thread_id);
    dbase_thread_id = 0;
    dbase_error_pause_ms = 1500;
    (void)win;
}

TEST_F(WindowTest, QuitByKeyAndMenu)
{
    MainWindow& win = window();
    win.activateWindow();
    QTest::keyClick(&win, Qt::Key_F3);
    ASSERT_TRUE(wait_until([&] { return win.quit_requested(); }));
    // The first window is taken down completely, thread first, so that window() makes a second one
    // for the menu's turn.
    stop_mode_thread();
    w.reset();

    MainWindow& again = window();
    again.menu_item(CMD_QUIT)->trigger();
    ASSERT_TRUE(wait_until([&] { return again.quit_requested(); }));
    EXPECT_TRUE(dialogs.boxes.empty()); // nothing changed, nothing asked
}

// Service Search queues a look-up per channel without a description; the
// status area counts the answers of the database thread (played here by
// the test reading the queue).
TEST_F(WindowTest, ServiceSearchShowsItsProgress)
{
    MainWindow& win = window();
    // Five channels with a frequency and no service text, so five look-ups are due.
    for (int c = 0; c < 5; ++c) frequency[c] = 10000000u + uint32_t(c);
    // No database thread runs here, so the test opens the queue that the search writes to.
    dbase_queue.open();
    data_changed = 0;
    // A disabled action ignores trigger(), so the menu item has to be switched on first.
    win.notify(Window::Main, UM_SERVICE_SEARCH_ON);
    win.menu_item(CMD_SERVICE_SEARCH)->trigger();
    EXPECT_NE(data_changed, 0);
    QProgressBar* bar = win.progress_bar();
    ASSERT_TRUE(wait_until([&] { return bar->isVisibleTo(&win) && bar->maximum() == 5; }));
    EXPECT_EQ(bar->text(), "0 of 5 looked up");
    // Taking an entry from the queue counts as an answer: two reads give 2 of 5, and the three
    // further down complete the 5 and hide the bar.
    dbase_queue.read();
    dbase_queue.read();
    ASSERT_TRUE(wait_until([&] { return bar->value() == 2; }));
    EXPECT_EQ(bar->text(), "2 of 5 looked up");
    for (int i = 0; i < 3; ++i) dbase_queue.read();
    EXPECT_TRUE(wait_until([&] { return !bar->isVisibleTo(&win); }));
    // The search thread writes to the queue, so it must have ended before the queue is closed.
    os_wait_thread(search_thread_id);
    dbase_queue.close();
}
