// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's displays and controls worked through real input: mouse presses,
// wheel turns and key strokes on the widgets of a running window.
#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "program/startup.h"
#include "ui/control_ids.h"
#include "ui/displays.h"
#include "ui/widgets/digit_display.h"
#include "ui/widgets/signal_bar.h"
#include "ui_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <set>
#include <thread>

namespace {

// Gives null when the control is not a line edit. type_into() uses the result unchecked, so its id
// must be that of a text field.
QLineEdit* field(MainWindow& w, int id)
{
    return qobject_cast<QLineEdit*>(w.control(id));
}

// Types `text` over the field's contents and ends with `key`.
void type_into(MainWindow& w, int id, const QString& text, Qt::Key key = Qt::Key_Return)
{
    QLineEdit* f = field(w, id);
    // With everything selected the first key replaces the old text. The closing key then makes the
    // window take the value, as it would for a user.
    f->setFocus();
    f->selectAll();
    QTest::keyClicks(f, text);
    QTest::keyClick(f, key);
}

// A null point means the centre of the widget. QPoint(0, 0) counts as null too, so the top left
// pixel cannot be asked for.
void click(QWidget* w, Qt::MouseButton button = Qt::LeftButton, QPoint at = {})
{
    QTest::mouseClick(w, button, {}, at.isNull() ? w->rect().center() : at);
}

void click_cell(DigitDisplay* d, int cell, Qt::MouseButton button = Qt::LeftButton)
{
    click(d, button, d->cell_center(cell));
}

void wheel(QWidget* w, QPoint at, int notches)
{
    // Qt counts 120 units of angle for one notch of a wheel; positive turns go up. The position
    // matters because it selects the digit under the pointer.
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}

// The top and bottom arrows of a vertical scroll bar.
void arrow(QScrollBar* bar, bool up)
{
    click(bar, Qt::LeftButton, QPoint(bar->width() / 2, up ? 2 : bar->height() - 3));
}

// Gives the tests a window in a known state. They should fetch it through win() and not window(),
// or the first reading of the radio could overwrite a frequency the test has just set.
class ControlsTest : public WindowTest {
protected:
    MainWindow& win()
    {
        MainWindow& w = window();
        w.activateWindow();
        // MANUAL mode has read the radio and shown its VFO once; what the
        // tests tune after that stays tuned.
        EXPECT_TRUE(wait_until([&] { return w.handled(UM_SHOW_VFO) >= 1; }));
        settle(20);
        return w;
    }
};

} // namespace

// Each value is set in the shared state first and the redraw is requested after it, since the
// display reads the state when the notification is handled.
TEST_F(ControlsTest, DigitDisplaysShowTheValues)
{
    MainWindow& w = win();
    struct Case {
        uint32_t freq;
        const char* cells;
    };
    // Frequencies count in 10 Hz, so 14550000 is 145.50000 MHz. The display has ten cells with the
    // point in cell 4, and zeros before the MHz ones digit are blank: 1250 shows as 0.01250 behind
    // three blanks.
    for (Case c : {Case{0, "   0.00000"}, Case{999999999, "9999.99999"}, Case{14550000, " 145.50000"},
                   Case{1250, "   0.01250"}}) {
        vfo_freq = c.freq;
        w.notify(Window::Main, UM_SHOW_VFO);
        EXPECT_EQ(w.panel().freq_display()->cells(), c.cells) << c.freq;
    }
    memory_channel = 7;
    w.notify(Window::Main, UM_SHOW_MEMORY);
    // Unlike a frequency, the channel number keeps its leading zeros.
    EXPECT_EQ(w.panel().mem_display()->cells(), "0007");
    vfo_step = 2500;
    w.notify(Window::Main, UM_SHOW_STEP);
    EXPECT_EQ(w.panel().step_display()->cells(), "   0.02500");
}

