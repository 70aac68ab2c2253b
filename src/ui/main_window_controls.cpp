// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's controls: the digits of the three displays and their repeat
// while a button is held, the VFO and channel arrows, the view scroll bars,
// Memory to VFO and VFO to memory, the check boxes, lists and buttons, the
// signal bar, and Enter, Tab and Backtab in the entry fields.
#include "ui/main_window.h"

#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "program/commands.h"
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
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int REPEAT_FIRST_MS = 500;
constexpr int REPEAT_NEXT_MS = 100;

// The entry fields' Enter and Tab table: the next and the previous field
// (0: none).
struct FieldMove {
    int id, next, previous;
};
// clang-format off
constexpr FieldMove field_moves[] = {
    {CTL_PRIORITY_CHANNEL,    0,                       0},
    {CTL_VFO_FREQUENCY,       CTL_MEMORY_CHANNEL,      CTL_VFO_STEP},
    {CTL_MEMORY_CHANNEL,      CTL_VFO_STEP,            CTL_VFO_FREQUENCY},
    {CTL_VFO_STEP,            CTL_VFO_FREQUENCY,       CTL_MEMORY_CHANNEL},
    {CTL_CHANNEL_NUMBER,      CTL_CHANNEL_FREQUENCY,   CTL_CHANNEL_SERVICE},
    {CTL_CHANNEL_FREQUENCY,   CTL_CHANNEL_SERVICE,     CTL_CHANNEL_NUMBER},
    {CTL_CHANNEL_SERVICE,     CTL_CHANNEL_NUMBER,      CTL_CHANNEL_FREQUENCY},
    {CTL_SCAN_BANK_NUMBER,    CTL_SCAN_BANK_FIRST,     CTL_SCAN_BANK_SERVICE},
    {CTL_SCAN_BANK_FIRST,     CTL_SCAN_BANK_LAST,      CTL_SCAN_BANK_NUMBER},
    {CTL_SCAN_BANK_LAST,      CTL_SCAN_BANK_SERVICE,   CTL_SCAN_BANK_FIRST},
    {CTL_SCAN_BANK_SERVICE,   CTL_SCAN_BANK_NUMBER,    CTL_SCAN_BANK_LAST},
    {CTL_SEARCH_BANK_NUMBER,  CTL_SEARCH_BANK_START,   CTL_SEARCH_BANK_SERVICE},
    {CTL_SEARCH_BANK_START,   CTL_SEARCH_BANK_END,     CTL_SEARCH_BANK_NUMBER},
    {CTL_SEARCH_BANK_END,     CTL_SEARCH_BANK_STEP,    CTL_SEARCH_BANK_START},
    {CTL_SEARCH_BANK_STEP,    CTL_SEARCH_BANK_SERVICE, CTL_SEARCH_BANK_END},
    {CTL_SEARCH_BANK_SERVICE, CTL_SEARCH_BANK_NUMBER,  CTL_SEARCH_BANK_STEP},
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

void set_flag(int channel, uint8_t bit, bool on)
{
    c_flags[channel] = uint8_t(on ? c_flags[channel] | bit : c_flags[channel] & ~bit);
}

// The speed slider's text: the speed in percent.
QString speed_text(long offset)
{
    return formatted("%3.3li%%", 100 - offset);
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
    for (int id : {CTL_VFO_ARROWS, CTL_CHANNEL_ARROWS}) {
        auto* bar = panel_->control_as<QScrollBar>(id);
        bar->setRange(0, 2);
        bar->setValue(1);
        connect(bar, &QAbstractSlider::valueChanged, bar, [bar] { bar->setValue(1); });
    }
    // The view bars reach every channel and every bank.
    panel_->control_as<QScrollBar>(CTL_CHANNEL_VIEW_BAR)->setRange(0, CHANNEL_COUNT - 1);
    for (int id : {CTL_SCAN_VIEW_BAR, CTL_SEARCH_VIEW_BAR})
        panel_->control_as<QScrollBar>(id)->setRange(0, BANK_COUNT - 1);
    for (int id : {CTL_CHANNEL_VIEW_BAR, CTL_SCAN_VIEW_BAR, CTL_SEARCH_VIEW_BAR}) {
        auto* bar = panel_->control_as<QScrollBar>(id);
        bar->setSingleStep(1);
        bar->setPageStep(10);
        bar->setValue(0);
    }
    // Enter, Tab and Backtab in the entry fields.
    for (const FieldMove& m : field_moves)
        if (QWidget* field = control(m.id)) field->installEventFilter(this);

    auto* speed = panel_->control_as<QSlider>(CTL_SPEED);
    speed->blockSignals(true);
    speed->setValue(scan_speed);
    speed->blockSignals(false);
    panel_->control_as<QLabel>(CTL_SPEED_TEXT)->setText(speed_text(scan_speed));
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
    if (e->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, e);
    auto* key = static_cast<QKeyEvent*>(e);
    const int id = watched->property("control_id").toInt();
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) break;
        return key_entry(id, key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
    case Qt::Key_Backtab:
        return key_entry(id, true);
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, e);
}

