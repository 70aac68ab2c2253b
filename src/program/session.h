// SPDX-License-Identifier: GPL-3.0-or-later
// The radio that the program or a tool works with, brought up and taken
// down the same way by the program, kestravo-logger and kestravo-radio: the
// profile its settings come from, the slot, the radio up and down, and the
// port closed at the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A radio as a command line names it: a slot of the profile, or a radio
// that starts from its protocol's own defaults, with settings put over it.
struct radio_options {
    std::string profile;            // empty: the default profile
    int slot = -1;                  // 0..7; -1: the slot used last
    std::optional<int> protocol;    // PROT_*: a radio of this protocol in place of the slot's
    std::string port;               // the device of the protocol's radio
    std::optional<int> baud_ndx;    // index into baud_rates
    std::optional<int> address;     // CI-V address
    std::optional<int> signal;      // SIGNAL_*
    std::optional<uint16_t> pace;   // PACE_*
    std::optional<uint16_t> settle; // ms, 0..SETTLE_MAX_MS
    std::optional<int> model;       // Hamlib's model, with PROT_HAMLIB
};

class Session {
public:
    explicit Session(radio_options options = {});

    // Makes the options' profile (or the default one) the program's profile.
    void name_profile();
    // Reads the named profile into the shared state; false when it cannot
    // be read.
    bool read_profile();
    // The slot the options name, else the one used last. With a protocol the
    // slot takes that protocol's defaults and the options' port; then the
    // options' baud rate, address, signal detection and pace go over it.
    // -1, with `fault` saying why, when the signal detection does not apply
    // to the slot's protocol.
    int choose_slot(std::string& fault);
    // Makes `slot` the radio in use: the slot's link settings, its port
    // opened and its driver started (init_radio). False when the slot has a
    // port that could not be opened, or its driver could not open its radio.
    bool radio_up(int slot);
    // Stops the radio in use, once its start has finished.
    void radio_down();
    // Closes the port of the radio in use.
    void close_port();

private:
    radio_options options_;
};