TEST_F(ControlsTest, SignalBarColoursAndTheSpectrumPost)
{
    MainWindow& w = win();
    std::vector<int> spectrum;
    w.hooks().spectrum = [&](int msg, long, long) { spectrum.push_back(msg); };
    stop_mode_thread(); // no signal checks of MANUAL mode meanwhile
    // After this call the next redraw tells the spectrum about the strength even when it is zero;
    // later redraws do so only on a change.
    signal_dply_start();
    signal_strength = 0;
    signal_limit = 0;
    w.notify(Window::Main, UM_SHOW_SIGNAL);
    settle(20);
    ASSERT_EQ(spectrum, std::vector<int>{UM_SPECTRUM_SIGNAL}); // the first call, even without a signal
    w.notify(Window::Main, UM_SHOW_SIGNAL);
    settle(20);
    EXPECT_EQ(spectrum.size(), 1u); // the strength has not changed

    SignalBar* bar = w.panel().signal_bar();
    struct Case {
        int limit, strength;
        std::vector<QColor> colors; // levels 1 to 12
    };
    const QColor g = SignalBar::green, r = SignalBar::red, k = SignalBar::grey;
    // Levels up to the limit are green, levels above it up to the strength are red, and the rest
    // are grey. Limit 3 with strength 6 gives 1 to 3 green and 4 to 6 red. Limit 5 with strength 2
    // gives five green levels and no red one, as the strength stays below the limit.
    for (const Case& c :
         {Case{3, 6, {g, g, g, r, r, r, k, k, k, k, k, k}}, Case{5, 2, {g, g, g, g, g, k, k, k, k, k, k, k}}}) {
        signal_limit = c.limit;
        signal_strength = uint8_t(c.strength);
        w.notify(Window::Main, UM_SHOW_SIGNAL);
        settle(10); // the spectrum's notification is handled
        for (int level = 1; level <= 12; ++level)
            EXPECT_EQ(bar->level_color(level), c.colors[size_t(level - 1)])
                << c.limit << "/" << c.strength << " " << level;
    }
    settle(20);
    // One post came from the first call and two from the changes of strength, 0 to 6 and 6 to 2.
    EXPECT_EQ(spectrum.size(), 3u);
}

TEST_F(ControlsTest, FrequencyTypedIntoTheChannelView)
{
    MainWindow& w = win();
    // The view's fields edit the channel in first_dply, so this decides that the typed frequency
    // lands in channel 12.
    first_dply = 12;
    w.notify(Window::Main, UM_SHOW_TABLES);
    type_into(w, 216, "145.5");
    // 145.5 MHz is 14550000 steps of 10 Hz. The field then shows the stored value again in its
    // full form, with four places before the point and five after it.
    EXPECT_EQ(frequency[12], 14550000u);
    EXPECT_EQ(w.field_text(216), "0145.50000");
    EXPECT_NE(data_changed, 0);
    EXPECT_TRUE(w.control(221)->hasFocus()); // the service text is next
    QTest::keyClick(w.control(221), Qt::Key_Backtab);
    EXPECT_TRUE(w.control(216)->hasFocus());
}

namespace {

// Gives 0 when nothing has the focus, and also when the focused widget carries no control_id
// property.
int focused_id()
{
    QWidget* f = QApplication::focusWidget();
    return f ? f->property("control_id").toInt() : 0;
}

// The key goes to whatever has the focus now, so repeated calls walk from control to control. Some
// widget must have the focus.
void press(int key)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
}

} // namespace

// Tab keeps the order of each group's fields, then leaves the group for the
// next one and goes through every control of the panel; Shift+Tab goes back.
TEST_F(ControlsTest, TabLeavesEachGroupAndReachesEveryControl)
{
    MainWindow& w = win();
    w.control(CTL_VFO_FREQUENCY)->setFocus();
    std::vector<int> ids;
    for (int i = 0; i < 4; ++i) {
        press(Qt::Key_Tab);
        ids.push_back(focused_id());
    }
    // The walk leaves the VFO's fields after the third Tab; 117 already belongs to the next group.
    EXPECT_EQ(ids, (std::vector<int>{122, 123, 128, 117}));
    w.control(CTL_VFO_FREQUENCY)->setFocus();
    press(Qt::Key_Backtab);
    EXPECT_EQ(focused_id(), 119); // the transfers' group before it

    w.control(210)->setFocus();
    std::set<int> seen;
    // The round ends when the focus is back at 210. The test for i == 0 lets it leave 210 in the
    // first place, and the limit of 100 ends a walk that never comes back.
    for (int i = 0; i < 100 && (i == 0 || focused_id() != 210); ++i) {
        press(Qt::Key_Tab);
        seen.insert(focused_id());
    }
    ASSERT_EQ(focused_id(), 210) << "Tab came round to the first field again";
    for (int id : {216, 221, 211, 214, 217, 222, 251, 254, 275, 276, 103, 119, 121, 123, 126, 114, 109, 115, 110, 190,
                   201, 107, 118})
        EXPECT_TRUE(seen.count(id)) << id;
    // These three count as one stop: it is enough that Tab reaches one of them.
    EXPECT_TRUE(seen.count(100) || seen.count(101) || seen.count(102));
    // A signal bar button with the focus is the control F1 explains.
    w.control(195)->setFocus();
    EXPECT_TRUE(w.control(195)->hasFocus());
}