// The panel's controls by id, with their notification code.
bool MainWindow::control_command(int id, int code)
{
    Panel& p = *panel_;
    if (digit_command(id)) return true;
    if (id >= CTL_SIGNAL_BAR_FIRST && id <= CTL_SIGNAL_BAR_LAST) {
        if (signal_bar_click(id - CTL_SIGNAL_BAR_FIRST + 1)) signal_dply(p);
        return true;
    }
    if (code == EN_ENTER) {
        key_entry(id, false);
        return true;
    }
    const int c = first_dply;
    const bool channel_ok = c >= 0 && c < CHANNEL_COUNT;
    switch (id) {
    case CMD_MEMORY_TO_VFO:
        memory_to_vfo();
        show_vfo();
        return true;
    case CMD_VFO_TO_MEMORY:
        if (vfo_to_memory()) show_channel_view(memory_channel);
        return true;
    case CTL_ATTENUATOR:
        set_attenuator(checked(p, id));
        return true;
    case CTL_ACK:
        ack = checked(p, id);
        return true;
    case CTL_LOGGING:
        logging = checked(p, id);
        return true;
    case CMD_SIGNAL_OFF:
        signal_sim = -1;
        return true;
    case CTL_RESUME:
        resume_on = checked(p, id);
        return true;
    case CTL_PRIORITY:
        priority_on = checked(p, id);
        return true;
    case CTL_MODULATION_LIST:
        if (code == LN_SELECTED) set_vfo_modulation(selected(p, id));
        return true;
    case CTL_SPEED: {
        EngineHold hold;
        const int offset = p.control_as<QSlider>(id)->value();
        scan_speed = uint16_t(offset);
        p.control_as<QLabel>(CTL_SPEED_TEXT)->setText(speed_text(offset));
        return true;
    }
    case CTL_MEM_SYNC:
        db_track_on = checked(p, id);
        return true;
    case CMD_VFO_SELECT:
        toggle_vfo();
        p.control_as<QAbstractButton>(id)->setText(vfo_select ? QStringLiteral("VFO-B selected")
                                                              : QStringLiteral("VFO-A selected"));
        return true;
    case CTL_CHANNEL_VALID:
    case CTL_CHANNEL_DELAY:
    case CTL_CHANNEL_ANTEN:
    case CTL_CHANNEL_RESUME: {
        if (!channel_ok) return true;
        const uint8_t bits[] = {CF_VALID, CF_DELAY, CF_ANTEN, CF_RESUME};
        EngineHold hold;
        set_flag(c, bits[id - CTL_CHANNEL_VALID], checked(p, id));
        data_changed = 1;
        return true;
    }
    case CTL_CHANNEL_MODULATION:
        if (code == LN_SELECTED && channel_ok && selected(p, id) >= 0) {
            modulation[c] = uint8_t(selected(p, id));
            data_changed = 1;
        }
        return true;
    case CTL_CHANNEL_COUNT:
    case CTL_CHANNEL_TIME:
    case CTL_CHANNEL_SIGNAL:
    case CTL_CHANNEL_STAMP:
        if (!channel_ok) return true;
        if (id == CTL_CHANNEL_COUNT) count[c] = 0;
        if (id == CTL_CHANNEL_TIME) duration[c] = 0;
        if (id == CTL_CHANNEL_SIGNAL) strength[c] = 0;
        if (id == CTL_CHANNEL_STAMP) time_stamp[c] = 0;
        p.control_as<QAbstractButton>(id)->setText(id == CTL_CHANNEL_SIGNAL  ? QStringLiteral("00")
                                                   : id == CTL_CHANNEL_STAMP ? QStringLiteral("   (not logged)")
                                                                             : QStringLiteral("0000"));
        data_changed = 1;
        return true;
    case CTL_BANKS_ON:
        bankmode = checked(p, id) ? 101 : 0;
        return true;
    case CTL_SCAN_BANK_VALID:
        if (scan_dply >= 0 && scan_dply < BANK_COUNT) scanlog[scan_dply].enabled = checked(p, id);
        return true;
    case CTL_SEARCH_BANK_VALID:
        if (search_dply >= 0 && search_dply < BANK_COUNT) searchlog[search_dply].enabled = checked(p, id);
        return true;
    case CTL_SEARCH_BANK_MODULATION:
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

// The digit commands of the three displays; false for any other id.
bool MainWindow::digit_command(int id)
{
    auto digit = [id](int up_first, int down_first, int digits, int& index, bool& up) {
        up = id >= up_first && id < up_first + digits;
        index = id - (up ? up_first : down_first);
        return up || (id >= down_first && id < down_first + digits);
    };
    int index = 0;
    bool up = false;
    if (digit(CMD_VFO_DIGIT_UP, CMD_VFO_DIGIT_DOWN, FREQ_DIGITS, index, up)) {
        vfo_digit(index, up);
        freqdply(*panel_);
    } else if (digit(CMD_STEP_DIGIT_UP, CMD_STEP_DIGIT_DOWN, FREQ_DIGITS, index, up)) {
        step_digit(index, up);
        stepdply(*panel_);
    } else if (digit(CMD_CHANNEL_DIGIT_UP, CMD_CHANNEL_DIGIT_DOWN, CHANNEL_DIGITS, index, up)) {
        channel_digit(index, up);
        show_channel_tuned();
    } else
        return false;
    return true;
}

// ---- memory and VFO ----

// After the channel changed: the channel, the VFO it tuned and, in MANUAL
// mode with Mem Sync on, the channel view.
void MainWindow::show_channel_tuned()
{
    memdply(*panel_);
    show_vfo();
    if (follow_channel()) show_channel_view(first_dply);
}

void MainWindow::show_channel_view(int32_t channel)
{
    first_dply = channel;
    freq_to_dply(*panel_);
    panel_->control_as<QScrollBar>(CTL_CHANNEL_VIEW_BAR)->setValue(channel);
}

void MainWindow::show_vfo()
{
    freqdply(*panel_);
    panel_->control_as<QAbstractButton>(CTL_ATTENUATOR)->setChecked(vfo_ant != 0);
    panel_->control_as<QComboBox>(CTL_MODULATION_LIST)->setCurrentIndex(mode_index(vfo_mode));
}

// ---- view scroll bars ----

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
        memory_to_vfo();
        show_vfo();
    }
}

