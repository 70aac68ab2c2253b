// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/views/table_views.h"

#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/window_port.h"
#include "ui/panel/panel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <cstdio>
#include <cstdlib>

namespace {

// Moves one memory channel, scan bank or search bank between the shared tables and the panel's
// controls. Filling a view clamps its index into the table and sets the controls. Storing gives up
// on an index out of range, holds the engine, and takes only text fields the user has modified.
// Qt's modified flag links the two directions: setting a field's text clears it and typing sets
// it. A control that the panel does not have is skipped.
int in_range(int value, int count)
{
    // With a count of 10, -3 gives 0 and 12 gives 9. The count must be at least 1, or the result
    // would be -1.
    return value < 0 ? 0 : value >= count ? count - 1 : value;
}

// The format must take exactly one long (%li). Text beyond 31 characters is cut off.
QString number(const char* format, long value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromLatin1(text);
}

void set_text(Panel& panel, int id, const QString& text)
{
    // For a line edit, setText also clears the modified flag, so a freshly filled field does not
    // count as edited.
    if (auto* field = panel.control_as<QLineEdit>(id))
        field->setText(text);
    else if (auto* button = panel.control_as<QAbstractButton>(id))
        button->setText(text);
}

// Taking a bool lets callers pass a masked flag: whichever bit is set, it arrives as true.
void check(Panel& panel, int id, bool on)
{
    if (auto* b = panel.control_as<QAbstractButton>(id)) b->setChecked(on);
}

// The stored mode number serves directly as the list index, so the list's entries must stand in
// the order of those numbers.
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
        // The field is read before setText below replaces what the user typed. The text shown then
        // comes from `target`, so it is what was really stored.
        target = str_to_freq(field_bytes(panel, id).constData());
        field->setText(freq_field(target)); // also ends the edit
    }
}

void store_service(Panel& panel, int id, svc_slot& slot)
{
    if (QLineEdit* field = edited(panel, id)) {
        const QByteArray text = field_bytes(panel, id);
        // An emptied field is passed as null, not as an empty string. The named `text` keeps the
        // bytes alive during the call.
        svcenter(slot, text.isEmpty() ? nullptr : text.constData());
        field->setModified(false);
    }
}

void store_number(Panel& panel, int id, Shared<int32_t>& target)
{
    if (QLineEdit* field = edited(panel, id)) {
        // atoi reads the leading number and ignores the rest: "12x" stores 12, and an emptied
        // field stores 0. The field keeps the text as typed; only its flag is cleared.
        target = std::atoi(field_bytes(panel, id).constData());
        field->setModified(false);
    }
}

// Holds the engine while a view is stored.
struct Hold {
    // Tied to a scope, so the engine is released however the storing function ends.
    Hold() { pause_engine(); }
    ~Hold() { release_engine(); }
};

} // namespace

void freq_to_dply(Panel& panel)
{
    // Only the local index is clamped; first_dply itself stays as it is.
    const int c = in_range(first_dply, CHANNEL_COUNT);
    set_text(panel, CTL_CHANNEL_NUMBER, number("%4.4li", c));
    // Read once, so the four boxes reflect the same moment even if the table changes meanwhile;
    // filling does not hold the engine.
    const uint8_t flags = c_flags[c];
    check(panel, CTL_CHANNEL_VALID, flags & CF_VALID);
    check(panel, CTL_CHANNEL_DELAY, flags & CF_DELAY);
    check(panel, CTL_CHANNEL_ANTEN, flags & CF_ANTEN);
    check(panel, CTL_CHANNEL_RESUME, flags & CF_RESUME);
    set_text(panel, CTL_CHANNEL_FREQUENCY, freq_field(frequency[c]));
    select(panel, CTL_CHANNEL_MODULATION, modulation[c]);
    set_text(panel, CTL_CHANNEL_SIGNAL, number("%2.2li", strength[c]));
    set_text(panel, CTL_CHANNEL_TIME, number("%4.4li", long(duration[c])));
    set_text(panel, CTL_CHANNEL_COUNT, number("%4.4li", long(count[c])));
    // The standard date text without its weekday.
    const uint32_t stamp = time_stamp[c];
    // A zero stamp means nothing was logged. The placeholder starts with extra blanks because the
    // next statement cuts four characters from it as well.
    std::string when = stamp ? date_text(long(stamp)) : std::string("      (not logged)");
    // The size test matters because substr throws when its start lies past the end of the text.
    set_text(panel, CTL_CHANNEL_STAMP, QString::fromStdString(when.size() > 4 ? when.substr(4) : when));
    set_text(panel, CTL_CHANNEL_SERVICE, QString::fromStdString(svc_text(service[c])));
}