// Moving through a field nobody typed into changes nothing: not the step,
// not a channel, not the mark of unsaved data.
TEST_F(ControlsTest, TabThroughFieldsChangesNoValue)
{
    MainWindow& w = win();
    vfo_step = 5000;
    first_dply = 12;
    frequency[12] = 15680000;
    w.notify(Window::Main, UM_SHOW_TABLES);
    // Cleared after the redraw and right before the walk, so that a mark found later can only come
    // from moving through the fields.
    data_changed = 0;
    w.control(CTL_VFO_FREQUENCY)->setFocus();
    // Three steps forward and three back pass the channel field 122 and the step field 123 in both
    // directions and end where they began.
    for (int i = 0; i < 3; ++i) press(Qt::Key_Tab);
    for (int i = 0; i < 3; ++i) press(Qt::Key_Backtab);
    EXPECT_EQ(focused_id(), CTL_VFO_FREQUENCY);
    EXPECT_EQ(uint32_t(vfo_step), 5000u);
    EXPECT_EQ(w.panel().step_display()->cells(), "   0.05000");
    w.control(210)->setFocus();
    for (int i = 0; i < 4; ++i) press(Qt::Key_Tab);
    EXPECT_EQ(focused_id(), 212);
    // The channel view's frequency field lies on this walk, so a field that stored its text on
    // leaving without an edit could show up here.
    EXPECT_EQ(frequency[12], 15680000u);
    EXPECT_EQ(data_changed, 0);
    // Typed into, the step field does its work on Tab as before.
    w.control(123)->setFocus();
    field(w, 123)->selectAll();
    QTest::keyClicks(w.control(123), "0.0125");
    press(Qt::Key_Tab);
    // 0.0125 MHz is 1250 steps of 10 Hz.
    EXPECT_EQ(uint32_t(vfo_step), 1250u);
}

// The channel view's bar has room beside its slider at any channel: page up
// at channel 5 wraps to 9995, page down at 9995 comes back to 5.
TEST_F(ControlsTest, ChannelBarPagesFromEveryPosition)
{
    MainWindow& w = win();
    auto* bar = w.panel().control_as<QScrollBar>(CTL_CHANNEL_VIEW_BAR);
    struct Case {
        int from;
        bool up;
        int to;
    };
    // A page is ten channels and the numbers wrap at 10000: 5 - 10 gives 9995, and 9999 + 10 gives
    // 9.
    for (Case c : {Case{5, true, 9995}, Case{9995, false, 5}, Case{0, true, 9990}, Case{9999, false, 9},
                   Case{5000, true, 4990}}) {
        type_into(w, 210, QString::number(c.from));
        ASSERT_EQ(first_dply, c.from);
        // The style works out the slider's place from this option alone, so it has to repeat the
        // bar's range, position and page size. With other values the click below could land on the
        // slider.
        QStyleOptionSlider opt;
        opt.initFrom(bar);
        opt.subControls = QStyle::SC_All;
        opt.orientation = Qt::Vertical;
        opt.minimum = bar->minimum();
        opt.maximum = bar->maximum();
        opt.sliderPosition = bar->sliderPosition();
        opt.sliderValue = bar->value();
        opt.singleStep = bar->singleStep();
        opt.pageStep = bar->pageStep();
        const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, bar);
        const QRect slider = bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
        // The middle of the free stretch between the slider and the end of the groove, above the
        // slider for a page up and below it for a page down.
        const int y = c.up ? (groove.top() + slider.top()) / 2 : (slider.bottom() + groove.bottom() + 1) / 2;
        // Without this check a missing gap would look like a wrong page step, because the click
        // would hit the slider or an arrow.
        ASSERT_TRUE(c.up ? y < slider.top() && y >= groove.top() : y > slider.bottom() && y <= groove.bottom())
            << c.from << ": no room beside the slider " << slider.top() << ".." << slider.bottom() << " in "
            << groove.top() << ".." << groove.bottom();
        click(bar, Qt::LeftButton, QPoint(bar->width() / 2, y));
        EXPECT_EQ(first_dply, c.to) << c.from;
    }
}