// ---- keyboard entry ----

// A value the frequency file entered: stored as the field's Enter stores it,
// then shown.
void MainWindow::file_entry(int id, long value)
{
    switch (id) {
    case CMD_ENTER_PRIORITY:
        enter_priority(int32_t(value));
        panel_->control_as<QLineEdit>(CTL_PRIORITY_CHANNEL)->setText(formatted("%04li", priority));
        break;
    case CMD_ENTER_FREQUENCY:
        if (enter_frequency(uint32_t(value))) freqdply(*panel_);
        break;
    case CMD_ENTER_CHANNEL:
        if (enter_channel(int32_t(value))) show_channel_tuned();
        break;
    case CMD_SET_MODULATION:
        set_vfo_modulation(int(value));
        show_vfo();
        break;
    }
}

// Enter, Tab (and Newline) or Backtab in entry field `id`: the field's
// action, then the focus to the next or previous field. A value out of
// range keeps the focus in the field. Returns false for a field with no
// action, whose keys keep their usual meaning.
bool MainWindow::key_entry(int id, bool backward)
{
    const FieldMove* move = field_move(id);
    if (!move) return false;
    Panel& p = *panel_;
    auto* field = p.control_as<QLineEdit>(id);
    if (!field) return false;
    const bool vfo_field = id == CTL_VFO_FREQUENCY || id == CTL_MEMORY_CHANNEL || id == CTL_VFO_STEP;
    const QByteArray text = field_bytes(p, id, vfo_field ? 50 : 120);
    const int number = std::atoi(text.constData());
    // The VFO fields are emptied after use; an empty one retunes nothing.
    const bool empty = text.trimmed().isEmpty();
    bool in_range = true;
    switch (id) {
    case CTL_PRIORITY_CHANNEL:
        enter_priority(number);
        field->setText(formatted("%04li", number));
        break;
    case CTL_VFO_FREQUENCY:
        if (empty) break;
        in_range = enter_frequency(str_to_freq(text.constData()));
        if (!in_range) break;
        field->clear();
        freqdply(p);
        break;
    case CTL_MEMORY_CHANNEL:
        if (empty) break;
        in_range = enter_channel(number);
        if (!in_range) break;
        field->clear();
        show_channel_tuned();
        break;
    case CTL_VFO_STEP:
        // Out of range, the step keeps its text and the focus moves on all the same.
        if (empty || !enter_step(str_to_freq(text.constData()))) break;
        stepdply(p);
        field->clear();
        break;
    case CTL_CHANNEL_NUMBER:
        dply_to_freq(p);
        show_channel_view(std::min(number, CHANNEL_COUNT - 1));
        break;
    case CTL_CHANNEL_FREQUENCY:
    case CTL_CHANNEL_SERVICE:
        dply_to_freq(p);
        data_changed = 1;
        break;
    case CTL_SCAN_BANK_NUMBER:
        scan_from_dply(p);
        in_range = enter_scan_bank(number);
        if (!in_range) break;
        scan_to_dply(p);
        p.control_as<QScrollBar>(CTL_SCAN_VIEW_BAR)->setValue(number);
        break;
    case CTL_SEARCH_BANK_NUMBER:
        search_from_dply(p);
        in_range = enter_search_bank(number);
        if (!in_range) break;
        search_to_dply(p);
        p.control_as<QScrollBar>(CTL_SEARCH_VIEW_BAR)->setValue(number);
        break;
    case CTL_SCAN_BANK_FIRST:
    case CTL_SCAN_BANK_LAST:
        field->setText(formatted("%04li", number));
        if (scan_dply >= 0 && scan_dply < BANK_COUNT) {
            if (id == CTL_SCAN_BANK_FIRST)
                scanlog[scan_dply].first = number;
            else
                scanlog[scan_dply].last = number;
        }
        scan_from_dply(p);
        data_changed = 1;
        break;
    case CTL_SCAN_BANK_SERVICE:
        scan_from_dply(p);
        data_changed = 1;
        break;
    default: // the search bank's start, end, step and service
        search_from_dply(p);
        data_changed = 1;
        break;
    }
    last_id = 0;
    if (!in_range) {
        field->setFocus();
        return true;
    }
    const int to = backward ? move->previous : move->next;
    if (!to) return false; // no field named: the desktop's own focus order
    if (QWidget* next = control(to); next) next->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}
