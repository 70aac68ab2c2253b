// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes from the line, fed to the Kenwood, AR8000 and AR2500 packet
// readers the way the serial thread feeds them, or to the AR3000 answer
// decoder whole: nothing is read outside the packet, and what a reply
// reports stays within the program's scales. The first byte picks the
// radio (and, for the AR3000, the bank the status line counts from).
#include "core/state.h"
#include "radio/aor2500.h"
#include "radio/aor3000.h"
#include "radio/aor8000.h"
#include "radio/kenwood.h"
#include "radio/radio.h"
#include "radio/serial.h"

#include <cstddef>
#include <cstdint>

namespace {

void check_reply()
{
    const uint8_t flags = radio_return_data.flags;
    if ((flags & RR_MODE) && (radio_return_data.mode < 0 || radio_return_data.mode >= MODULATION_COUNT))
        __builtin_trap();
    if ((flags & RR_SIGNAL) && radio_return_data.signal < 0) __builtin_trap();
    if ((flags & RR_CHANNEL) && radio_return_data.channel < 0) __builtin_trap();
    if ((flags & RR_ANT) && radio_return_data.antenna != 0 && radio_return_data.antenna != 1) __builtin_trap();
}

void feed(packet_routine reader, const uint8_t* data, size_t size)
{
    packetndx = -1;
    for (size_t i = 0; i < size; ++i) {
        radio_return_data.flags = 0;
        packetndx = packetndx + 1;
        if (packetndx > HEXPACKET_LAST) { // an over-long reply is dropped unread
            packetndx = -1;
            continue;
        }
        hexpacket[packetndx] = data[i];
        if (reader() != 0) packetndx = -1;
        check_reply();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const uint8_t pick = data[0];
    resend_flag = 0;
    switch (pick % 4) {
    case 0:
        feed(kenwood_packet, data + 1, size - 1);
        break;
    case 1:
        feed(aor8000_packet, data + 1, size - 1);
        break;
    case 2:
        feed(aor2500_packet, data + 1, size - 1);
        break;
    default:
        aor3000_bank = pick / 4 % (AOR3000_BANKS + 1);
        radio_return_data.flags = 0;
        aor3000_answer(data + 1, int(size - 1 < HEXPACKET_SIZE ? size - 1 : HEXPACKET_SIZE));
        check_reply();
    }
    return 0;
}
