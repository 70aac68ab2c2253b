// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes from the line, fed to the ICOM packet reader the way the serial
// thread feeds it: the reader never reads outside the packet and reports
// only modes and levels of the program's scales.
#include "core/state.h"
#include "radio/icom.h"
#include "radio/radio.h"
#include "radio/serial.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool slots = [] {
        init_radio_slots();
        radio_select = PROT_ICOM;
        return true;
    }();
    (void)slots;
    packetndx = -1;
    for (size_t i = 0; i < size; ++i) {
        radio_return_data.flags = 0;
        packetndx = packetndx + 1;
        if (packetndx > HEXPACKET_SIZE - 2) { // an over-long reply is dropped unread
            packetndx = -1;
            continue;
        }
        hexpacket[packetndx] = data[i];
        if (icom_packet() != 0) packetndx = -1;
        const uint8_t flags = radio_return_data.flags;
        if ((flags & RR_MODE) && (radio_return_data.mode < 0 || radio_return_data.mode >= MODULATION_COUNT))
            __builtin_trap();
        if ((flags & RR_SIGNAL) && (radio_return_data.signal < 0 || radio_return_data.signal > 13)) __builtin_trap();
        if ((flags & RR_FREQ) && radio_return_data.freq > 999999999u) __builtin_trap();
    }
    return 0;
}