void scan_to_dply(Panel& panel)
{
    const int b = in_range(scan_dply, BANK_COUNT);
    const scan_bank& bank = scanlog[b];
    set_text(panel, CTL_SCAN_BANK_NUMBER, number("%04.4li", b));
    check(panel, CTL_SCAN_BANK_VALID, bank.enabled);
    set_text(panel, CTL_SCAN_BANK_FIRST, number("%04.4li", long(bank.first)));
    set_text(panel, CTL_SCAN_BANK_LAST, number("%04.4li", long(bank.last)));
    set_text(panel, CTL_SCAN_BANK_SERVICE, QString::fromStdString(svc_text(bank.service)));
}

void search_to_dply(Panel& panel)
{
    const int b = in_range(search_dply, BANK_COUNT);
    const search_bank& bank = searchlog[b];
    set_text(panel, CTL_SEARCH_BANK_NUMBER, number("%04.4li", b));
    check(panel, CTL_SEARCH_BANK_VALID, bank.enabled);
    set_text(panel, CTL_SEARCH_BANK_START, freq_field(bank.start));
    set_text(panel, CTL_SEARCH_BANK_END, freq_field(bank.end));
    set_text(panel, CTL_SEARCH_BANK_STEP, freq_field(bank.step));
    select(panel, CTL_SEARCH_BANK_MODULATION, bank.mode);
    set_text(panel, CTL_SEARCH_BANK_SERVICE, QString::fromStdString(svc_text(bank.service)));
}

// A missing field gives an empty array. The cut to `limit` comes before the conversion, and
// characters outside Latin-1 do not survive it.
QByteArray field_bytes(Panel& panel, int id, int limit)
{
    auto* field = panel.control_as<QLineEdit>(id);
    return field ? field->text().left(limit).toLatin1() : QByteArray();
}

void dply_to_freq(Panel& panel)
{
    const int c = first_dply;
    // Storing does not clamp as filling does: an index out of range writes nothing. The test comes
    // before Hold, so the engine is not paused for no reason.
    if (c < 0 || c >= CHANNEL_COUNT) return;
    Hold hold;
    store_freq(panel, CTL_CHANNEL_FREQUENCY, frequency[c]);
    store_service(panel, CTL_CHANNEL_SERVICE, service[c]);
}

void scan_from_dply(Panel& panel)
{
    const int b = scan_dply;
    if (b < 0 || b >= BANK_COUNT) return;
    Hold hold;
    // A reference, so the edits go into the shared table itself.
    scan_bank& bank = scanlog[b];
    store_number(panel, CTL_SCAN_BANK_FIRST, bank.first);
    store_number(panel, CTL_SCAN_BANK_LAST, bank.last);
    store_service(panel, CTL_SCAN_BANK_SERVICE, bank.service);
}

void search_from_dply(Panel& panel)
{
    const int b = search_dply;
    if (b < 0 || b >= BANK_COUNT) return;
    Hold hold;
    search_bank& bank = searchlog[b];
    store_freq(panel, CTL_SEARCH_BANK_START, bank.start);
    store_freq(panel, CTL_SEARCH_BANK_END, bank.end);
    store_freq(panel, CTL_SEARCH_BANK_STEP, bank.step);
    // This goes from the table to the list, against the direction of its neighbours: the list
    // shows the stored mode again.
    select(panel, CTL_SEARCH_BANK_MODULATION, bank.mode);
    store_service(panel, CTL_SEARCH_BANK_SERVICE, bank.service);
}
