// SPDX-License-Identifier: GPL-3.0-or-later
#include "radio/serial.h"

#include "core/messages.h"
#include "core/state.h"
#include "core/window_port.h"
#include "os/queue.h"
#include "os/serial_device.h"
#include "radio/drivers.h"
#include "radio/radio.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

uint8_t hexpacket[HEXPACKET_SIZE];
Shared<int32_t> packetndx{-1};
Shared<int32_t> resend_flag;
Shared<ThreadId> serial_port_thread_id;
Shared<int32_t> read_delay;
Shared<int32_t> comm_lost;
Shared<int32_t> comm_refused;
Shared<int32_t> com_handle;
Shared<int32_t> serial_open;
Shared<ThreadId> serial_read_thread;
Shared<uint8_t> circ_buff[CIRC_BUFF_SIZE];
Shared<int32_t> write_ptr, read_ptr;
Shared<int32_t> write_queue_count;
Shared<int32_t> delay1;
Shared<int32_t> tx_hold_limit{2000};

namespace {

constexpr int POLL_MS = 32;      // reader period and pass pause
constexpr int READ_CHUNK = 255;  // bytes per reader poll
constexpr int MAX_SENDS = 4;     // a command goes out at most this often
constexpr int SILENT_PASSES = 4; // passes without a byte before a resend
constexpr int DATA_PROCESSED_MS = 100;
constexpr auto REOPEN_PERIOD = std::chrono::seconds(1); // a gone port is tried again at most this often

// The thread state lives for the process: it is made once and never
// destroyed, so threads still blocked at exit touch nothing freed.
struct Link {
    FifoQueue<serial_request*> queue;
    std::mutex device_lock; // device changes vs. modem-status reads of other threads
    std::unique_ptr<SerialDevice> device;
    EventSem reader_stop;
    EventSem arrived; // posted by the reader whenever it has put bytes in the ring
    // Set by the reader when the open port reads as gone; the serial thread
    // then opens the same device again (reopen_gone_port).
    std::atomic<bool> port_gone{false};
    // What the open port was opened with (serial thread).
    std::string path;
    SerialSettings settings{};
    std::optional<std::chrono::steady_clock::time_point> last_reopen;
    // The selected port could not be opened: it is tried again, at most once
    // every REOPEN_PERIOD, until it opens or another radio is chosen.
    bool open_pending = false;
    // Fast pace: when the latest command's last byte has reached the radio,
    // counted at the port's speed (steady clock ticks).
    std::atomic<std::chrono::steady_clock::rep> sent_until{0};
};

std::mutex start_lock;
std::atomic<Link*> the_link{nullptr};

int ring_next(int i)
{
    return i + 1 == CIRC_BUFF_SIZE ? 0 : i + 1;
}

// ---- reader thread ----

void store_byte(uint8_t b)
{
    int w = write_ptr;
    circ_buff[w] = b;
    w = ring_next(w);
    write_ptr = w;
    if (w == read_ptr) read_ptr = ring_next(w); // full: drop the oldest unread byte
}

// At the fixed pace the reader looks every 32 ms; at the fast pace it
// wakes as soon as the port has bytes (and every 32 ms to see whether it is
// to stop).
void serial_port_read(Link* link, SerialDevice* device)
{
    bool port_gone = false;
    while (serial_open == 1 && com_handle != 0) {
        if (link_pace == PACE_FAST && !port_gone) {
            device->wait_readable(POLL_MS);
            if (link->reader_stop.query() != 0) break;
        } else if (link->reader_stop.wait(POLL_MS)) {
            break;
        }
        write_queue_count = int32_t(device->transmit_queue_count());
        uint8_t buf[READ_CHUNK];
        // A port that is gone reads as silence: the requests run out their
        // retries and the user sees the radio is not responding, until the
        // serial thread has opened it again.
        long n = device->read(buf, sizeof buf);
        port_gone = n < 0; // and is not waited on: it would be "readable" at once
        if (port_gone) link->port_gone.store(true);
        for (long i = 0; i < n; ++i) store_byte(buf[i]);
        if (n > 0) link->arrived.post();
    }
}

// ---- opening ----

void stop_reader(Link& link)
{
    if (ThreadId reader = serial_read_thread) {
        serial_open = 0;
        link.reader_stop.post();
        os_wait_thread(reader);
        serial_read_thread = 0;
    }
}

void close_port(Link& link)
{
    stop_reader(link);
    std::lock_guard lock(link.device_lock);
    link.device.reset();
    com_handle = 0;
    write_queue_count = 0;
    link.port_gone = false;
    link.last_reopen.reset();
    link.open_pending = false;
}

// Puts `device` in place of the open one (if any) and starts its reader on
// an empty ring; false when no reader thread could be started.
bool install_device(Link& link, std::unique_ptr<SerialDevice> device)
{
    stop_reader(link);
    SerialDevice* raw = device.get();
    {
        std::lock_guard lock(link.device_lock);
        link.device = std::move(device); // closes the one it replaces
        com_handle = raw->handle();
    }
    packetndx = -1;
    read_ptr = 0;
    write_ptr = 0;
    write_queue_count = 0;
    link.port_gone = false;
    serial_open = 1;
    link.reader_stop.reset();
    serial_read_thread = os_start_thread([&link, raw] { serial_port_read(&link, raw); });
    return serial_read_thread != 0;
}

// An index past baud_rates reads as 9600, as the panel's baud field shows it.
int baud_index(int slot)
{
    int ndx = radio_baud[slot];
    return ndx < BAUD_COUNT ? ndx : BAUD_DEFAULT;
}

SerialSettings slot_settings(int slot)
{
    return {baud_rates[baud_index(slot)], radio_bits[slot], radio_stop[slot], radio_flow[slot] != 0};
}

// Opens the selected radio's port: 0, -1 for a radio without a port, or an
// errno value (with `why` telling the user which device and why).
int open_com_sub(Link& link, std::string& why)
{
    close_port(link);
    int slot = radio_select;
    int port = radio_com[slot];
    if (port == 0 || selected_driver().own_link) return -1;
    std::string path = serial_device_path(port);
    SerialOpenError error;
    std::unique_ptr<SerialDevice> device = open_serial_device(path, slot_settings(slot), error);
    packetndx = -1;
    delay1 = 32 >> baud_index(slot); // 32 at 300 baud, halving to 1 at 19200
    link.path = path;
    link.settings = slot_settings(slot);
    if (!device) {
        why = serial_open_error_text(path, error);
        link.open_pending = true;
        link.last_reopen = std::chrono::steady_clock::now();
        return error.code ? error.code : EIO;
    }
    if (!install_device(link, std::move(device))) {
        close_port(link);
        why = "Cannot read " + path + ": no thread could be started.";
        return EAGAIN;
    }
    return 0;
}

// Stands for a port that has gone away while it waits to be opened again:
// it keeps the port's handle, so the radio still has a port, and reads and
// writes as a gone port does.
class GonePort final : public SerialDevice {
public:
    explicit GonePort(int handle) : handle_(handle) {}
    int handle() const override { return handle_; }
    long read(uint8_t*, size_t) override { return -1; }
    bool wait_readable(int) override { return true; }
    long write(const uint8_t*, size_t) override { return -1; }
    bool drain(int) override { return true; }
    uint8_t modem_status() override { return 0; }
    bool output_held() override { return false; }
    uint32_t transmit_queue_count() override { return 0; }
    void discard_output() override {}

private:
    int handle_;
};

void set_gone_port(Link& link)
{
    stop_reader(link);
    std::lock_guard lock(link.device_lock);
    link.device = std::make_unique<GonePort>(int32_t(com_handle));
    write_queue_count = 0;
    link.port_gone = true;
}

// A port that went away (a USB adapter pulled out and plugged in again, a
// pseudo-terminal made anew behind the same link) is opened again, at most
// once every REOPEN_PERIOD; a failed try changes nothing the requests see.
// The gone device is closed at the first try: a USB adapter plugged in
// again gets its old device name only once nothing holds the old one.
void reopen_gone_port(Link& link)
{
    if (!link.port_gone || com_handle == 0 || !link.device) return;
    const auto now = std::chrono::steady_clock::now();
    if (link.last_reopen && now - *link.last_reopen < REOPEN_PERIOD) return;
    link.last_reopen = now;
    if (serial_read_thread != 0) set_gone_port(link); // the real device still has its reader
    SerialOpenError error;
    std::unique_ptr<SerialDevice> device = open_serial_device(link.path, link.settings, error);
    if (!device) return;
    // A port without a reader would never hear the radio: closed again, to
    // be tried once more.
    if (!install_device(link, std::move(device))) set_gone_port(link);
}

// A port that could not be opened when its radio was chosen (an adapter not
// yet plugged in, a simulator not yet started) is tried again; when it opens,
// the user is told and the radio's requests reach it from then on.
void retry_failed_open(Link& link)
{
    if (!link.open_pending) return;
    const auto now = std::chrono::steady_clock::now();
    if (link.last_reopen && now - *link.last_reopen < REOPEN_PERIOD) return;
    link.last_reopen = now;
    SerialOpenError error;
    std::unique_ptr<SerialDevice> device = open_serial_device(link.path, link.settings, error);
    if (!device) return;
    if (!install_device(link, std::move(device))) {
        close_port(link);
        link.open_pending = true;
        link.last_reopen = now;
        return;
    }
    link.open_pending = false;
    link.last_reopen.reset();
    display_message("Serial port " + link.path + " opened");
    window_port().post(Window::Main, UM_PORT_OPENED, 0, 0, link.path);
}

void serve_open(Link& link, serial_request& r)
{
    packetndx = -1;
    std::string why;
    if (open_com_sub(link, why) != 0 && radio_com[radio_select] != 0) {
        display_message(why);
        window_port().post(Window::Main, UM_PORT_OPEN_FAILED, 0, 0, why);
    }
    r.done.post();
}

// ---- one send or listen request ----

class Exchange {
public:
    Exchange(Link& link, serial_request& r)
        : link_(link), r_(r), fast_(link_pace == PACE_FAST), answer_only_(r.expect == EXPECT_ANSWER),
          expect_(answer_only_ ? 0 : r.expect), sending_(r.kind == SREQ_SEND),
          listening_(r.kind == SREQ_LISTEN || expect_ != 0 || (answer_only_ && fast_)), send_now_(sending_)
    {}

