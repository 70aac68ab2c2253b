#include "ui/views/table_views.h"

#include "core/freqtext.h"
#include "core/state.h"
#include "core/window_port.h"
#include "ui/panel/panel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <cstdio>

namespace {

int in_range(int value, int count)
{
    return value < 0 ? 0 : value >= count ? count - 1 : value;
}

QString number(const char* format, long value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text);
}

void set_text(Panel& panel, int id, const QString& text)
{
    if (auto* field = panel.control_as<QLineEdit>(id))
        field->setText(text);
    else if (auto* button = panel.control_as<QAbstractButton>(id))
        button->setText(text);
}

void check(Panel& panel, int id, bool on)
{
    if (auto* b = panel.control_as<QAbstractButton>(id)) b->setChecked(on);
}

void select(Panel& panel, int id, int entry)
{
    if (auto* list = panel.control_as<QComboBox>(id)) list->setCurrentIndex(entry);
}

QString freq_field(uint32_t freq)
{
    return QString::fromStdString(freq_text(freq));
}

} // namespace

void freq_to_dply(Panel& panel)
{
    const int c = in_range(first_dply, CHANNEL_COUNT);
    set_text(panel, 210, number("%4.4li", c));
    const uint8_t flags = c_flags[c];
    check(panel, 211, flags & CF_VALID);
    check(panel, 212, flags & CF_DELAY);
    check(panel, 213, flags & CF_ANTEN);
    check(panel, 214, flags & CF_RESUME);
    set_text(panel, 216, freq_field(frequency[c]));
    select(panel, 217, modulation[c]);
    set_text(panel, 220, number("%2.2li", strength[c]));
    set_text(panel, 219, number("%4.4li", long(duration[c])));
    set_text(panel, 218, number("%4.4li", long(count[c])));
    // The standard date text without its weekday.
    const uint32_t stamp = time_stamp[c];
    std::string when = stamp ? date_text(long(stamp)) : std::string("      (not logged)");
    set_text(panel, 222, QString::fromStdString(when.size() > 4 ? when.substr(4) : when));
    set_text(panel, 221, QString::fromStdString(svc_text(service[c])));
}

void scan_to_dply(Panel& panel)
{
    const int b = in_range(scan_dply, BANK_COUNT);
    const scan_bank& bank = scanlog[b];
    set_text(panel, 250, number("%04.4li", b));
    check(panel, 251, bank.enabled);
    set_text(panel, 252, number("%04.4li", long(bank.first)));
    set_text(panel, 253, number("%04.4li", long(bank.last)));
    set_text(panel, 254, QString::fromStdString(svc_text(bank.service)));
}

void search_to_dply(Panel& panel)
{
    const int b = in_range(search_dply, BANK_COUNT);
    const search_bank& bank = searchlog[b];
    set_text(panel, 270, number("%04.4li", b));
    check(panel, 271, bank.enabled);
    set_text(panel, 272, freq_field(bank.start));
    set_text(panel, 273, freq_field(bank.end));
    set_text(panel, 274, freq_field(bank.step));
    select(panel, 275, bank.mode);
    set_text(panel, 276, QString::fromStdString(svc_text(bank.service)));
}
