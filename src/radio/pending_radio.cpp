// Stand-ins that keep start-up whole until the serial link and the radio
// operations are built: none of them talks to a radio.
#include "radio/radio.h"
#include "radio/serial.h"

radio_return radio_return_data;
Shared<ThreadId> serial_port_thread_id;
Shared<int32_t> read_delay;
Shared<int32_t> comm_lost;
uint8_t hexpacket[HEXPACKET_SIZE];
Shared<int32_t> packetndx;
Shared<int32_t> resend_flag;

int serial_req(int32_t, const void*, int32_t, uint8_t) { return 0; }
ThreadId start_serial_port_thread() { return 0; }
void store_memory() {}
void get_mem_info() {}
void select_mem_chan() {}
void select_vfo() {}
void get_vfo_freq() {}
void set_vfo_freq() {}
void signal_check() {}
void signal_reset(int) {}
void unsolicited(int) {}
void start_radio() {}
int stop_radio() { return 0; }
