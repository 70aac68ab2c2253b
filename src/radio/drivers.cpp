// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/drivers.h"

#include "radio/aor2500.h"
#include "radio/aor3000.h"
#include "radio/aor8000.h"
#include "radio/hamlib.h"
#include "radio/icom.h"
#include "radio/kenwood.h"
#include "radio/local.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

// Maps each protocol number to a record of routines, limits and default settings, and finds the
// record for the radio in use. The path runs from radio_select through radio_protocol to a number,
// and selected_driver turns that number into a record whose function pointers do the work. Lookups
// go by position, so the records must stand in the order of the PROT_* numbers. The same records
// feed init_radio_slots, which takes each slot's first settings from default_slot. The table is
// shared and writable: a change to a record shows in every later lookup.
constexpr uint32_t TOP = 999999999; // 9999.99999 MHz
// Channels count from 0, so the last of CHANNEL_COUNT entries is one less. A record with this
// limit is bounded by the program's own channel count and not by a numbering of the protocol.
constexpr int32_t ANY_CHANNEL = CHANNEL_COUNT - 1;

} // namespace

// ORDER PROTOCOL. A new slot of a protocol takes its defaults: the fast pace,
// with the time a receiver of its kind needs after a retune before its
// squelch tells of the new frequency (tens of milliseconds; the AOR radios'
// synthesizers are the slower). The simulated radio has no squelch to wait for.
constinit radio_driver radio_drivers[] = {
    {
        .display_name = "ICOM",
        .command_name = "icom",
        .start = icom_start,
        .stop = icom_stop,
        .packet = icom_packet,
        .signal = icom_signal,
        .store = icom_store,
        .get_mem = icom_get_mem,
        .select_mem = icom_select_mem,
        .select_vfo = icom_select_vfo,
        .get_vfo_freq = icom_get_vfo_freq,
        .set_vfo_freq = icom_set_vfo_freq,
        .signal_ask = SignalAsk::Software,
        .signal_choices = SIGNAL_ANY, // the line, or the squelch and S-meter read over CI-V
        .last_channel = ANY_CHANNEL,
        .memory_commands = true,
        .tune_ack = TuneAck::WhenAckOn,
        .store_ack = true,
        .answers_in_lines = false,
        .defaults =
            {
                .name = "ICOM",
                .baud = 4,
                .com = 1,
                .txadr = 0x08,
                .flow = 0,
                .max_channel = 99,
                .origin = 1,
                .protocol = PROT_ICOM,
                .data_bits = 8,
                .stop_bits = 0,
                .signal = SIGNAL_HARDWARE,
                .send_delay = 0,
                .max_freq = TOP,
                .min_freq = 2500000,
                .pace = PACE_FAST,
                .settle = 25,
            },
    },
    {
        .display_name = "KENWOOD",
        .command_name = "kenwood",
        .start = kenwood_start,
        .stop = kenwood_stop,
        .packet = kenwood_packet,
        .signal = kenwood_signal,
        .store = kenwood_store,
        .get_mem = kenwood_get_mem,
        .select_mem = kenwood_select_mem,
        .select_vfo = kenwood_select_vfo,
        .get_vfo_freq = kenwood_get_vfo_freq,
        .set_vfo_freq = kenwood_set_vfo_freq,
        .signal_ask = SignalAsk::Software,
        .signal_choices = SIGNAL_ANY,
        .last_channel = KENWOOD_CHANNEL_MAX,
        .memory_commands = true,
        .tune_ack = TuneAck::Never,
        .store_ack = false,
        .answers_in_lines = false,
        .defaults =
            {
                .name = "KENWOOD",
                .baud = 3,
                .com = 1,
                .txadr = 0x08,
                .flow = 1,
                .max_channel = 99,
                .origin = 0,
                .protocol = PROT_KENWOOD,
                .data_bits = 8,
                .stop_bits = 2,
                .signal = SIGNAL_HARDWARE,
                .send_delay = 0,
                .max_freq = TOP,
                .min_freq = 40,
                .pace = PACE_FAST,
                .settle = 25,
            },
    },
    {
        .display_name = "AOR3000",
        .command_name = "aor3000",
        .start = aor3000_start,
        .stop = aor3000_stop,
        .packet = aor3000_packet,
        .signal = aor3000_signal,
        .store = aor3000_store,
        .get_mem = aor3000_get_mem,
        .select_mem = aor3000_select_mem,
        .select_vfo = aor3000_select_vfo,
        .get_vfo_freq = aor3000_get_vfo_freq,
        .set_vfo_freq = aor3000_set_vfo_freq,
        .signal_ask = SignalAsk::Gate,
        .signal_choices = SIGNAL_ANY,
        .last_channel = AOR3000_CHANNEL_MAX,
        .memory_commands = true,
        .tune_ack = TuneAck::WhenAckOn,
        .store_ack = true,
        .answers_in_lines = false,
        .defaults =
            {
                .name = "AOR3000",
                .baud = 4,
                .com = 1,
                .txadr = 0x08,
                .flow = 1,
                .max_channel = 399,
                .origin = 0,
                .protocol = PROT_AOR3000,
                .data_bits = 8,
                .stop_bits = 2,
                .signal = SIGNAL_BOTH,
                .send_delay = 0,
                .max_freq = TOP,
                .min_freq = 40,
                .pace = PACE_FAST,
                .settle = 30,
            },
    },
    {
        .display_name = "AOR8000",
        .command_name = "aor8000",
        .start = aor8000_start,
        .stop = aor8000_stop,
        .packet = aor8000_packet,
        .signal = aor8000_signal,
        .store = aor8000_store,
        .get_mem = aor8000_get_mem,
        .select_mem = aor8000_select_mem,
        .select_vfo = aor8000_select_vfo,
        .get_vfo_freq = aor8000_get_vfo_freq,
        .set_vfo_freq = aor8000_set_vfo_freq,
        .signal_ask = SignalAsk::Always,
        .signal_choices = SIGNAL_ANY,
        .last_channel = AOR8000_CHANNEL_MAX,
        .memory_commands = true,
        .tune_ack = TuneAck::Never,
        .store_ack = false,
        .answers_in_lines = true,
        .defaults =
            {
                .name = "AOR8000",
                .baud = 4,
                .com = 1,
                .txadr = 0x08,
                .flow = 0,
                .max_channel = 1000,
                .origin = 0,
                .protocol = PROT_AOR8000,
                .data_bits = 8,
                .stop_bits = 2,
                .signal = SIGNAL_BOTH,
                .send_delay = 0,
                .max_freq = TOP,
                .min_freq = 500,
                .pace = PACE_FAST,
                .settle = 40,
            },
    },
    // The AR2500 signals and stores as the AR8000 does.
    {
        .display_name = "AOR2500",
        .command_name = "aor2500",
        .start = aor2500_start,
        .stop = aor2500_stop,
        .packet = aor2500_packet,
        .signal = aor8000_signal,
        .store = aor8000_store,
        .get_mem = aor2500_get_mem,
        .select_mem = aor2500_select_mem,
        .select_vfo = aor2500_select_vfo,
        .get_vfo_freq = aor2500_get_vfo_freq,
        .set_vfo_freq = aor2500_set_vfo_freq,
        .signal_ask = SignalAsk::Gate,
        .signal_choices = SIGNAL_ANY,
        .last_channel = AOR2500_CHANNEL_MAX,
        .memory_commands = true,
        .tune_ack = TuneAck::Always,
        .store_ack = false,
        .answers_in_lines = true,
        .defaults =
            {
                .name = "AOR2500",
                .baud = 4,
                .com = 1,
                .txadr = 0x08,
                .flow = 0,
                .max_channel = 1984,
                .origin = 0,
                .protocol = PROT_AOR2500,
                .data_bits = 8,
                .stop_bits = 2,
                .signal = SIGNAL_BOTH,
                .send_delay = 2,
                .max_freq = 150000000,
                .min_freq = 1000,
                .pace = PACE_FAST,
                .settle = 40,
            },
    },
    // The OptoScan speaks the ICOM frames with its own start, signal and memory.
    {
        .display_name = "OPTOSCAN",
        .command_name = "optoscan",
        .start = opto_start,
        .stop = opto_stop,
        .packet = icom_packet,
        .signal = opto_signal,
        .store = opto_store,
        .get_mem = opto_get_mem,
        .select_mem = opto_select_mem,
        .select_vfo = icom_select_vfo,
        .get_vfo_freq = icom_get_vfo_freq,
        .set_vfo_freq = icom_set_vfo_freq,
        .signal_ask = SignalAsk::Software,
        .signal_choices = SIGNAL_ANY,
        .last_channel = ANY_CHANNEL,
        .memory_commands = false,
        .tune_ack = TuneAck::WhenAckOn,
        .store_ack = true,
        .answers_in_lines = false,
        .defaults =
            {
                .name = "OPTOSCAN",
                .baud = 4,
                .com = 1,
                .txadr = 0x88,
                .flow = 0,
                .max_channel = 0,
                .origin = 0,
                .protocol = PROT_OPTOSCAN,
                .data_bits = 8,
                .stop_bits = 0,
                .signal = SIGNAL_HARDWARE,
                .send_delay = 0,
                .max_freq = TOP,
                .min_freq = 1000,
                .pace = PACE_FAST,
                .settle = 25,
            },
    },
    // The simulated radio: no port needed, no signal routine.
    {
        .display_name = "none",
        .command_name = "none",
        .start = local_start,
        .stop = local_stop,
        .packet = local_packet,
        .signal = nullptr,
        .store = local_store,
        .get_mem = local_get_mem,
        .select_mem = local_select_mem,
        .select_vfo = local_select_vfo,
        .get_vfo_freq = local_get_vfo_freq,
        .set_vfo_freq = local_set_vfo_freq,
        .signal_ask = SignalAsk::Software,
        .signal_choices = SIGNAL_HARDWARE_ONLY,
        .last_channel = ANY_CHANNEL,
        .memory_commands = true,
        .tune_ack = TuneAck::Always,
        .store_ack = true,
        .answers_in_lines = false,
        .defaults =
            {
                .name = "LOCAL",
                .baud = 0,
                .com = 0,
                .txadr = 0x08,
                .flow = 0,
                .max_channel = CHANNEL_COUNT, // the last channel once a profile is read
                .origin = 0,
                .protocol = PROT_LOCAL,
                .data_bits = 8,
                .stop_bits = 2,
                .signal = SIGNAL_HARDWARE,
                .send_delay = 0,
                .max_freq = TOP,
                .min_freq = 0,
                .pace = PACE_FAST,
                .settle = 0,
            },
    },
    // Any receiver libhamlib drives, on a serial device or through a rigctl
    // server: Hamlib opens it, and the squelch or S-meter tells the signal.
    {
        .display_name = "Hamlib",
        .command_name = "hamlib",
        .start = hamlib_start,
        .stop = hamlib_stop,
        .packet = hamlib_packet,
        .signal = hamlib_signal,
        .store = hamlib_store,
        .get_mem = hamlib_get_mem,
        .select_mem = hamlib_select_mem,
        .select_vfo = hamlib_select_vfo,
        .get_vfo_freq = hamlib_get_vfo_freq,
        .set_vfo_freq = hamlib_set_vfo_freq,
        .signal_ask = SignalAsk::Software,
        .signal_choices = signal_choice_bit(SIGNAL_SOFTWARE),
        .last_channel = ANY_CHANNEL,
        .memory_commands = true,
        .tune_ack = TuneAck::Always,
        .store_ack = true,
        .answers_in_lines = false,
        .own_link = true,
        .link_up = hamlib_link_up,
        .memory_refusal = hamlib_memory_refusal,
        .defaults =
            {
                .name = "Hamlib",
                .baud = 4,
                .com = 0,
                .txadr = 0, // the model's own
                .flow = 0,
                .max_channel = 99,
                .origin = 0,
                .protocol = PROT_HAMLIB,
                .data_bits = 8,
                .stop_bits = 0,
                .signal = SIGNAL_SOFTWARE,
                .send_delay = 0,
                .max_freq = TOP,
                .min_freq = 0,
                .pace = PACE_FAST,
                .settle = 25,
                .model = 0,
                .device = "",
            },
    },
};
// This checks the number of records but not their order. Two swapped records would still compile,
// and each protocol number would then run the other's routines, so compare a record's position
// with its .protocol value when adding or moving one.
static_assert(std::size(radio_drivers) == PROTOCOL_COUNT);

