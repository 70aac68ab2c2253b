// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's controls: the digits of the three displays and their repeat
// while a button is held, the VFO and channel arrows, the view scroll bars,
// Memory to VFO and VFO to memory, the check boxes, lists and buttons, the
// signal bar, and Enter, Tab and Backtab in the entry fields.
#include "ui/main_window.h"

#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "os/thread.h"
#include "radio/radio.h"
#include "ui/control_ids.h"
#include "ui/displays.h"
#include "ui/views/table_views.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int REPEAT_FIRST_MS = 500;
constexpr int REPEAT_NEXT_MS = 100;

// The digit at `index` (0 the most significant) of `value` written with
// `digits` digits, raised or lowered by one without a carry.
uint32_t change_digit(uint32_t value, int digits, int index, bool up)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*lu", digits, static_cast<unsigned long>(value));
    const int at = int(std::strlen(text)) - digits + index; // a longer value keeps its top digits
    char& d = text[at];
    if (up)
        d = d == '9' ? '0' : char(d + 1);
    else
        d = d == '0' ? '9' : char(d - 1);
    return uint32_t(std::strtoul(text, nullptr, 10));
}

// A radio operation run once in a thread of its own; the window goes on.
void start_operation(void (*operation)())
{
    os_start_thread(operation);
}

// The entry fields' Enter and Tab table: the next and the previous field of
// the group (0: none, the panel's focus order leads out of the group).
struct FieldMove {
    int id, next, previous;
};
// clang-format off
constexpr FieldMove field_moves[] = {
    {114, 0,   0  },
    {121, 122, 0  }, {122, 123, 121}, {123, 0,   122},
    {210, 216, 0  }, {216, 221, 210}, {221, 0,   216},
    {250, 252, 0  }, {252, 253, 250}, {253, 254, 252}, {254, 0,   253},
    {270, 272, 0  }, {272, 273, 270}, {273, 274, 272}, {274, 276, 273}, {276, 0,   274},
};
// clang-format on

const FieldMove* field_move(int id)
{
    for (const FieldMove& m : field_moves)
        if (m.id == id) return &m;
    return nullptr;
}

QString formatted(const char* format, long value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text);
}

bool checked(Panel& p, int id)
{
    auto* b = p.control_as<QAbstractButton>(id);
    return b && b->isChecked();
}

int selected(Panel& p, int id)
{
    auto* list = p.control_as<QComboBox>(id);
    return list ? list->currentIndex() : -1;
}

// The view bars are short for what they scroll: a slider of the style's
// least length would fill the groove and leave nothing beside it to click.
class ViewBarStyle : public QProxyStyle {
public:
    explicit ViewBarStyle(int slider_min) : slider_min_(slider_min) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_ScrollBarSliderMin) return slider_min_;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int slider_min_;
};

void set_flag(int channel, uint8_t bit, bool on)
{
    c_flags[channel] = uint8_t(on ? c_flags[channel] | bit : c_flags[channel] & ~bit);
}

} // namespace

void MainWindow::build_controls()
{
    repeat_ = new QTimer(this);
    repeat_->setObjectName(QStringLiteral("mouse_rpt"));
    repeat_->setTimerType(Qt::PreciseTimer);
    connect(repeat_, &QTimer::timeout, this, &MainWindow::mouse_rpt);
    connect(panel_, &Panel::digit_command, this, [this](int cmd, bool held) {
        repeat_->stop();
        wm_command(cmd);
        if (!held) return;
        mouse_id_ = cmd;
        repeat_->start(REPEAT_FIRST_MS);
    });
    connect(panel_, &Panel::digit_released, repeat_, &QTimer::stop);

    // The VFO and channel arrows are spin buttons: their bars stay in the
    // middle so both arrows always work.
    for (int id : {124, 125}) {
        auto* bar = panel_->control_as<QScrollBar>(id);
        bar->setRange(0, 2);
        bar->setValue(1);
        connect(bar, &QAbstractSlider::valueChanged, bar, [bar] { bar->setValue(1); });
    }
    // The view bars reach every channel and every bank. Their ranges go half
    // as far again past both ends (a slider there shows the first or the
    // last): the slider keeps to the middle half of the bar, and a click
    // beside it pages from any position, the views wrapping at their ends.
    const std::pair<int, int> view_bars[] = {
        {CTL_CHANNEL_VIEW_BAR, CHANNEL_COUNT}, {CTL_SCAN_VIEW_BAR, BANK_COUNT}, {CTL_SEARCH_VIEW_BAR, BANK_COUNT}};
    for (auto [id, entries] : view_bars) {
        auto* bar = panel_->control_as<QScrollBar>(id);
        auto* style = new ViewBarStyle(std::max(4, panel_->metrics().cy / 3));
        style->setParent(bar);
        bar->setStyle(style);
        const int margin = (entries - 1) / 2;
        bar->setRange(-margin, entries - 1 + margin);
        bar->setSingleStep(1);
        bar->setPageStep(10);
        bar->setValue(0);
    }
    // Enter, Tab and Backtab in the entry fields.
    for (const FieldMove& m : field_moves)
        if (QWidget* field = control(m.id)) field->installEventFilter(this);

    auto* speed = panel_->control_as<QSlider>(118);
    speed->blockSignals(true);
    speed->setValue(scan_speed);
    speed->blockSignals(false);
    panel_->control_as<QLabel>(183)->setText(formatted("%3.3li%%", 100 - long(scan_speed)));
}