TEST_F(ControlsTest, NumberFieldsRefuseLettersAndASecondPointTypedOrPasted)
{
    MainWindow& w = win();
    QLineEdit* freq = field(w, 216);
    QLineEdit* channel = field(w, 122);
    freq->clear();
    freq->setFocus();
    QTest::keyClicks(freq, "1a4b5.5.2");
    // Typing is filtered key by key: a, b and the second point are dropped and the other keys are
    // kept.
    EXPECT_EQ(freq->text(), "145.52");
    QTest::keyClick(freq, Qt::Key_Backspace);
    EXPECT_EQ(freq->text(), "145.5");

    struct Case {
        QLineEdit* into;
        const char* pasted;
        const char* result;
    };
    // Pasted text is taken or refused as a whole, so "12ab" leaves the field empty and not at 12.
    // Blanks and line ends around a number are removed. A channel field takes digits only, which
    // is why "12.5" fails there.
    for (Case c : {Case{freq, "12ab", ""}, Case{freq, "1.2.3", ""}, Case{freq, "145.5", "145.5"},
                   Case{freq, " 145.5\n", "145.5"}, Case{channel, "12.5", ""}, Case{channel, "x7", ""},
                   Case{channel, "0042", "0042"}}) {
        // Emptied first, so that a refused paste shows as an empty text and not as what the case
        // before left behind.
        c.into->clear();
        c.into->setFocus();
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        QTest::keyClick(c.into, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(c.into->text(), c.result) << c.pasted;
    }
}

TEST_F(ControlsTest, DigitClicksChangeOneDigitWithoutCarry)
{
    MainWindow& w = win();
    DigitDisplay* d = w.panel().freq_display();
    vfo_freq = 14599000; // 145.99000
    w.notify(Window::Main, UM_SHOW_VFO);
    click_cell(d, 6); // the second 9 after the point
    // Cell 6 is worth 0.01 MHz, or 1000 steps of 10 Hz. Its 9 turns to 0 and the digit to its left
    // stays 9, so the value falls from 14599000 to 14590000 although the click counts up.
    EXPECT_EQ(vfo_freq, 14590000u);
    EXPECT_EQ(direction, 1);
    EXPECT_EQ(d->cells(), " 145.90000");
    click_cell(d, 6, Qt::RightButton);
    // The right button counts down, and 0 turns back to 9 without borrowing from the left.
    EXPECT_EQ(vfo_freq, 14599000u);
    EXPECT_EQ(direction, 0);
    click_cell(d, 4); // the point
    click_cell(d, 4, Qt::RightButton);
    // A click on the point changes nothing and must not start the repeat timer either.
    EXPECT_EQ(vfo_freq, 14599000u);
    EXPECT_FALSE(w.mouse_repeat_timer()->isActive());

    // The wheel over a digit: one step a notch, up or down.
    wheel(d, d->cell_center(3), 2); // the MHz digit
    // Two notches up move the MHz digit from 5 to 7, and one notch down then gives 6.
    EXPECT_EQ(vfo_freq, 14799000u);
    wheel(d, d->cell_center(3), -1);
    EXPECT_EQ(vfo_freq, 14699000u);
    EXPECT_FALSE(w.mouse_repeat_timer()->isActive()); // a wheel holds nothing

    // The channel display.
    memory_channel = 7;
    w.notify(Window::Main, UM_SHOW_MEMORY);
    click_cell(w.panel().mem_display(), 2); // tens
    // Cell 2 of the four is the tens digit, so 7 becomes 17.
    EXPECT_EQ(memory_channel, 17);
    EXPECT_EQ(w.panel().mem_display()->cells(), "0017");
}

TEST_F(ControlsTest, DigitsClampWhileArrowsWrapAtTheRangeEnds)
{
    MainWindow& w = win();
    DigitDisplay* d = w.panel().freq_display();
    min_freq = 10000000; // 100 MHz
    max_freq = 20000000; // 200 MHz
    vfo_freq = 19000000;
    // Cell 1 is the 100 MHz digit. The digit itself changes without carry, and the result is then
    // limited to min_freq and max_freq.
    click_cell(d, 1); // 190 -> 290 MHz: clamped
    EXPECT_EQ(vfo_freq, 20000000u);
    vfo_freq = 15000000;
    click_cell(d, 1, Qt::RightButton); // 150 -> 50 MHz
    // The 1 turns to 0, which makes 50 MHz, and that is raised to the lower limit of 100 MHz.
    EXPECT_EQ(vfo_freq, 10000000u);

    // The arrows move by vfo_step. A step beyond one limit lands exactly on the other one, whereas
    // the digits above stop at the limit.
    auto* bar = qobject_cast<QScrollBar*>(w.control(124));
    vfo_step = 100000; // 1 MHz
    vfo_freq = 20000000;
    arrow(bar, true);
    EXPECT_EQ(vfo_freq, 10000000u); // over the top: the bottom
    arrow(bar, false);
    EXPECT_EQ(vfo_freq, 20000000u); // under the bottom: the top
    arrow(bar, false);
    // 20000000 less one step of 100000; inside the range nothing wraps.
    EXPECT_EQ(vfo_freq, 19900000u);
    EXPECT_EQ(direction, 0);
    arrow(bar, false); // the arrows keep working however often they are used
    EXPECT_EQ(vfo_freq, 19800000u);

    // The channel arrows wrap at the memory's size.
    auto* channels = qobject_cast<QScrollBar*>(w.control(125));
    memory_channel = 0;
    // On this bar the lower arrow counts down, so channel 0 goes to the last one. The bars of the
    // views work the other way: there the lower arrow counts up.
    arrow(channels, false);
    EXPECT_EQ(memory_channel, maxmemory - 1);
    arrow(channels, true);
    EXPECT_EQ(memory_channel, 0);
}

TEST_F(ControlsTest, StepDigitOfNothingIsOne)
{
    MainWindow& w = win();
    DigitDisplay* d = w.panel().step_display();
    vfo_step = 10;
    w.notify(Window::Main, UM_SHOW_STEP);
    // Cell 8 is worth 10 units. Taking its 1 away would leave a step of 0, with which tuning would
    // stand still, so the step becomes 1.
    click_cell(d, 8, Qt::RightButton); // the 1 of 10 -> 0
    EXPECT_EQ(vfo_step, 1u);
    EXPECT_EQ(d->cells(), "   0.00001");
    // Cell 4 is the point, which has no digit to change.
    click_cell(d, 4);
    EXPECT_EQ(vfo_step, 1u);
}

TEST_F(ControlsTest, HeldButtonRepeatsAfterHalfASecondThenEveryTenth)
{
    MainWindow& w = win();
    DigitDisplay* d = w.panel().step_display();
    vfo_step = 0;
    w.notify(Window::Main, UM_SHOW_STEP);
    // The pressed cell 8 is the tens digit of vfo_step, so starting from 0 this digit counts the
    // press and its repeats.
    auto tens = [] { return int(vfo_step) / 10 % 10; };
    QElapsedTimer t;
    QTest::mousePress(d, Qt::LeftButton, {}, d->cell_center(8));
    t.start();
    // The press itself counts at once, before the timer has fired.
    EXPECT_EQ(tens(), 1);
    settle(350);
    // On a busy machine settle() may take longer than asked. The check is made only if the half
    // second is surely not over yet.
    if (t.elapsed() < 480) EXPECT_EQ(tens(), 1); // no repeat in the first half second
    wait_until([&] { return tens() >= 2; }, 2000);
    // The limit is a little under 500 ms to leave room for the clock and the timer not agreeing
    // exactly.
    EXPECT_GE(t.elapsed(), 490);
    EXPECT_EQ(w.mouse_repeat_timer()->interval(), 100);
    const qint64 first = t.elapsed();
    wait_until([&] { return tens() >= 5; }, 3000);
    const qint64 three_more = t.elapsed() - first;
    // The digit goes from 2 to 5 in three repeats of 100 ms each.
    EXPECT_GE(three_more, 300);
    QTest::mouseRelease(d, Qt::LeftButton, {}, d->cell_center(8));
    const int at_release = tens();
    // Long enough for about three more repeats, so a timer that went on after the release would
    // show.
    settle(300);
    EXPECT_EQ(tens(), at_release);
    EXPECT_FALSE(w.mouse_repeat_timer()->isActive());
}

TEST_F(ControlsTest, OutOfRangeBeepsAndKeepsTheFocus)
{
    MainWindow& w = win();
    // With the radio's own memory selected 150 is too high, although the program's table has far
    // more channels.
    w.wm_command(CMD_MEMORY_SOURCE); // the radio's memory: channels 0 to 99
    ASSERT_EQ(memory_select, 0);
    const int before = memory_channel;
    type_into(w, CTL_MEMORY_CHANNEL, "150");
    EXPECT_EQ(memory_channel, before);
    EXPECT_EQ(w.beeps(), 1);
    EXPECT_TRUE(w.control(CTL_MEMORY_CHANNEL)->hasFocus());
    EXPECT_TRUE(wait_until([&] { return w.message_line().endsWith(":Value out of range!"); }));
    // The refused text is still in the field, so leaving it backwards tests it again, beeps again
    // and holds the focus.
    QTest::keyClick(w.control(CTL_MEMORY_CHANNEL), Qt::Key_Backtab);
    EXPECT_TRUE(w.control(CTL_MEMORY_CHANNEL)->hasFocus()); // both directions
    EXPECT_EQ(w.beeps(), 2);

    type_into(w, CTL_MEMORY_CHANNEL, "42", Qt::Key_Tab);
    EXPECT_EQ(memory_channel, 42);
    // A value that was taken empties the entry field, and the focus moves on to the step field.
    EXPECT_EQ(w.field_text(CTL_MEMORY_CHANNEL), "");
    EXPECT_TRUE(w.control(123)->hasFocus());

    // Banks go from 0 to 99, so 100 is the first number refused. The view stays at bank 0.
    type_into(w, 250, "100");
    EXPECT_EQ(scan_dply, 0);
    EXPECT_EQ(w.beeps(), 3);
    EXPECT_TRUE(w.control(250)->hasFocus());
    type_into(w, 250, "99");
    EXPECT_EQ(scan_dply, 99);
    EXPECT_TRUE(w.control(252)->hasFocus());

    // A frequency below the radio's range is taken; one above it is not.
    min_freq = 10000000;
    max_freq = 20000000;
    type_into(w, CTL_VFO_FREQUENCY, "50");
    // 50 MHz lies under the lower limit set above and is still taken as 5000000.
    EXPECT_EQ(vfo_freq, 5000000u);
    type_into(w, CTL_VFO_FREQUENCY, "250");
    // 250 MHz is over the upper limit, so the last frequency stays and the beep is the fourth in
    // this test.
    EXPECT_EQ(vfo_freq, 5000000u);
    EXPECT_EQ(w.beeps(), 4);
}

TEST_F(ControlsTest, EnterFromTheFrequencyFileActsLikeTheKey)
{
    MainWindow& w = win();
    // The text must be posted before the Enter, since the window works the two off in that order.
    // Both only take effect when its event loop runs, hence the wait.
    window_port().post_control(CTL_VFO_FREQUENCY, ControlAction::SetText, 0, "0162.55000");
    window_port().post_control(CTL_VFO_FREQUENCY, ControlAction::Enter);
    EXPECT_TRUE(wait_until([] { return vfo_freq == 16255000u; }));
    // An empty field shows that the entry went the same way as one typed by hand.
    EXPECT_EQ(w.field_text(CTL_VFO_FREQUENCY), "");
}

TEST_F(ControlsTest, ViewScrollBarsWrapAndReachEveryChannelAndBank)
{
    MainWindow& w = win();
    auto* bar = qobject_cast<QScrollBar*>(w.control(CTL_CHANNEL_VIEW_BAR));
    frequency[9995] = 4000000;
    first_dply = 5;
    w.notify(Window::Main, UM_SHOW_TABLES);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    // A page up from 5 goes ten channels back, past 0, and so arrives at 9995.
    EXPECT_EQ(first_dply, 9995);
    EXPECT_EQ(w.field_text(210), "9995");
    EXPECT_EQ(w.field_text(216), "0040.00000");
    EXPECT_EQ(bar->value(), 9995);
    EXPECT_EQ(bar->maximum(), 9999 + 4999); // room beside the slider at the ends
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(first_dply, 5);
    QTest::keyClick(bar, Qt::Key_End); // the slider to the last channel
    EXPECT_EQ(first_dply, 9999);
    arrow(bar, false);
    // The bar's own range goes beyond 9999, but the view wraps to channel 0 and never shows a
    // number from the extra room.
    EXPECT_EQ(first_dply, 0);

    // An edit in the view is kept when the view moves on; an untouched
    // field never writes over the table.
    field(w, 216)->setFocus();
    field(w, 216)->selectAll();
    QTest::keyClicks(field(w, 216), "0123.45");
    frequency[1] = 777;
    arrow(bar, false);
    // Moving the view on stores the pending 123.45 MHz in channel 0, the channel it was typed for,
    // and not in channel 1, which is shown next.
    EXPECT_EQ(frequency[0], 12345000u);
    frequency[1] = 888; // an engine stores meanwhile
    arrow(bar, false);
    // The field still showed the older 777. Writing it back on leaving would have destroyed the
    // 888 stored meanwhile.
    EXPECT_EQ(frequency[1], 888u);

    auto* banks = qobject_cast<QScrollBar*>(w.control(CTL_SEARCH_VIEW_BAR));
    // The banks' bar follows the same scheme: 99 is the last bank and the rest is room beside the
    // slider.
    EXPECT_EQ(banks->maximum(), 99 + 49);
    QTest::keyClick(banks, Qt::Key_End);
    EXPECT_EQ(search_dply, 99);
    EXPECT_EQ(w.field_text(270), "0099");
    arrow(banks, false);
    EXPECT_EQ(search_dply, 0);
}

TEST_F(ControlsTest, ChannelViewButtonsAndBoxes)
{
    MainWindow& w = win();
    first_dply = 3;
    count[3] = 12;
    strength[3] = 7;
    time_stamp[3] = 0;
    w.notify(Window::Main, UM_SHOW_TABLES);
    EXPECT_EQ(w.field_text(222), "  (not logged)");
    time_stamp[3] = 1000000000;
    // A time stamp of 0 means not logged, so a value other than 0 is needed here for the button to
    // have something to clear.
    w.notify(Window::Main, UM_SHOW_TABLES);
    click(w.control(222));
    // The text after a click has three leading blanks and the one from a redraw has two. Both
    // forms are pinned here exactly.
    EXPECT_EQ(w.field_text(222), "   (not logged)");
    EXPECT_EQ(time_stamp[3], 0u);
    click(w.control(218));
    // This button clears the channel's counter and the one after it the stored strength; each also
    // renews its own text.
    EXPECT_EQ(count[3], 0u);
    EXPECT_EQ(w.field_text(218), "0000");
    click(w.control(220));
    EXPECT_EQ(strength[3], 0);
    EXPECT_EQ(w.field_text(220), "00");

    c_flags[3] = CF_DELAY;
    w.notify(Window::Main, UM_SHOW_TABLES);
    click(w.control(211)); // Vld on; Dly stays
    // A check box changes only its own bit of the flags. The delay bit set before survives the
    // first click, and the second click removes just that bit.
    EXPECT_EQ(int(c_flags[3]), CF_VALID | CF_DELAY);
    click(w.control(212));
    EXPECT_EQ(int(c_flags[3]), CF_VALID);
    EXPECT_NE(data_changed, 0);
}

TEST_F(ControlsTest, MemoryToVfoAndBack)
{
    MainWindow& w = win();
    memory_channel = 20;
    frequency[20] = 4625000;
    modulation[20] = 3;
    // The antenna travels as a bit in the channel's flags: CF_ANTEN set gives vfo_ant 1, and
    // vfo_ant 0 leaves the bit out on the way back.
    c_flags[20] = CF_VALID | CF_ANTEN;
    click(w.control(105));
    EXPECT_EQ(vfo_freq, 4625000u);
    EXPECT_EQ(vfo_mode, 3);
    EXPECT_EQ(vfo_ant, 1);
    EXPECT_EQ(w.panel().freq_display()->cells(), "  46.25000");

    vfo_freq = 15000000;
    vfo_mode = 1;
    vfo_ant = 0;
    count[20] = 5;
    // Storing the VFO writes the channel anew: the frequency and mode are replaced, the counter
    // starts at 0 and the flags are rebuilt with the valid bit. The view then moves to this
    // channel.
    click(w.control(106));
    EXPECT_EQ(frequency[20], 15000000u);
    EXPECT_EQ(modulation[20], 1);
    EXPECT_EQ(count[20], 0u);
    EXPECT_EQ(c_flags[20], CF_VALID);
    EXPECT_EQ(first_dply, 20);
    EXPECT_EQ(w.field_text(216), "0150.00000");

    // An empty channel gives the VFO nothing.
    memory_channel = 21;
    // The VFO still holds 150 MHz from above, so an unchanged value shows that the transfer did
    // not happen.
    click(w.control(105));
    EXPECT_EQ(vfo_freq, 15000000u);
}

TEST_F(ControlsTest, SignalBarButtonsSimulateOnTheLocalRadioElseSetTheThreshold)
{
    MainWindow& w = win();
    click(w.control(195));
    // The level is the control's number less 189: 195 gives 6 here, and 193 gives 4 below.
    EXPECT_EQ(signal_sim, 6);
    click(w.control(110)); // Off
    EXPECT_EQ(signal_sim, -1);

    // The mode thread also works with the radio, so it is stopped before the protocol is changed
    // under it.
    stop_mode_thread();
    const uint16_t protocol = radio_protocol[radio_select];
    radio_protocol[radio_select] = PROT_ICOM;
    signal_strength = 0;
    click(w.control(193));
    // Put back directly after the click, ahead of the checks, so that nothing later runs with the
    // borrowed protocol.
    radio_protocol[radio_select] = protocol;
    EXPECT_EQ(signal_limit, 4);
    // With no strength the bar shows the limit alone: green up to 4, grey from 5 on.
    EXPECT_EQ(w.panel().signal_bar()->level_color(4), SignalBar::green);
    EXPECT_EQ(w.panel().signal_bar()->level_color(5), SignalBar::grey);
}

TEST_F(ControlsTest, ChecksListsAndSlider)
{
    MainWindow& w = win();
    struct Case {
        int id;
        Shared<int32_t>& var;
        int32_t on;
    };
    // The value for on belongs to the variable: the banks' box stores 101 where the others store
    // 1. For each of them off is 0.
    for (const Case& c :
         {Case{CTL_ACK, ack, 1}, Case{109, logging, 1}, Case{CTL_RESUME, resume_on, 1},
          Case{CTL_PRIORITY, priority_on, 1}, Case{126, db_track_on, 1}, Case{CTL_BANKS_ON, bankmode, 101}}) {
        auto* box = qobject_cast<QAbstractButton*>(w.control(c.id));
        // Starts each box from off, whatever the window's defaults are, so that the first click
        // switches it on and the second off.
        box->setChecked(false);
        click(box);
        EXPECT_EQ(c.var, c.on) << c.id;
        click(box);
        EXPECT_EQ(c.var, 0) << c.id;
    }
    auto* modes = qobject_cast<QComboBox*>(w.control(275));
    // The list edits the search bank in search_dply, so the chosen mode has to arrive in record 4.
    search_dply = 4;
    modes->setFocus();
    QTest::keyClick(modes, Qt::Key_Down); // the next modulation, chosen by key
    EXPECT_EQ(searchlog[4].mode, 1);
    QTest::keyClick(w.control(118), Qt::Key_Right);
    EXPECT_EQ(scan_speed, 1);
    EXPECT_EQ(w.field_text(183), "099%");
}

TEST_F(ControlsTest, MemSyncMakesTheChannelViewFollowTheChannel)
{
    MainWindow& w = win();
    // With this switch on, one entry of a channel number moves three things together: the memory
    // channel, the channel view and the VFO's frequency.
    db_track_on = 1;
    frequency[31] = 12345000;
    type_into(w, CTL_MEMORY_CHANNEL, "31");
    EXPECT_EQ(first_dply, 31);
    EXPECT_EQ(w.field_text(216), "0123.45000");
    EXPECT_EQ(vfo_freq, 12345000u);
}

// However fast a worker posts, the window's queue holds one redraw of each
// kind; every message arrives, in order.
TEST_F(ControlsTest, RedrawsAreCoalescedMessagesAreNot)
{
    MainWindow& w = win();
    // The running mode would post redraws of its own and spoil the counts.
    stop_mode_thread();
    settle(20);
    // The window has handled notifications since it opened, so only the differences from here on
    // are compared.
    const int vfo_before = w.handled(UM_SHOW_VFO);
    const int messages_before = w.handled(UM_SHOW_MESSAGE);
    std::thread worker([] {
        for (int i = 1; i <= 5000; ++i) {
            window_port().post(Window::Main, UM_SHOW_VFO);
            window_port().post(Window::Main, UM_SHOW_SIGNAL);
            window_port().post(Window::Spectrum, UM_SPECTRUM_SIGNAL);
            if (i % 50 == 0) display_message("step " + std::to_string(i));
        }
    });
    // The window handles nothing while this thread waits in join(), so the worker's posts pile up.
    // It also means that a post must not wait for the window, or both threads would stand still.
    worker.join();
    settle(50);
    // Of 5000 redraws one may wait in the queue; two are allowed, which leaves room for one more
    // being handled.
    EXPECT_LE(w.handled(UM_SHOW_VFO) - vfo_before, 2);
    // Every 50th of the 5000 rounds sends a message, which makes 100, and none of them may be
    // merged.
    EXPECT_EQ(w.handled(UM_SHOW_MESSAGE) - messages_before, 100);
    EXPECT_TRUE(w.message_line().endsWith(":step 5000"));
}

TEST_F(ControlsTest, BanksEditedThroughTheirViewsWithTab)
{
    MainWindow& w = win();
    // The two views are set to different banks, so an edit that used the wrong index would end up
    // in another record.
    scan_dply = 2;
    search_dply = 3;
    w.notify(Window::Main, UM_SHOW_TABLES);
    type_into(w, 252, "5", Qt::Key_Tab);
    // The value is stored when Tab leaves the field, and the field then shows it again with four
    // digits.
    EXPECT_EQ(scanlog[2].first, 5);
    EXPECT_EQ(w.field_text(252), "0005");
    EXPECT_TRUE(w.control(253)->hasFocus());
    type_into(w, 253, "15", Qt::Key_Tab);
    EXPECT_EQ(scanlog[2].last, 15);
    QTest::keyClicks(w.control(254), "Marine");
    QTest::keyClick(w.control(254), Qt::Key_Tab);
    // A text field stores its contents on Tab just as the number fields do.
    EXPECT_EQ(svc_text(scanlog[2].service), "Marine");
    EXPECT_TRUE(w.control(251)->hasFocus()); // out of the fields to the bank's check box

    type_into(w, 272, "156", Qt::Key_Tab);
    // 156 MHz is 15600000 steps of 10 Hz.
    EXPECT_EQ(searchlog[3].start, 15600000u);
    EXPECT_EQ(w.field_text(272), "0156.00000");
    EXPECT_TRUE(w.control(273)->hasFocus());
    // Nothing was typed into 273, so going back is not stopped by a check of its contents.
    QTest::keyClick(w.control(273), Qt::Key_Backtab);
    EXPECT_TRUE(w.control(272)->hasFocus());
    EXPECT_NE(data_changed, 0);

    // The next bank and back: the edits are where they were put.
    auto* bar = qobject_cast<QScrollBar*>(w.control(CTL_SCAN_VIEW_BAR));
    // The lower arrow shows the next bank, 3, and the upper one returns to 2. The fields are
    // filled from the table again, so the old values prove that they were stored there.
    arrow(bar, false);
    EXPECT_EQ(w.field_text(250), "0003");
    arrow(bar, true);
    EXPECT_EQ(w.field_text(252), "0005");
    EXPECT_EQ(w.field_text(254), "Marine");
}
