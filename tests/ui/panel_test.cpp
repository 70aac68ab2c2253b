// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panel/panel.h"

#include "core/messages.h"
#include "core/state.h"
#include "ui/control_ids.h"
#include "ui/panel/panel_table.h"
#include "ui/widgets/contrast.h"
#include "ui/widgets/digit_display.h"
#include "ui/widgets/digit_images.h"
#include "ui/widgets/signal_bar.h"
#include "ui_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Builds real panels for a font cell of 8 x 16 pixels and checks what a user sees of them: places,
// names, z-order, hints, typed text, digit images and colours. Each PanelTest case gets a fresh
// Panel and reaches its widgets by the control ids that also key the rows of panel_controls(). The
// palette test makes its own panels instead, since it has to change the application's palette
// before each one is built. The two WindowTest cases run on a whole MainWindow and on the engine's
// shared globals, which that fixture resets.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test_app();
        panel = std::make_unique<Panel>(PanelMetrics{8, 16});
    }
    // A control's place in the design's terms: x, y from the bottom left, size.
    QRect design_rect(const Panel& p, const QWidget* w) const
    {
        // mapTo adds up the offsets of all parents between w and p, so the place is right for a
        // nested widget too.
        QRect r(w->mapTo(&p, QPoint(0, 0)), w->size());
        // Qt counts y down from the top edge, the design up from the bottom one. Manual, 16 high
        // at Qt y 288 in a panel 448 high, gives 448 - 288 - 16 = 144.
        return QRect(r.x(), p.height() - r.y() - r.height(), r.width(), r.height());
    }
    std::unique_ptr<Panel> panel; // made once the application is there
};

} // namespace

// With a font of 8 x 16 the design's own example places.
TEST_F(PanelTest, LayoutForAnEightBySixteenFont)
{
    // 96 x 28 font units are 768 x 448 pixels; the flip in design_rect depends on this height.
    EXPECT_EQ(panel->size(), QSize(96 * 8, 28 * 16));
    struct Case {
        const char* what;
        QWidget* w;
        QRect design; // x, y from the bottom left, width, height
    };
    // The places are whole pixels worked out by hand with cx = 8 and cy = 16. Thirds are cut to
    // whole numbers, 16 / 3 = 5 and 8 / 3 = 2, so another rounding in the layout shifts the
    // fractional rows by a pixel.
    const Case cases[] = {
        {"Manual", panel->control(100), {8, 144, 80, 16}},
        {"Set All", panel->control(104), {152, 256, 112, 16}},
        {"frequency display", panel->freq_display(), {192, 208, 160, 32}},
        {"step display", panel->step_display(), {16, 224, 160, 16}},
        {"channel display", panel->mem_display(), {448, 224, 64, 16}},
        // 23.5cy - cy/3 = 371, 2cx + cx/2 = 20, 4cy - cy/3 = 59
        {"channel view bar", panel->control(224), {8, 371, 20, 59}},
        // 62cx - cx/3 = 494
        {"MHz", panel->control(230), {494, 408, 32, 16}},
        // a drop-down list shows its box at the top of its place: 5cy + 10cy - cy
        {"VFO modulation", panel->control(117), {352, 224, 80, 16}},
        // (20.5cy + cy/3) + 6cy - cy = 413
        {"channel modulation", panel->control(217), {536, 413, 64, 16}},
        {"first signal button", panel->control(190), {80, 176, 24, 16}},
        {"last signal button", panel->control(201), {344, 176, 24, 16}},
        {"hint line", panel->control(188), {80, 112, 320, 16}},
    };
    for (const Case& c : cases) {
        // Ends the test here, because design_rect would dereference the null widget.
        ASSERT_NE(c.w, nullptr) << c.what;
        EXPECT_EQ(design_rect(*panel, c.w), c.design) << c.what;
    }
    // Cells follow from the display sizes: 160 pixels hold ten cells of 16, and the channel
    // display's 64 pixels hold four.
    EXPECT_EQ(panel->freq_display()->cell_size(), QSize(16, 32));
    EXPECT_EQ(panel->step_display()->cell_size(), QSize(16, 16));
    EXPECT_EQ(panel->mem_display()->cell_count(), 4);
}