    void run()
    {
        next_pass_ = Clock::now();
        while (sending_ || listening_) {
            if (sending_ && send_now_) send_step();
            bool done = receive_step();
            if ((r_.kind == SREQ_LISTEN || answer_only_) && poll_count_ != 0) done = true;
            if (done && !gave_up_ && transmit_queue_stuck()) done = false;
            if (com_handle == 0) done = true;
            if (done) {
                finish();
                return;
            }
            if (!fast_) {
                os_sleep(POLL_MS);
                after_unfinished_pass();
                continue;
            }
            // The next pass comes when it would at the fixed pace; only a
            // resend (or giving up) waits for it here, as the bytes that come
            // meanwhile would be discarded. Otherwise the pass takes them
            // as they come.
            next_pass_ += std::chrono::milliseconds(POLL_MS);
            after_unfinished_pass();
            if (send_now_ || gave_up_) std::this_thread::sleep_until(next_pass_);
        }
    }

private:
    using Clock = std::chrono::steady_clock;

    void send_step()
    {
        read_ptr = int32_t(write_ptr); // unread input belongs to no one now
        packetndx = -1;
        serial_port_write();
        const int32_t wait = r_.post_delay > 0 ? r_.post_delay : 0;
        if (!fast_ || !link_.device) { // no port: the simulated radio takes a radio's time
            os_sleep(uint32_t(wait));
        } else {
            // A reply's first pass comes when it would after the fixed
            // pace's write pause and wait (a reply that is there earlier
            // ends it); with nothing to await the request ends at once.
            next_pass_ = Clock::now() + std::chrono::milliseconds(listening_ ? POLL_MS + wait : 0);
        }
        ++send_count_;
        send_now_ = false;
        resend_flag = 0;
        poll_count_ = 0;
    }

