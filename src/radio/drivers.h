// SPDX-License-Identifier: GPL-3.0-or-later
// One record per radio protocol: the driver's routines and what the rest of
// the program knows about the protocol. A new protocol is a PROT_* number,
// its record in radio_drivers and its driver file.
#pragma once

#include "core/radio_slot.h"
#include "core/state.h"

#include <cstdint>

using start_routine = void (*)();
using stop_routine = int (*)();
// Called by the serial thread for every received byte; nonzero when
// hexpacket[0..packetndx] is a whole reply (see serial.h).
using packet_routine = int (*)();
// Asks the radio for its level; the argument is what signal_ask says.
using signal_routine = void (*)(int ask);
// One radio operation; it leaves what the radio told in radio_return_data.
using radio_routine = void (*)();

// What a protocol's signal routine is given when signal detection uses the
// radio: 1 for "software only" (else 0), the gate (1 for "software only", or
// for "both" while carrier detect is high), or always 1.
enum class SignalAsk : uint8_t { Software, Gate, Always };

// When the radio acknowledges tuning: always, only while the panel's
// acknowledgement is on (`ack`), or never.
enum class TuneAck : uint8_t { Always, WhenAckOn, Never };

constexpr uint8_t signal_choice_bit(int signal)
{
    return uint8_t(1u << signal);
}
constexpr uint8_t SIGNAL_HARDWARE_ONLY = signal_choice_bit(SIGNAL_HARDWARE);
constexpr uint8_t SIGNAL_ANY =
    signal_choice_bit(SIGNAL_HARDWARE) | signal_choice_bit(SIGNAL_SOFTWARE) | signal_choice_bit(SIGNAL_BOTH);

struct radio_driver {
    const char* display_name; // in the notebook's protocol list
    const char* command_name; // the tools' --protocol
    start_routine start;
    stop_routine stop;
    packet_routine packet;
    signal_routine signal; // nullptr: the level is the carrier-detect line's
    radio_routine store;
    radio_routine get_mem;
    radio_routine select_mem;
    radio_routine select_vfo;
    radio_routine get_vfo_freq;
    radio_routine set_vfo_freq;
    SignalAsk signal_ask;
    uint8_t signal_choices; // signal_choice_bit of each detection the user may choose
    int32_t last_channel;   // the highest memory channel the protocol can name
    bool memory_commands;   // has memory channels to read, select and store
    TuneAck tune_ack;
    bool store_ack;        // acknowledges a memory write
    bool answers_in_lines; // ends an answer with CR LF, which reads as two replies
    radio_slot defaults;   // a new slot of this protocol
};

// ORDER PROTOCOL. Writable so that tests can put fake routines in.
extern radio_driver radio_drivers[PROTOCOL_COUNT];

// The record of `protocol`; a number past the table reads as LOCAL.
radio_driver& protocol_driver(int protocol);
// The selected radio's protocol; a number past the table reads as LOCAL.
int selected_protocol();
radio_driver& selected_driver();

// The protocol whose command_name is `name`, or -1.
int protocol_by_command_name(const char* name);

// The initial settings of slot `s`: slot s takes the defaults of protocol s,
// and a slot past LOCAL is a spare LOCAL slot.
radio_slot default_slot(int s);
// Puts every slot's initial settings into the per-radio tables.
void init_radio_slots();
