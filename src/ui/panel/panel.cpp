// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panel/panel.h"

#include "ui/control_ids.h"
#include "ui/panel/panel_table.h"
#include "ui/widgets/contrast.h"
#include "ui/widgets/digit_display.h"
#include "ui/widgets/number_filter.h"
#include "ui/widgets/signal_bar.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>

namespace {

// Builds the panel's widgets from a table of rows and turns their Qt signals into the panel's own,
// which carry the control's id. The constructor fixes the size and calls build(), which has make()
// create the widget of a row, then places, colours and stacks it, adds the digit displays and sets
// the tab order last. Widgets are found again by id through group_, and hover events come back
// through eventFilter(), which writes the matching hint into the hint line.
constexpr int HINT_LINE = 188;
constexpr int CHANNEL_FIELD_LIMIT = 4;
constexpr int FREQ_FIELD_LIMIT = 10;
constexpr int TEXT_FIELD_LIMIT = 80;
constexpr int SLIDER_STEPS = 100;

// Takes the low 24 bits as red, green and blue: 0xFF8000 gives 255, 128 and 0.
QColor color_of(uint32_t c)
{
    return QColor::fromRgb(c & 0xFFFFFFu);
}

// The control's own hues; its text in the hue of `foreground`, made light or
// dark enough to be read on the background (the desktop's, when the control
// has none of its own).
void set_colors(QWidget* w, uint32_t background, uint32_t foreground)
{
    // Zero means "no colour given"; with both zero the widget keeps the palette it inherits.
    if (!background && !foreground) return;
    QPalette pal = w->palette();
    if (background) {
        pal.setColor(QPalette::Button, color_of(background));
        pal.setColor(QPalette::Window, color_of(background));
        w->setAutoFillBackground(true);
    }
    // Must follow the background step, since readable_text() is given the Button and Window
    // colours that pal holds by now.
    if (foreground) {
        pal.setColor(QPalette::ButtonText, readable_text(pal.color(QPalette::Button), color_of(foreground)));
        pal.setColor(QPalette::WindowText, readable_text(pal.color(QPalette::Window), color_of(foreground)));
    }
    w->setPalette(pal);
}

enum class Filter { None, Digits, DigitsAndPoint };

QLineEdit* entry_field(int limit, const QString& text, Filter filter, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    // The limit is set before the text, so an initial text that is too long is cut to it as well.
    field->setMaxLength(limit);
    field->setText(text);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    field->setTextMargins(0, 0, 0, 0);
    if (filter == Filter::Digits)
        number_proc(field);
    else if (filter == Filter::DigitsAndPoint)
        dec_number_proc(field);
    return field;
}

// Names for the screen reader of controls with neither hint nor text.
const char* unhinted_name(int id)
{
    switch (id) {
    case 120:
        return "Message line";
    case HINT_LINE:
        return "Control description";
    case 242:
        return "Priority channel mark";
    default:
        return "";
    }
}

} // namespace

// A line of the panel is as high as the desktop's one-line controls need it
// for this font (the font's line and the field's frame), and a character at
// least three eighths of that, so every text fits its place.
PanelMetrics panel_metrics(const QFont& font)
{
    QFontMetrics fm(font);
    QLineEdit probe;
    probe.setFont(font);
    const int cy = std::max({1, fm.height(), probe.sizeHint().height()});
    // Integer arithmetic: with a cy of 24 the lower bound is 24 * 3 / 8 = 9, so an average width
    // of 7 becomes 9. The 1 keeps the unit above zero.
    const int cx = std::max({1, fm.averageCharWidth(), cy * 3 / 8});
    return {cx, cy};
}

QFont panel_small_font(const QFont& base)
{
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(8);
    // Family, style hint and size come from f; resolve() fills attributes not set there from the
    // base font.
    return f.resolve(base);
}