    // A port held by flow control (or a break) sends nothing for this try.
    void serial_port_write()
    {
        SerialDevice* device = link_.device.get();
        if (!device) return;
        bool held = true;
        for (int i = 0; i < 3 && held; ++i)
            if ((held = device->output_held())) os_yield();
        if (held) return;
        auto bytes = static_cast<const uint8_t*>(r_.data);
        size_t length = r_.length > 0 ? size_t(r_.length) : 0;
        const Clock::time_point begin = Clock::now();
        if (char_delay == 0) {
            device->write(bytes, length);
        } else {
            for (size_t i = 0; i < length; ++i) {
                device->write(bytes + i, 1);
                os_sleep(char_delay); // the radio's pause between characters
            }
        }
        if (!fast_) {
            if (char_delay == 0) os_sleep(POLL_MS);
            return;
        }
        // The bytes have left (or flow control holds them, which the passes
        // then see in the transmit queue).
        device->drain(POLL_MS + (r_.post_delay > 0 ? r_.post_delay : 0));
        write_queue_count = int32_t(device->transmit_queue_count());
        // A pseudo-terminal's drain returns at once, and an adapter's may
        // return while its own buffer still holds the bytes: the command
        // counts as sent only once its bytes have had their time on the
        // wire at the port's speed, after the command before it.
        const Clock::time_point arrived = std::max(begin, Clock::time_point(Clock::duration(link_.sent_until.load()))) +
                                          character_time(link_.settings) * length;
        link_.sent_until = arrived.time_since_epoch().count();
        std::this_thread::sleep_until(arrived);
    }