// Repeats the digit command while the button is held: first after half a
// second, then every tenth of a second.
void MainWindow::mouse_rpt()
{
    repeat_->setInterval(REPEAT_NEXT_MS);
    wm_command(mouse_id_);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == client_ && e->type() == QEvent::Resize) place_spectrum();
    if (e->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    const int id = watched->property("control_id").toInt();
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) break;
        return key_entry(id, key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier),
                          key->key() == Qt::Key_Tab);
    case Qt::Key_Backtab:
        return key_entry(id, true, true);
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, e);
}

// The panel's controls by id, with their notification code.
bool MainWindow::control_command(int id, int code)
{
    Panel& p = *panel_;
    if (id >= 130 && id <= 148) {
        vfo_digit(id);
        return true;
    }
    if (id >= 150 && id <= 168) {
        step_digit(id);
        return true;
    }
    if (id >= 170 && id <= 177) {
        channel_digit(id);
        return true;
    }
    if (id >= 190 && id <= 201) {
        const int n = id - 189;
        if (radio_protocol[radio_select] == PROT_LOCAL)
            signal_sim = n;
        else {
            signal_limit = n;
            signal_dply(p);
        }
        return true;
    }
    if (code == EN_ENTER) {
        key_entry(id, false);
        return true;
    }
    const int c = first_dply;
    const bool channel_ok = c >= 0 && c < CHANNEL_COUNT;
    switch (id) {
    case 105:
        memory_to_vfo();
        return true;
    case 106:
        vfo_to_memory();
        return true;
    case CTL_ATTENUATOR:
        vfo_ant = checked(p, id) ? 1 : 0;
        if (scan_mode_ndx == MODE_MANUAL || signal_strength != 0) start_operation(set_vfo_freq);
        return true;
    case CTL_ACK:
        ack = checked(p, id);
        return true;
    case 109:
        logging = checked(p, id);
        return true;
    case 110:
        signal_sim = -1;
        return true;
    case CTL_RESUME:
        resume_on = checked(p, id);
        return true;
    case CTL_PRIORITY:
        priority_on = checked(p, id);
        return true;
    case CTL_MODULATION_LIST:
        if (code == LN_SELECTED) {
            EngineHold hold(*this);
            const int m = selected(p, id);
            if (m >= 0 && m != vfo_mode) {
                vfo_mode = uint8_t(m);
                if (scan_mode_ndx == MODE_MANUAL || scan_mode_ndx == MODE_SEARCH) set_vfo_freq();
            }
        }
        return true;
    case 118: {
        EngineHold hold(*this);
        const int offset = p.control_as<QSlider>(id)->value();
        scan_speed = uint16_t(offset);
        p.control_as<QLabel>(183)->setText(formatted("%3.3li%%", 100 - offset));
        return true;
    }
    case 126:
        db_track_on = checked(p, id);
        return true;
    case 128: {
        vfo_select = vfo_select ? 0 : 1;
        p.control_as<QAbstractButton>(id)->setText(vfo_select ? QStringLiteral("VFO-B selected")
                                                              : QStringLiteral("VFO-A selected"));
        select_vfo();
        get_vfo_freq();
        return true;
    }
    case 211:
    case 212:
    case 213:
    case 214: {
        if (!channel_ok) return true;
        const uint8_t bits[] = {CF_VALID, CF_DELAY, CF_ANTEN, CF_RESUME};
        EngineHold hold(*this);
        set_flag(c, bits[id - 211], checked(p, id));
        data_changed = 1;
        return true;
    }
    case 217:
        if (code == LN_SELECTED && channel_ok && selected(p, id) >= 0) {
            modulation[c] = uint8_t(selected(p, id));
            data_changed = 1;
        }
        return true;
    case 218:
    case 219:
    case 220:
    case 222:
        if (!channel_ok) return true;
        if (id == 218) count[c] = 0;
        if (id == 219) duration[c] = 0;
        if (id == 220) strength[c] = 0;
        if (id == 222) time_stamp[c] = 0;
        p.control_as<QAbstractButton>(id)->setText(id == 220   ? QStringLiteral("00")
                                                   : id == 222 ? QStringLiteral("   (not logged)")
                                                               : QStringLiteral("0000"));
        data_changed = 1;
        return true;
    case CTL_BANKS_ON:
        bankmode = checked(p, id) ? 101 : 0;
        return true;
    case 251:
        if (scan_dply >= 0 && scan_dply < BANK_COUNT) scanlog[scan_dply].enabled = checked(p, id);
        return true;
    case CTL_SEARCH_BANK_VALID:
        if (search_dply >= 0 && search_dply < BANK_COUNT) searchlog[search_dply].enabled = checked(p, id);
        return true;
    case 275:
        if (code == LN_SELECTED && search_dply >= 0 && search_dply < BANK_COUNT && selected(p, id) >= 0) {
            searchlog[search_dply].mode = uint8_t(selected(p, id));
            data_changed = 1;
        }
        return true;
    default:
        break;
    }
    if (field_move(id) && code == EN_CHANGE) {
        last_id = id;
        return true;
    }
    return false;
}