TEST_F(PanelTest, EveryControlIsNamedAfterItsIdAndCarriesAnAccessibleName)
{
    std::vector<int> ids;
    for (const ControlRow& row : panel_controls())
        if (row.kind != ControlKind::SignalBar) ids.push_back(row.id);
    // The signal bar is one row of the table but a run of buttons with ids of their own, so its
    // row is left out above and the button ids are added here.
    for (int id = SIGNAL_BAR_FIRST; id <= SIGNAL_BAR_LAST; ++id) ids.push_back(id);
    EXPECT_EQ(ids.size(), 95u);
    for (int id : ids) {
        QWidget* w = panel->control(id);
        ASSERT_NE(w, nullptr) << id;
        // Comparing pointers shows that the object name leads back to this very widget and not to
        // another one of the same name.
        EXPECT_EQ(panel->findChild<QWidget*>(control_name(id)), w) << id;
        EXPECT_FALSE(w->accessibleName().isEmpty()) << id;
        // A hint may end in a space, as that of control 128 does. The accessible name drops it,
        // while the hint line shows the text as it is.
        if (const char* hint = panel_hint(id)) EXPECT_EQ(w->accessibleName(), QString(hint).trimmed()) << id;
    }
    // An id without a control gives null, and so does a negative one; callers can test for it.
    EXPECT_EQ(panel->control(203), nullptr);
    EXPECT_EQ(panel->control(-1), nullptr);
    // The panel is not shown in this test, so isVisible() would be false for every control.
    // isVisibleTo asks whether the control would appear once the panel does.
    EXPECT_FALSE(panel->control(127)->isVisibleTo(panel.get())); // the tone display is made hidden
    EXPECT_EQ(qobject_cast<QPushButton*>(panel->control(201))->text(), "+3");
}

// Each control is placed at the bottom of the z-order unless marked top.
TEST_F(PanelTest, GroupBoxesLieBehindTheirFields)
{
    // Qt keeps sibling widgets in stacking order in the children list: a lower index is painted
    // earlier and so lies further behind.
    QObjectList order = panel->children();
    auto place = [&](int id) { return order.indexOf(panel->control(id)); };
    EXPECT_LT(place(231), place(210));
    EXPECT_LT(place(231), place(221));
    EXPECT_LT(place(260), place(254));
    EXPECT_GT(place(221), place(210)); // marked top
    for (int heading : {232, 233, 234, 235}) EXPECT_LT(place(231), place(heading)) << heading;
}

TEST_F(PanelTest, HintLineFollowsThePointer)
{
    panel->show();
    QLabel* hint = panel->hint_line();
    QTest::mouseMove(panel->control(100), QPoint(4, 4));
    // The Enter event is sent by hand, so the hint does not depend on how the platform turns a
    // simulated pointer move into events. sendEvent leaves ownership with the caller, which lets
    // one event on the stack serve all the controls.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(panel->control(100), &enter);
    EXPECT_EQ(hint->text(), "Sets MANUAL mode");
    QCoreApplication::sendEvent(panel->control(195), &enter);
    EXPECT_EQ(hint->text(), "Set signal simulation or low limit");
    // No hint for the message line or the hint line itself: the line stays.
    QCoreApplication::sendEvent(panel->control(120), &enter);
    QCoreApplication::sendEvent(panel->control(188), &enter);
    EXPECT_EQ(hint->text(), "Set signal simulation or low limit");
    QCoreApplication::sendEvent(panel->control(128), &enter);
    EXPECT_EQ(hint->text(), "Select radio's VFO-A or VFO-B ");
}

TEST_F(PanelTest, NumberFieldsTakeDigitsAndOnePoint)
{
    auto* channel = qobject_cast<QLineEdit*>(panel->control(210));
    auto* freq = qobject_cast<QLineEdit*>(panel->control(216));
    // Both fields are emptied first, so that the expected texts hold nothing but the typed keys.
    channel->clear();
    freq->clear();
    // The channel field drops the letter and the point and is full after four digits, so the 5 is
    // lost: 1234.
    QTest::keyClicks(channel, "1a2.345");
    // The frequency field drops the x, keeps the first point and refuses the second: 145.525.
    QTest::keyClicks(freq, "14x5.5.25");
    EXPECT_EQ(channel->text(), "1234");
    EXPECT_EQ(freq->text(), "145.525");
    EXPECT_EQ(qobject_cast<QLineEdit*>(panel->control(221))->maxLength(), 80);
}