    // One pass over the ring. At the fixed pace it takes what the reader
    // left there; at the fast pace it also takes the bytes that come until
    // the pass's time (next_pass_), ending at once with a whole reply. A
    // pass that found no bytes counts towards a resend either way, so a
    // silent or slow radio meets the same time-outs at both paces.
    bool receive_step()
    {
        bool done = false;
        if (listening_) {
            os_yield();
            ++poll_count_;
        }
        bool seen = take_ring(done);
        while (fast_ && listening_ && !done && wait_for_bytes(next_pass_)) {
            take_ring(done);
            seen = true;
        }
        if (seen) poll_count_ = 0;
        if (done && fast_ && r_.kind == SREQ_SEND && (answer_only_ || selected_driver().answers_in_lines))
            drop_rest_of_answer();
        return done || !listening_;
    }

    // Fast pace: true once the ring holds bytes, false at `until` without.
    bool wait_for_bytes(Clock::time_point until)
    {
        for (;;) {
            link_.arrived.reset();
            if (read_ptr != write_ptr) return true;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0) return false;
            link_.arrived.wait(int32_t(left.count()));
        }
    }

    // The rest of an answer whose first reply ended the request: the bytes
    // that follow each other closely (three characters' time at the slot's
    // baud rate, at least 3 ms) are dropped, as the next command's send
    // drops unread input at the fixed pace; otherwise they would arrive
    // during the next request and could end it.
    void drop_rest_of_answer()
    {
        const int baud = baud_rates[baud_index(radio_select)];
        const auto gap = std::chrono::milliseconds(std::max(3, 30000 / baud));
        while (wait_for_bytes(Clock::now() + gap)) read_ptr = int32_t(write_ptr);
    }

    // Takes the bytes in the ring until one completes the request (`done`);
    // true when there were any.
    bool take_ring(bool& done)
    {
        if (read_ptr == write_ptr) return false;
        while (!done && read_ptr != write_ptr) {
            int r = read_ptr;
            uint8_t b = circ_buff[r];
            read_ptr = ring_next(r);
            done = take_byte(b);
        }
        return true;
    }

    // Feeds one byte to the packet reader; true when it completes the request.
    bool take_byte(uint8_t b)
    {
        int32_t ndx = packetndx + 1;
        if (ndx > HEXPACKET_LAST) {
            packetndx = -1; // an over-long reply is dropped
            return false;
        }
        hexpacket[ndx] = b;
        packetndx = ndx;
        if (selected_driver().packet() == 0) return false;
        packetndx = -1;
        if (resend_flag == 1) refused_ = true;
        bool complete =
            r_.kind == SREQ_LISTEN || expect_ == 0 || ((radio_return_data.flags & expect_) != 0 && resend_flag == 0);
        if (complete && comm_lost == 1) {
            display_message("Radio Link Re-established");
            comm_lost = 0;
        }
        return complete;
    }

    // True while the transmit queue holds bytes that do not move. After
    // tx_hold_limit ms of that the bytes are dropped (a command that went out
    // late would meet the radio in the middle of another exchange) and the
    // request may end.
    bool transmit_queue_stuck()
    {
        SerialDevice* device = link_.device.get();
        // At the fast pace the reader may sleep while nothing arrives: the
        // count is read here, not taken from its last look.
        if (fast_ && device) write_queue_count = int32_t(device->transmit_queue_count());
        int32_t before = write_queue_count;
        if (before == 0) return false;
        os_sleep(POLL_MS);
        if (fast_ && device) write_queue_count = int32_t(device->transmit_queue_count());
        if (write_queue_count != before) {
            held_since_.reset();
            return false;
        }
        auto now = std::chrono::steady_clock::now();
        if (!held_since_) held_since_ = now;
        if (now - *held_since_ < std::chrono::milliseconds(int32_t(tx_hold_limit))) return true;
        if (device) device->discard_output();
        return false;
    }