// ---- digits ----

void MainWindow::vfo_digit(int cmd)
{
    EngineHold hold(*this);
    if (signal_strength != 0) notify(Window::Main, UM_SIGNAL_RESET);
    const bool up = cmd < 140;
    uint32_t f = change_digit(vfo_freq, 9, cmd - (up ? 130 : 140), up);
    direction = up ? 1 : 0;
    if (f > max_freq) f = max_freq;
    if (f < min_freq) f = min_freq;
    vfo_freq = f;
    freqdply(*panel_);
    start_operation(set_vfo_freq);
}

void MainWindow::step_digit(int cmd)
{
    const bool up = cmd < 160;
    uint32_t step = change_digit(vfo_step, 9, cmd - (up ? 150 : 160), up);
    if (step > max_freq) step = max_freq;
    if (step == 0) step = 1;
    vfo_step = step;
    stepdply(*panel_);
}

void MainWindow::channel_digit(int cmd)
{
    EngineHold hold(*this);
    const bool up = cmd < 174;
    const int32_t current = memory_channel;
    int32_t channel = int32_t(change_digit(uint32_t(current < 0 ? 0 : current), 4, cmd - (up ? 170 : 174), up));
    direction = up ? 1 : 0;
    if (channel > maxmemory) channel = 0;
    memory_channel = channel;
    memdply(*panel_);
    wm_command(105);
    follow_channel();
}

// In MANUAL mode with Mem Sync on, the channel view shows the channel tuned.
void MainWindow::follow_channel()
{
    if (scan_mode_ndx != MODE_MANUAL || !db_track_on) return;
    const int32_t c = memory_channel;
    if (c < 0 || c >= CHANNEL_COUNT) return;
    first_dply = c;
    freq_to_dply(*panel_);
    panel_->control_as<QScrollBar>(CTL_CHANNEL_VIEW_BAR)->setValue(c);
}

// ---- memory and VFO ----