// The fixed size has to be set before build(), because place() measures from the panel's height.
// small_font_ is ready by then too, as make() and build() hand it to widgets.
Panel::Panel(PanelMetrics m, QWidget* parent) : QWidget(parent), m_(m), small_font_(panel_small_font(font()))
{
    setObjectName(QStringLiteral("panel"));
    setFixedSize(PANEL_WIDTH_CX * m_.cx, PANEL_HEIGHT_CY * m_.cy);
    build();
}

// Flips the vertical axis: y is the distance from the panel's bottom to the rectangle's bottom. In
// a panel 640 high, y = 100 with height 16 gives a Qt top of 640 - 100 - 16 = 524.
QRect Panel::place(int x, int y, int width, int height) const
{
    return QRect(x, this->height() - y - height, width, height);
}

// Null comes back both for an id outside 0 to 399 and for one that has no widget, so callers must
// allow for it unless the table guarantees the id.
QWidget* Panel::control(int id) const
{
    return id >= 0 && id < PANEL_IDS ? group_[size_t(id)] : nullptr;
}

QLabel* Panel::hint_line() const
{
    return control_as<QLabel>(HINT_LINE);
}

// The label and the frequency display share one rectangle, and exactly one of them is set visible:
// an empty text brings the display back. Needs make_displays() to have run.
void Panel::show_no_radio(const QString& why)
{
    no_radio_->setToolTip(why);
    no_radio_->setAccessibleDescription(why);
    no_radio_->setVisible(!why.isEmpty());
    freq_display_->setVisible(why.isEmpty());
}

// The id must lie within 0 to 399, as it indexes group_ directly. A second widget added under the
// same id takes the first one's place in the table.
void Panel::add(int id, QWidget* w)
{
    w->setObjectName(control_name(id));
    group_[size_t(id)] = w;
    attach_hint(w, id);
}

void Panel::attach_hint(QWidget* w, int id)
{
    const char* hint = panel_hint(id);
    // Read back by eventFilter() to find the hint for the widget under the mouse.
    w->setProperty("control_id", id);
    if (hint) {
        w->setAccessibleName(QString::fromLatin1(hint).trimmed());
        w->installEventFilter(this);
        return;
    }
    QString text = QString::fromLatin1(unhinted_name(id));
    // A button's own text replaces the name looked up by id, while a label's text is used only
    // when that lookup gave nothing.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        text = b->text();
    else if (auto* l = qobject_cast<QLabel*>(w); l && text.isEmpty())
        text = l->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        text = g->title();
    if (!text.trimmed().isEmpty()) w->setAccessibleName(text.trimmed());
}

// Only watches: the event goes on to the base class, so the control still gets it. Nothing is done
// on leaving, so the last hint stays until another control with a hint is entered.
bool Panel::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Enter) {
        const char* hint = panel_hint(watched->property("control_id").toInt());
        if (hint) hint_line()->setText(QString::fromLatin1(hint));
    }
    return QWidget::eventFilter(watched, e);
}

void Panel::build()
{
    for (const ControlRow& row : panel_controls()) {
        QWidget* w = make(row);
        int x = row.x.pixels(m_.cx), y = row.y.pixels(m_.cy);
        int width = row.width.pixels(m_.cx), height = row.height.pixels(m_.cy);
        if (row.kind == ControlKind::DropDown) {
            // The design's height takes in the dropped list; the box itself
            // is one line at the top of it.
            y += height - m_.cy;
            height = m_.cy;
        }
        w->setGeometry(place(x, y, width, height));
        if (row.flags & SMALL_FONT) w->setFont(small_font_);
        set_colors(w, row.background, row.foreground);
        // Each lower() puts the widget beneath those placed so far, so among rows without TOP the
        // earlier ones lie above the later.
        if (row.flags & TOP)
            w->raise();
        else
            w->lower();
        w->setVisible(!(row.flags & HIDDEN));
    }
    // The group boxes lie behind everything, headings included: a desktop
    // style that fills a group box's background would hide them.
    for (const ControlRow& row : panel_controls())
        if (row.kind == ControlKind::GroupBox) control(row.id)->lower();
    make_displays();
    const std::span<const int> order = panel_tab_order();
    // Runs once all rows are made, because each step links two existing controls: the order a, b,
    // c needs the pairs a-b and b-c. An empty order gives no pass.
    for (size_t i = 1; i < order.size(); ++i) setTabOrder(control(order[i - 1]), control(order[i]));
}