    void after_unfinished_pass()
    {
        if (poll_count_ >= SILENT_PASSES || resend_flag == 1) send_now_ = true;
        if (r_.kind != SREQ_SEND || send_count_ < MAX_SENDS) return;
        // Given up: the next pass ends the request whatever the queue holds.
        listening_ = false;
        send_now_ = false;
        gave_up_ = true;
        // A radio that answered with errors is there: it refused.
        if (refused_ || resend_flag == 1) {
            comm_refused = 1;
        } else {
            display_message("Radio Not Responding....");
            comm_lost = 1;
        }
    }

    void finish()
    {
        uint8_t expect = expect_;
        data_processed.reset();
        r_.done.post(); // the request belongs to the caller again
        if (expect != 0) data_processed.wait(DATA_PROCESSED_MS);
    }

    Link& link_;
    serial_request& r_;
    const bool fast_;        // PACE_FAST: wake on bytes, drain instead of fixed pauses
    const bool answer_only_; // EXPECT_ANSWER: the answer is taken, not awaited
    const uint8_t expect_;   // RR_* bits awaited
    bool sending_, listening_, send_now_;
    Clock::time_point next_pass_; // fast pace: when the pass after the current one is due
    bool gave_up_ = false;
    bool refused_ = false; // an answer of this request asked for a resend
    int send_count_ = 0;
    int poll_count_ = 0;
    std::optional<std::chrono::steady_clock::time_point> held_since_;
};

void serial_port_thread(Link* link)
{
    for (;;) {
        serial_request* r = nullptr;
        if (link->open_pending) {
            if (auto next = link->queue.read_for(POLL_MS)) r = *next;
            retry_failed_open(*link);
            if (!r) continue;
        } else {
            r = link->queue.read();
        }
        if (r->kind == SREQ_OPEN) {
            serve_open(*link, *r);
        } else if (r->kind == SREQ_CALL) {
            (*r->call)();
            r->done.post();
        } else {
            reopen_gone_port(*link);
            Exchange(*link, *r).run();
        }
    }
}

} // namespace

ThreadId start_serial_port_thread()
{
    std::lock_guard lock(start_lock);
    if (the_link.load(std::memory_order_acquire)) return serial_port_thread_id;
    auto* link = new Link;
    ThreadId id = os_start_thread([link] { serial_port_thread(link); });
    if (id == 0) {
        delete link;
        return 0;
    }
    serial_port_thread_id = id;
    the_link.store(link, std::memory_order_release);
    return id;
}

namespace {

// Hands `r` to the serial port thread and waits until it is finished.
int serve(serial_request& r)
{
    Link* link = the_link.load(std::memory_order_acquire);
    if (!link) {
        window_port().post(Window::Main, UM_SERIAL_QUEUE_FAILED, SREQ_NO_QUEUE);
        return SREQ_NO_QUEUE;
    }
    link->queue.write(&r);
    r.done.wait();
    return 0;
}

} // namespace

int serial_req(int32_t kind, const void* data, int32_t length, uint8_t expect, int32_t wait)
{
    if (wait != KEEP_WAIT) read_delay = wait;
    serial_request r;
    r.kind = kind;
    r.data = data;
    r.length = length;
    r.expect = expect;
    r.post_delay = read_delay;
    return serve(r);
}

int serial_call(const std::function<void()>& work)
{
    serial_request r;
    r.kind = SREQ_CALL;
    r.call = &work;
    return serve(r);
}

void reply_taken()
{
    data_processed.post();
}

void keep_wait(int32_t wait)
{
    read_delay = wait;
}

void fixed_pause(int32_t ms)
{
    if (link_pace != PACE_FAST && ms > 0) os_sleep(uint32_t(ms));
}

std::chrono::steady_clock::time_point last_command_arrival()
{
    Link* link = the_link.load(std::memory_order_acquire);
    using Clock = std::chrono::steady_clock;
    return link ? Clock::time_point(Clock::duration(link->sent_until.load())) : Clock::time_point{};
}

uint8_t serial_modem_status()
{
    Link* link = the_link.load(std::memory_order_acquire);
    if (!link) return 0;
    std::lock_guard lock(link->device_lock);
    return link->device ? link->device->modem_status() : 0;
}
