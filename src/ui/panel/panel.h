// SPDX-License-Identifier: GPL-3.0-or-later
// The control panel: the client area of the main window, built once from the
// tables of panel_table.h. Places are computed from the font metrics with the
// origin at the bottom left; the panel keeps its size when the window grows.
//
// The panel owns the controls (every one at its id, as objectName "ctl<id>"),
// the three digit displays, the signal bar and the hint line. It tells the
// window about the user's actions through its signals; it changes no data.
#pragma once

#include <QFont>
#include <QRect>
#include <QWidget>
#include <array>

class DigitDisplay;
class SignalBar;
class QLabel;

// The font units of the panel: cx the average character width, cy the
// height of a line of the window's font.
struct PanelMetrics {
    int cx = 8;
    int cy = 16;
};
PanelMetrics panel_metrics(const QFont& font);
// The small sans-serif of the hint line, headers and transfer buttons.
QFont panel_small_font(const QFont& base);

constexpr int PANEL_IDS = 400; // ids below this index the control table

class Panel : public QWidget {
    Q_OBJECT
public:
    Panel(PanelMetrics m, QWidget* parent = nullptr);

    PanelMetrics metrics() const { return m_; }
    int number_width() const { return 2 * m_.cx; }
    int number_hight() const { return 2 * m_.cy; }

    // The control at `id`, or null (the panel's hwndGroup).
    QWidget* control(int id) const;
    template <class T>
    T* control_as(int id) const
    {
        return qobject_cast<T*>(control(id));
    }
    // The Qt rectangle of a design rectangle in pixels, bottom-left origin.
    QRect place(int x, int y, int width, int height) const;

    DigitDisplay* freq_display() const { return freq_display_; }
    DigitDisplay* step_display() const { return step_display_; }
    DigitDisplay* mem_display() const { return mem_display_; }
    SignalBar* signal_bar() const { return signal_bar_; }
    QLabel* hint_line() const;
    // "No radio connected" in place of the frequency display while `why`
    // (the device and the reason) is not empty.
    void show_no_radio(const QString& why);
    QLabel* no_radio_label() const { return no_radio_; }

    // Makes `w` show the hint of `id` in the hint line and carry it as its
    // accessible name (for controls made outside the panel, such as the
    // spectrum's labels).
    void attach_hint(QWidget* w, int id);

signals:
    // A control was worked by the user: its id and notification code.
    void notified(int id, int code);
    // A scroll bar moved: its id and the QAbstractSlider action.
    void scrolled(int id, int action);
    // A digit of a display was raised or lowered: the digit command (130 to
    // 177) and whether a mouse button is held on it; `digit_released` when
    // that button is let go.
    void digit_command(int cmd, bool held);
    void digit_released();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void build();
    QWidget* make(const struct ControlRow& row);
    void add(int id, QWidget* w);
    void make_displays();

    PanelMetrics m_;
    QFont small_font_;
    std::array<QWidget*, PANEL_IDS> group_{};
    DigitDisplay* freq_display_ = nullptr;
    DigitDisplay* step_display_ = nullptr;
    DigitDisplay* mem_display_ = nullptr;
    SignalBar* signal_bar_ = nullptr;
    QLabel* no_radio_ = nullptr;
};
