// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/session.h"

#include "core/profile.h"
#include "core/radio_slot.h"
#include "core/state.h"
#include "os/profile_store.h"
#include "program/startup.h"
#include "radio/drivers.h"
#include "radio/hamlib.h"
#include "radio/radio.h"
#include "radio/serial.h"

#include <cstdlib>
#include <utility>

// Brings a radio up from a profile and command-line options, and takes it down again. The calls
// build on one another: name_profile sets the file that read_profile loads, choose_slot puts the
// options over the loaded slot settings, and radio_up starts the radio from them.
Session::Session(radio_options options) : options_(std::move(options)) {}

void Session::name_profile()
{
    ini_filename = options_.profile.empty() ? default_profile_path("KESTRAVO.INI") : options_.profile;
}

bool Session::read_profile()
{
    build_globalv();
    return init_read() == 0;
}

int Session::choose_slot(std::string& fault)
{
    const radio_options& o = options_;
    // A remembered slot beyond the table falls back to 0.
    const int slot = o.slot >= 0 ? o.slot : radio_select < RADIO_SLOTS ? int(radio_select) : 0;
    if (o.protocol) {
        set_slot_settings(slot, protocol_driver(*o.protocol).defaults);
        if (*o.protocol == PROT_HAMLIB) {
            hamlib_use_model(slot, o.model.value_or(0), o.port);
        } else {
            radio_com[slot] = o.port.empty() ? 0 : 1;
            if (!o.port.empty()) setenv("KESTRAVO_COM1", o.port.c_str(), 1);
        }
    }
    const radio_driver& driver = protocol_driver(radio_protocol[slot]);
    // Tested against the protocol the slot has now, which the options may just have replaced, and
    // before the remaining options are stored.
    if (o.signal && !(driver.signal_choices & signal_choice_bit(*o.signal))) {
        fault = std::string("--signal-detect ") + signal_names[*o.signal] + " does not apply to " + driver.command_name;
        return -1;
    }
    if (o.baud_ndx) radio_baud[slot] = uint16_t(*o.baud_ndx);
    if (o.address) radio_txadr[slot] = uint16_t(*o.address);
    if (o.signal) radio_signal[slot] = uint16_t(*o.signal);
    if (o.pace) radio_pace[slot] = *o.pace;
    if (o.settle) radio_settle[slot] = *o.settle;
    return slot;
}

bool Session::radio_up(int slot)
{
    init_radio(slot);
    const radio_driver& driver = selected_driver();
    if (driver.link_up) { // the driver opens its radio as it starts
        // The driver's start can run on after init_radio, so link_up is asked only when it has
        // finished.
        wait_radio_started();
        return driver.link_up();
    }
    return radio_com[radio_select] == 0 || com_handle != 0;
}

void Session::radio_down()
{
    stop_radio();
}

void Session::close_port()
{
    // serial_req is given no port, so the choice of none must be stored first.
    radio_com[radio_select] = 0;
    serial_req(SREQ_OPEN, nullptr, 0, 0, KEEP_WAIT);
}