void MainWindow::memory_to_vfo()
{
    const int32_t c = memory_channel;
    if (c < 0 || c >= CHANNEL_COUNT || frequency[c] == 0) return;
    EngineHold hold(*this);
    if (signal_strength != 0) notify(Window::Main, UM_SIGNAL_RESET);
    if (memory_select) {
        vfo_freq = frequency[c];
        vfo_mode = modulation[c];
        vfo_ant = (c_flags[c] & CF_ANTEN) ? 1 : 0;
        show_vfo();
        start_operation(set_vfo_freq);
    } else {
        start_operation(get_mem_info);
        os_sleep(1);
    }
}

void MainWindow::vfo_to_memory()
{
    if (!memory_select) {
        start_operation(store_memory);
        return;
    }
    const int32_t c = memory_channel;
    if (c < 0 || c >= CHANNEL_COUNT) return;
    {
        EngineHold hold(*this);
        frequency[c] = vfo_freq;
        modulation[c] = vfo_mode;
        count[c] = 0;
        duration[c] = 0;
        strength[c] = 0;
        set_flag(c, CF_ANTEN, vfo_ant != 0);
    }
    first_dply = c;
    freq_to_dply(*panel_);
    panel_->control_as<QScrollBar>(CTL_CHANNEL_VIEW_BAR)->setValue(c);
    data_changed = 1;
}

void MainWindow::show_vfo()
{
    freqdply(*panel_);
    panel_->control_as<QAbstractButton>(CTL_ATTENUATOR)->setChecked(vfo_ant != 0);
    panel_->control_as<QComboBox>(CTL_MODULATION_LIST)->setCurrentIndex(mode_index(vfo_mode));
}

// ---- arrows and view scroll bars ----

// The VFO arrows step by vfo_step and wrap at the radio's range.
void MainWindow::vfo_arrows(int command)
{
    EngineHold hold(*this);
    uint32_t f = vfo_freq;
    if (command == SB_LINEUP) {
        f += vfo_step;
        direction = 1;
    } else if (command == SB_LINEDOWN) {
        f -= vfo_step;
        direction = 0;
    }
    if (signal_strength != 0) notify(Window::Main, UM_SIGNAL_RESET);
    if (f < min_freq) f = max_freq;
    if (f > max_freq) f = min_freq;
    vfo_freq = f;
    freqdply(*panel_);
    start_operation(set_vfo_freq);
}

// The channel arrows step by one and wrap at the selected memory's range.
void MainWindow::channel_arrows(int command)
{
    EngineHold hold(*this);
    int32_t c = memory_channel;
    if (command == SB_LINEUP) {
        ++c;
        direction = 1;
    } else if (command == SB_LINEDOWN) {
        --c;
        direction = 0;
    }
    if (c >= maxmemory) c = 0;
    if (c < 0) c = maxmemory - 1;
    memory_channel = c;
    memdply(*panel_);
    if (!memory_select) select_mem_chan();
    wm_command(105);
    follow_channel();
}

// The view scroll bars. The channel view moves by one or ten channels and
// its slider reaches every channel; the bank views by one or ten banks and
// their sliders reach every bank. All wrap around at their ends. The view
// on show is stored first, so edits in it are kept.
void MainWindow::scroll_view(int bar, int command, int position)
{
    const bool channels = bar == CTL_CHANNEL_VIEW_BAR;
    const int count = channels ? CHANNEL_COUNT : BANK_COUNT;
    Shared<int32_t>& shown = channels ? first_dply : bar == CTL_SCAN_VIEW_BAR ? scan_dply : search_dply;
    int next = shown;
    switch (command) {
    case SB_LINEUP:
        next -= 1;
        break;
    case SB_LINEDOWN:
        next += 1;
        break;
    case SB_PAGEUP:
        next -= 10;
        break;
    case SB_PAGEDOWN:
        next += 10;
        break;
    case SB_SLIDERPOSITION:
        next = std::min(std::max(position, 0), count - 1);
        break;
    default:
        return;
    }
    next = (next % count + count) % count;
    if (channels) {
        dply_to_freq(*panel_);
        first_dply = next;
        freq_to_dply(*panel_);
    } else if (bar == CTL_SCAN_VIEW_BAR) {
        scan_from_dply(*panel_);
        scan_dply = next;
        scan_to_dply(*panel_);
    } else {
        search_from_dply(*panel_);
        search_dply = next;
        search_to_dply(*panel_);
    }
    if (auto* sb = panel_->control_as<QScrollBar>(bar)) sb->setSliderPosition(next);
    if (channels && db_track_on && scan_mode_ndx == MODE_MANUAL) {
        memory_channel = next;
        memdply(*panel_);
        wm_command(105);
    }
}

