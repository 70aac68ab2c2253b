#include "support/packet_feed.h"

#include "radio/serial.h"

int feed(packet_routine reader, const std::string& bytes)
{
    packetndx = -1;
    int complete = 0;
    for (char c : bytes) {
        const int ndx = packetndx + 1;
        if (ndx > HEXPACKET_LAST) {
            packetndx = -1;
            continue;
        }
        hexpacket[ndx] = uint8_t(c);
        packetndx = ndx;
        if (reader() == 0) continue;
        packetndx = -1;
        ++complete;
    }
    return complete;
}

void clear_reply()
{
    radio_return_data = radio_return{};
    resend_flag = 0;
}