// Both ends of the range are tested, so the -1 that protocol_by_command_name gives for an unknown
// name also leads to the simulated radio. A caller that has to report a wrong name must test for
// -1 before asking for the record.
radio_driver& protocol_driver(int protocol)
{
    // The number is settled before it indexes the table: with the eight records above, 0 to 7 pick
    // their own record, while 8 or -1 picks the one at PROT_LOCAL.
    return radio_drivers[protocol >= 0 && protocol < PROTOCOL_COUNT ? protocol : PROT_LOCAL];
}

// Nothing is kept between calls, so a new radio_select, or a new protocol in the selected slot,
// counts from the next call on. radio_select must name an existing slot, because it is used as an
// index straight away.
int selected_protocol()
{
    // The number is copied once, so the value tested in the next line is also the value returned.
    int p = radio_protocol[radio_select];
    // A stored number of 8 or more has no record among the eight; PROT_LOCAL stands in for it,
    // which lets selected_driver index the table without a test of its own.
    return p < PROTOCOL_COUNT ? p : PROT_LOCAL;
}

// The reference points into the table itself. A caller that holds on to it keeps the record of the
// protocol selected at that moment, even after another radio is selected, so ask again after a
// change of radio.
radio_driver& selected_driver()
{
    // No range test is needed here, since selected_protocol has already replaced a number past the
    // table.
    return radio_drivers[selected_protocol()];
}