// ---- keyboard entry ----

void MainWindow::out_of_range()
{
    ++beeps_;
    window_port().beep(1000, 100);
    display_message("Value out of range!");
}

// Enter, Tab (and Newline) or Backtab in entry field `id`: the field's
// action, then the focus to the next or previous field. A value out of
// range keeps the focus in the field. Tab through a field nobody typed
// into only moves on: passing through never changes a value. Returns false
// when the panel's focus order is to take the focus on, or for a field with
// no action, whose keys keep their usual meaning.
bool MainWindow::key_entry(int id, bool backward, bool tab)
{
    const FieldMove* move = field_move(id);
    if (!move) return false;
    Panel& p = *panel_;
    auto* field = p.control_as<QLineEdit>(id);
    if (!field) return false;
    auto move_on = [&] {
        const int to = backward ? move->previous : move->next;
        if (!to) return false; // the panel's focus order leads on
        if (QWidget* next = control(to)) next->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    };
    if (tab && !field->isModified()) return move_on();
    const QByteArray text = field_bytes(p, id, id >= 121 && id <= 123 ? 50 : 120);
    const int number = std::atoi(text.constData());
    // The VFO fields are emptied after use; an empty one retunes nothing.
    const bool empty = text.trimmed().isEmpty();
    bool in_range = true;
    switch (id) {
    case CTL_PRIORITY_CHANNEL:
        priority = number;
        field->setText(formatted("%04li", number));
        break;
    case CTL_VFO_FREQUENCY: {
        if (empty) break;
        if (signal_strength != 0) notify(Window::Main, UM_SIGNAL_RESET);
        const uint32_t f = str_to_freq(text.constData());
        if (f > max_freq) {
            in_range = false;
            break;
        }
        vfo_freq = f;
        field->clear();
        freqdply(p);
        start_operation(set_vfo_freq);
        break;
    }
    case CTL_MEMORY_CHANNEL:
        if (empty) break;
        if (number > maxmemory || number >= CHANNEL_COUNT) {
            in_range = false;
            break;
        }
        memory_channel = number;
        memdply(p);
        field->clear();
        wm_command(105);
        follow_channel();
        break;
    case 123: {
        if (empty) break;
        const uint32_t step = str_to_freq(text.constData());
        if (step > max_freq) {
            // The step keeps its text and the focus moves on all the same.
            out_of_range();
            break;
        }
        vfo_step = step ? step : 1; // a step of nothing would never move
        stepdply(p);
        field->clear();
        break;
    }
    case 210:
        dply_to_freq(p);
        first_dply = std::min(number, CHANNEL_COUNT - 1);
        freq_to_dply(p);
        p.control_as<QScrollBar>(CTL_CHANNEL_VIEW_BAR)->setValue(first_dply);
        break;
    case 216:
    case 221:
        dply_to_freq(p);
        data_changed = 1;
        break;
    case 250:
    case 270:
        if (id == 250)
            scan_from_dply(p);
        else
            search_from_dply(p);
        if (number > BANK_COUNT - 1) {
            in_range = false;
            break;
        }
        if (id == 250) {
            scan_dply = number;
            scan_to_dply(p);
        } else {
            search_dply = number;
            search_to_dply(p);
        }
        p.control_as<QScrollBar>(id == 250 ? CTL_SCAN_VIEW_BAR : CTL_SEARCH_VIEW_BAR)->setValue(number);
        break;
    case 252:
    case 253:
        field->setText(formatted("%04li", number));
        if (scan_dply >= 0 && scan_dply < BANK_COUNT) {
            if (id == 252)
                scanlog[scan_dply].first = number;
            else
                scanlog[scan_dply].last = number;
        }
        scan_from_dply(p);
        data_changed = 1;
        break;
    case 254:
        scan_from_dply(p);
        data_changed = 1;
        break;
    default: // 272, 273, 274, 276
        search_from_dply(p);
        data_changed = 1;
        break;
    }
    last_id = 0;
    if (!in_range) {
        out_of_range();
        field->setFocus();
        return true;
    }
    return move_on();
}
