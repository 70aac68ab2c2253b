// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/views/table_views.h"

#include "core/freqtext.h"
#include "core/state.h"
#include "core/window_port.h"
#include "ui/panel/panel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <cstdio>
#include <cstdlib>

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

// The field `id` if the user has edited it since it was last set.
QLineEdit* edited(Panel& panel, int id)
{
    auto* field = panel.control_as<QLineEdit>(id);
    return field && field->isModified() ? field : nullptr;
}

// Stores an edited frequency field into `target` and shows the stored value.
void store_freq(Panel& panel, int id, Shared<uint32_t>& target)
{
    if (QLineEdit* field = edited(panel, id)) {
        target = str_to_freq(field_bytes(panel, id).constData());
        field->setText(freq_field(target)); // also ends the edit
    }
}

void store_service(Panel& panel, int id, svc_slot& slot)
{
    if (QLineEdit* field = edited(panel, id)) {
        const QByteArray text = field_bytes(panel, id);
        svcenter(slot, text.isEmpty() ? nullptr : text.constData());
        field->setModified(false);
    }
}

void store_number(Panel& panel, int id, Shared<int32_t>& target)
{
    if (QLineEdit* field = edited(panel, id)) {
        target = std::atoi(field_bytes(panel, id).constData());
        field->setModified(false);
    }
}

// Holds the engine while a view is stored.
struct Hold {
    Hold() { pause_engine(); }
    ~Hold() { release_engine(); }
};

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

QByteArray field_bytes(Panel& panel, int id, int limit)
{
    auto* field = panel.control_as<QLineEdit>(id);
    return field ? field->text().left(limit).toLatin1() : QByteArray();
}

void dply_to_freq(Panel& panel)
{
    const int c = first_dply;
    if (c < 0 || c >= CHANNEL_COUNT) return;
    Hold hold;
    store_freq(panel, 216, frequency[c]);
    store_service(panel, 221, service[c]);
}

void scan_from_dply(Panel& panel)
{
    const int b = scan_dply;
    if (b < 0 || b >= BANK_COUNT) return;
    Hold hold;
    scan_bank& bank = scanlog[b];
    store_number(panel, 252, bank.first);
    store_number(panel, 253, bank.last);
    store_service(panel, 254, bank.service);
}

void search_from_dply(Panel& panel)
{
    const int b = search_dply;
    if (b < 0 || b >= BANK_COUNT) return;
    Hold hold;
    search_bank& bank = searchlog[b];
    store_freq(panel, 272, bank.start);
    store_freq(panel, 273, bank.end);
    store_freq(panel, 274, bank.step);
    select(panel, 275, bank.mode);
    store_service(panel, 276, bank.service);
}