// The comparison is exact, upper and lower case included: "icom" gives PROT_ICOM but "ICOM" gives
// -1. The simulated radio answers to "none", so "local" gives -1 as well. `name` must not be null,
// as strcmp reads it.
int protocol_by_command_name(const char* name)
{
    // The index is the protocol number, which again relies on the order of the records. The first
    // match wins, so a new record needs a command_name that no earlier one uses; otherwise it
    // could not be reached by name.
    for (int p = 0; p < PROTOCOL_COUNT; ++p)
        if (std::strcmp(name, radio_drivers[p].command_name) == 0) return p;
    // -1 is no protocol number, so it cannot be mistaken for the first record, which is number 0.
    return -1;
}

// Returns a copy, so the caller may change the settings without touching the record. `s` counts
// from 0, as it does in init_radio_slots.
radio_slot default_slot(int s)
{
    // Only the records before LOCAL are given out by slot number: slot 0 takes the ICOM defaults
    // and slot 5 those of the OptoScan. Hamlib's record comes after LOCAL, so slot 7 becomes a
    // spare LOCAL slot and not a Hamlib one.
    if (s < PROT_LOCAL) return radio_drivers[s].defaults;
    // The name is changed in this copy below; writing it into the record would rename LOCAL for
    // every later reader of its defaults.
    radio_slot r = radio_drivers[PROT_LOCAL].defaults;
    // The name of the spare slot ends in two blanks.
    if (s > PROT_LOCAL) std::snprintf(r.name, sizeof r.name, "%s", "SPARE  ");
    // For s equal to PROT_LOCAL this is the record's own "LOCAL" settings; for a higher number
    // only the name differs, so a spare slot still runs the simulated radio and needs no port.
    return r;
}

// Goes through the slots by number and lets default_slot decide what each one gets, so the rule
// for spare slots stays in one place.
void init_radio_slots()
{
    // RADIO_SLOTS may be larger than PROTOCOL_COUNT: default_slot never indexes past PROT_LOCAL,
    // so the extra slots cannot read beyond the records.
    for (int s = 0; s < RADIO_SLOTS; ++s) set_slot_settings(s, default_slot(s));
}