// Creates the widget as a child of the panel, which thereby owns it, wires its signal to the row's
// id and registers it through add(). Geometry, font and colours are left to build().
QWidget* Panel::make(const ControlRow& row)
{
    const QString text = QString::fromLatin1(row.text);
    const int id = row.id;
    QWidget* w = nullptr;
    switch (row.kind) {
    case ControlKind::RadioButton:
    case ControlKind::PushButton:
    case ControlKind::FlatButton:
    case ControlKind::CheckBox: {
        QAbstractButton* b;
        if (row.kind == ControlKind::RadioButton)
            b = new QRadioButton(text, this);
        else if (row.kind == ControlKind::CheckBox)
            b = new QCheckBox(text, this);
        else {
            auto* push = new QPushButton(text, this);
            push->setFlat(row.kind == ControlKind::FlatButton);
            push->setAutoDefault(false);
            b = push;
        }
        // The id is captured by value, since the lambda runs long after the row reference is gone.
        connect(b, &QAbstractButton::clicked, this, [this, id] { emit notified(id, BN_CLICKED); });
        w = b;
        break;
    }
    case ControlKind::DropDown: {
        auto* list = new QComboBox(this);
        connect(list, &QComboBox::activated, this, [this, id] { emit notified(id, LN_SELECTED); });
        w = list;
        break;
    }
    case ControlKind::FreqField:
    case ControlKind::ChannelField:
    case ControlKind::TextField: {
        QLineEdit* field =
            row.kind == ControlKind::FreqField      ? entry_field(FREQ_FIELD_LIMIT, text, Filter::DigitsAndPoint, this)
            : row.kind == ControlKind::ChannelField ? entry_field(CHANNEL_FIELD_LIMIT, text, Filter::Digits, this)
                                                    : entry_field(TEXT_FIELD_LIMIT, text, Filter::None, this);
        // textEdited fires for the user's typing but not for setText(), so text filled in by the
        // program sends no EN_CHANGE.
        connect(field, &QLineEdit::textEdited, this, [this, id] { emit notified(id, EN_CHANGE); });
        w = field;
        break;
    }
    case ControlKind::Static:
        w = new QLabel(text, this);
        break;
    case ControlKind::VScroll: {
        auto* bar = new QScrollBar(Qt::Vertical, this);
        bar->setValue(1);
        // Passes on the slider action rather than the value, so the receiver learns which way and
        // how far the user asked to move.
        connect(bar, &QAbstractSlider::actionTriggered, this, [this, id](int action) { emit scrolled(id, action); });
        w = bar;
        break;
    }
    case ControlKind::HSlider: {
        auto* slider = new QSlider(Qt::Horizontal, this);
        // Set before the connection below, so that setting the range sends no notification.
        slider->setRange(0, SLIDER_STEPS);
        connect(slider, &QSlider::valueChanged, this, [this, id] { emit notified(id, BN_CLICKED); });
        w = slider;
        break;
    }
    case ControlKind::GroupBox:
        w = new QGroupBox(text, this);
        break;
    case ControlKind::SignalBar: {
        signal_bar_ = new SignalBar(QSize(3 * m_.cx, m_.cy), this);
        for (int level = 1; level <= SIGNAL_LEVELS; ++level) {
            QPushButton* b = signal_bar_->button(level);
            b->setFont(small_font_);
            // Each button gets its own id and hint: level 1 sits at SIGNAL_BAR_FIRST, level 2 one
            // above it. The signal below uses the same sum.
            add(SIGNAL_BAR_FIRST + level - 1, b);
        }
        connect(signal_bar_, &SignalBar::level_pressed, this,
                [this](int level) { emit notified(SIGNAL_BAR_FIRST + level - 1, BN_CLICKED); });
        signal_bar_->setObjectName(QStringLiteral("signal_bar"));
        // Leaves before add(): the table holds the bar's buttons, not the bar. build() still
        // places the returned bar like any other widget.
        return signal_bar_;
    }
    }
    add(id, w);
    return w;
}