TEST_F(PanelTest, DigitImagesAreDrawnByTheProgram)
{
    const QSize cell(16, 32);
    // fx and fy are fractions of the last column and row, so the same spot is found at any image
    // size. In a 16 x 32 cell (0.5, 0.1) is pixel (7, 3), on the top bar.
    auto white_at = [](const QImage& img, double fx, double fy) {
        return qGray(img.pixel(int(fx * (img.width() - 1)), int(fy * (img.height() - 1)))) > 200;
    };
    // A digit's image id is 50 plus the digit; 60 is the blank and 61 the point.
    QImage eight = digit_image(58, cell), zero = digit_image(50, cell), one = digit_image(51, cell);
    EXPECT_EQ(eight.size(), cell);
    EXPECT_TRUE(white_at(eight, 0.5, 0.5)); // the middle bar
    EXPECT_FALSE(white_at(zero, 0.5, 0.5)); // none in a zero
    EXPECT_TRUE(white_at(zero, 0.5, 0.1));  // its top bar
    EXPECT_FALSE(white_at(one, 0.5, 0.1));  // a one has no top bar
    QImage blank = digit_image(60, cell);
    EXPECT_EQ(blank.pixel(8, 16), QColor(Qt::black).rgb());
    QImage point = digit_image(61, QSize(32, 64)); // scaled for a larger font or screen
    EXPECT_EQ(point.size(), QSize(32, 64));
    // The point sits low in its cell: row 55 of 64 is lit and row 10 is pure black. The threshold
    // is looser than white_at's.
    EXPECT_GT(qGray(point.pixel(16, 55)), 100);
    EXPECT_EQ(qGray(point.pixel(16, 10)), 0);
    EXPECT_EQ(digit_image_id(QChar('7')), 57);
    EXPECT_EQ(digit_image_id(QChar('.')), 61);
    EXPECT_EQ(digit_image_id(QChar(' ')), 60);
}

TEST_F(PanelTest, SignalBarColours)
{
    SignalBar* bar = panel->signal_bar();
    // Levels up to the first value are green, those above it up to the second red, and the rest
    // grey. Both sides of each boundary are checked except below level 3.
    bar->set_levels(3, 6);
    EXPECT_EQ(bar->level_color(3), SignalBar::green);
    EXPECT_EQ(bar->level_color(4), SignalBar::red);
    EXPECT_EQ(bar->level_color(6), SignalBar::red);
    EXPECT_EQ(bar->level_color(7), SignalBar::grey);
    // With the second value below the first no red is expected: level 2 is green, and level 6,
    // above both, is grey.
    bar->set_levels(5, 2);
    EXPECT_EQ(bar->level_color(2), SignalBar::green);
    EXPECT_EQ(bar->level_color(6), SignalBar::grey);
}

TEST_F(WindowTest, PanelStaysAtTheTopLeftWhenTheWindowGrows)
{
    MainWindow& win = window();
    win.resize(win.width() + 300, win.height() + 200);
    // Lets pending resize and layout events run before the panel's place is read.
    settle(20);
    QWidget* client = win.centralWidget();
    QRect r(win.panel().mapTo(client, QPoint(0, 0)), win.panel().size());
    EXPECT_EQ(r.topLeft(), QPoint(0, 0));
    EXPECT_EQ(r.size(), win.panel().size());
}