// The frequency display: ten large cells from x = 12 number widths with the
// top at 15 cy; the step display ten half-height cells from one number
// width, and the channel display four from 28, both with the bottom at 14 cy.
void Panel::make_displays()
{
    const int nw = number_width(), nh = number_hight();
    auto display = [this](int cells, QSize cell, QRect r, const char* name) {
        auto* d = new DigitDisplay(cells, cell, this);
        d->setObjectName(QString::fromLatin1(name));
        d->setGeometry(r);
        d->lower();
        d->setToolTip(tr("Left button or wheel up raises a digit, right button or wheel down lowers it; "
                         "hold the button to repeat"));
        return d;
    };
    auto digits = [this](DigitDisplay* d, int digits, int up, int down) {
        // Turns a digit's decimal weight into a command by stepping back from the last index once
        // per factor of ten. With 9 digits, weight 1 gives index 8 and weight 1000 gives 5, so on
        // the frequency display raising the latter sends 130 + 5 = 135 and lowering it 145. The
        // index stops at 0 for larger weights.
        connect(d, &DigitDisplay::digit_pressed, this, [this, digits, up, down](int weight, int delta, bool held) {
            int index = digits - 1;
            for (int w = weight; w >= 10 && index > 0; w /= 10) --index;
            emit digit_command((delta > 0 ? up : down) + index, held);
        });
        connect(d, &DigitDisplay::released, this, &Panel::digit_released);
    };
    freq_display_ = display(10, QSize(nw, nh), place(12 * nw, 15 * m_.cy - nh, 10 * nw, nh), "freq_display");
    step_display_ = display(10, QSize(nw, nh / 2), place(nw, 14 * m_.cy, 10 * nw, nh / 2), "step_display");
    mem_display_ = display(4, QSize(nw, nh / 2), place(28 * nw, 14 * m_.cy, 4 * nw, nh / 2), "mem_display");
    freq_display_->setAccessibleName(tr("VFO frequency in MHz"));
    step_display_->setAccessibleName(tr("VFO step value in MHz"));
    mem_display_->setAccessibleName(tr("Memory channel"));
    no_radio_ = new QLabel(tr("No radio connected"), this);
    no_radio_->setObjectName(QStringLiteral("no_radio"));
    no_radio_->setGeometry(freq_display_->geometry());
    no_radio_->setAlignment(Qt::AlignCenter);
    // Bold, as large as fits the display's place.
    QFont big = font();
    big.setBold(true);
    // Tries sizes downwards until the text fits with 4 pixels to spare. With a cy of 16, nh is 32
    // and the search starts at 16; if nothing fits, the last size tried, 7, remains.
    for (int px = std::max(1, nh / 2); px > 6; --px) {
        big.setPixelSize(px);
        if (QFontMetrics(big).horizontalAdvance(no_radio_->text()) <= no_radio_->width() - 4) break;
    }
    no_radio_->setFont(big);
    // Starts hidden, with the frequency display showing, until show_no_radio() is given a reason.
    no_radio_->hide();
    // The digit commands: the index counts from the most significant digit.
    digits(freq_display_, 9, 130, 140);
    digits(step_display_, 9, 150, 160);
    // Four digits take 170 to 173 for raising and 174 to 177 for lowering, so the two ranges meet
    // without overlapping.
    digits(mem_display_, 4, 170, 174);
}