TEST(Contrast, RatiosAndReadableShadesOfTheWantedHue)
{
    EXPECT_DOUBLE_EQ(contrast_ratio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(contrast_ratio(Qt::blue, Qt::blue), 1.0);
    // Red has a luminance of 0.2126 and green 0.7152, so the ratio is 0.7652 / 0.2626 = 2.91. That
    // is too low to read, which makes this pair a good input for readable_text below.
    EXPECT_NEAR(contrast_ratio(QColor(255, 0, 0), QColor(0, 255, 0)), 2.91, 0.01);
    // The background comes first, the wanted colour second. Red on green has to change in
    // brightness to reach the limit, but green and blue stay 0, so the hue is kept.
    const QColor on_green = readable_text(QColor(0, 255, 0), QColor(255, 0, 0));
    EXPECT_GE(contrast_ratio(on_green, QColor(0, 255, 0)), READABLE_CONTRAST);
    EXPECT_EQ(on_green.green(), 0); // still a red
    EXPECT_EQ(on_green.blue(), 0);
    EXPECT_EQ(readable_text(Qt::black, QColor(155, 255, 255)), QColor(155, 255, 255)); // already readable
}

// Every control with colours of its own, and the signal bar in each of its
// colours, reads at 4.5:1 at least, on a light and on a dark desktop.
TEST(PanelColours, EveryColouredControlIsReadableOnLightAndDarkPalettes)
{
    test_app();
    // Kept for two uses: as the light desktop of the loop and as the palette to put back at the
    // end.
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(20, 20, 20));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(50, 50, 50));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    for (const QPalette& desktop : {light, dark}) {
        // Set before the Panel is made, so that whatever its constructor reads from the
        // application palette belongs to this desktop.
        QApplication::setPalette(desktop);
        Panel panel(PanelMetrics{8, 16});
        for (const ControlRow& row : panel_controls()) {
            if (!row.background && !row.foreground) continue;
            // The signal bar's row stands for the whole bar, which is fetched by its own accessor
            // and not by id.
            QWidget* w = row.kind == ControlKind::SignalBar ? panel.signal_bar() : panel.control(row.id);
            ASSERT_NE(w, nullptr) << row.id;
            const QPalette& p = w->palette();
            // Both role pairs are checked for every row, whatever its kind: push buttons paint
            // with Button and ButtonText, labels with Window and WindowText.
            EXPECT_GE(contrast_ratio(p.color(QPalette::ButtonText), p.color(QPalette::Button)), READABLE_CONTRAST)
                << row.id;
            EXPECT_GE(contrast_ratio(p.color(QPalette::WindowText), p.color(QPalette::Window)), READABLE_CONTRAST)
                << row.id;
        }
        SignalBar* bar = panel.signal_bar();
        bar->set_levels(3, 6); // green, red and grey
        for (int level = 1; level <= SIGNAL_LEVELS; ++level) {
            const QPalette& p = bar->button(level)->palette();
            EXPECT_GE(contrast_ratio(p.color(QPalette::ButtonText), p.color(QPalette::Button)), READABLE_CONTRAST)
                << level;
        }
        // The column headings take the desktop's colours.
        for (int id : {232, 233, 234, 235, 261, 281}) {
            const QPalette& p = panel.control(id)->palette();
            EXPECT_GE(contrast_ratio(p.color(QPalette::WindowText), p.color(QPalette::Window)), READABLE_CONTRAST)
                << id;
        }
    }
    // The application palette is shared by the whole process; left dark, it would change the tests
    // that run after this one.
    QApplication::setPalette(light);
}

TEST_F(WindowTest, PageKeysMoveTheViews)
{
    MainWindow& win = window();
    // Frequencies count in units of 10 Hz, so 4000000 reads 0040.00000 MHz in field 216.
    frequency[9999] = 4000000;
    win.activateWindow();
    // Page Up from the first channel wraps round to 9999, and the Page Down after it wraps back to
    // 0. The fields must follow the view, not just the variable.
    QTest::keyClick(&win, Qt::Key_PageUp);
    EXPECT_EQ(first_dply, 9999);
    EXPECT_EQ(win.field_text(210), "9999");
    EXPECT_EQ(win.field_text(216), "0040.00000");
    QTest::keyClick(&win, Qt::Key_PageDown);
    EXPECT_EQ(first_dply, 0);
    // Shift turns the page keys to the scan view and Ctrl to the search view. Going back from the
    // start wraps to 99 there, shown with four digits as 0099.
    QTest::keyClick(&win, Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_EQ(scan_dply, 99);
    EXPECT_EQ(win.field_text(250), "0099");
    QTest::keyClick(&win, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(search_dply, 1);
    EXPECT_EQ(win.field_text(270), "0001");
}
