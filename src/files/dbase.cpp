// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/dbase.h"

#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "core/window_port.h"
#include "files/dbase_table.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

Shared<ThreadId> dbase_thread_id;
Shared<ThreadId> search_thread_id;
Shared<uint32_t> dbase_error_pause_ms{1500};

namespace {

std::string with_name(const char* format, const std::string& name)
{
    char text[FILE_NAME_LEN + 64];
    std::snprintf(text, sizeof text, format, name.c_str());
    return text;
}

// Reads the file; the error text, or "" when it is ready for look-ups.
std::string load(dbase_table& db, const std::string& name)
{
    if (!db.open(name.c_str())) return with_name("DBASE file %s failed to open!", name);
    if (!db.read_layout()) return "DBASE file does not have correct Format!";
    if (!db.allocate()) return "Cannot Allocate DBASE buffer!";
    display_message("reading DBASE file into buffers..");
    db.read_records();
    if (db.records() < db.layout().claimed) {
        char note[FILE_NAME_LEN + 96];
        std::snprintf(note, sizeof note, "DBASE file %s is cut short: %u of %u records read..", name.c_str(),
                      unsigned(db.records()), unsigned(db.layout().claimed));
        display_message(note);
    }
    return {};
}

// The error is shown slowly, box first, then the message line; only then may
// another database be opened.
void error_ending(const std::string& text)
{
    uint32_t pause = dbase_error_pause_ms;
    os_sleep(pause);
    post_main(UM_SHOW_ERROR, text);
    os_sleep(pause);
    display_message(text);
    os_sleep(pause);
    dbase_closed.post();
    os_sleep(pause);
}

void look_up(const dbase_table& db, int channel)
{
    // find never matches 0, so a channel emptied since the request was made
    // gets nothing; nor does one whose frequency changes during the look-up.
    uint32_t freq = frequency[channel];
    std::string text = db.description(db.find(freq));
    if (text.empty() || frequency[channel] != freq) return;
    svcenter(service[channel], text.c_str());
    if (channel == first_dply) post_main(UM_SHOW_TABLES);
}

void serve(const dbase_table& db)
{
    for (;;) {
        uint32_t request = dbase_queue.read();
        if (request >= uint32_t(CHANNEL_COUNT)) return;
        std::printf("got request bufmax=%li index=%i\n", long(db.records()), int(request));
        look_up(db, int(request));
    }
}

// No database named, or the default one not in the starting folder: the
// look-ups are simply not there, which is no error.
bool not_configured(const std::string& name)
{
    return name.empty() || (name == DEFAULT_DBASE_NAME && access(name.c_str(), F_OK) != 0 && errno == ENOENT);
}

} // namespace

void open_dbase(const std::string& name)
{
    post_main(UM_DBASE_MENUS_OFF);
    if (not_configured(name)) {
        post_main(UM_DBASE_MENU_ON);
        display_message("No service database: File > New DBASE file or Parms names one");
        dbase_queue.close();
        dbase_closed.post();
        return;
    }
    std::string error;
    {
        dbase_table db;
        error = load(db, name);
        post_main(UM_DBASE_MENU_ON);
        if (error.empty()) {
            display_message("DBASE file buffer read complete..");
            post_main(UM_SERVICE_SEARCH_ON);
            db.close_file_if_done();
            serve(db);
        }
    }
    dbase_queue.close();
    if (!error.empty()) {
        error_ending(error);
        return;
    }
    dbase_closed.post();
}

ThreadId start_dbase_thread()
{
    // Claimed here rather than in the thread: a close request or a second
    // start that comes before the thread runs must find the database busy.
    if (dbase_closed.reset() == 0) return 0;
    dbase_queue.open();
    std::string name = dbfiledlg.name;
    ThreadId id = os_start_thread([name] { open_dbase(name); });
    if (id == 0) {
        dbase_queue.close();
        dbase_closed.post();
    }
    dbase_thread_id = id;
    return id;
}

ThreadId new_dbase_file(int32_t wait_ms)
{
    dbase_queue.write(DBASE_CLOSE_REQUEST);
    if (!dbase_closed.wait(wait_ms)) {
        window_port().message_box("Cannot Close Current Dbase!", "ERROR", MessageBoxStyle::Warning);
        return 0;
    }
    return start_dbase_thread();
}

std::string dbase_create_empty(const std::string& path)
{
    // A dBASE III header: no records, a 97-byte header of two character
    // fields, records of 1 + 10 + 79 bytes; then the end-of-file mark.
    unsigned char bytes[32 + 2 * 32 + 2] = {0x03};
    bytes[8] = 32 + 2 * 32 + 1;
    bytes[10] = 1 + 10 + 79;
    const struct {
        const char* name;
        unsigned char length;
    } fields[] = {{"FREQUENCY", 10}, {"DESCRIPT", 79}};
    for (int f = 0; f < 2; ++f) {
        unsigned char* d = bytes + 32 + 32 * f;
        std::memcpy(d, fields[f].name, std::strlen(fields[f].name));
        d[11] = 'C';
        d[16] = fields[f].length;
    }
    bytes[sizeof bytes - 2] = 0x0D;
    bytes[sizeof bytes - 1] = 0x1A;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return "Cannot create " + path + ": " + std::strerror(errno);
    const bool written = ::write(fd, bytes, sizeof bytes) == ssize_t(sizeof bytes);
    const int write_errno = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        return "Cannot write " + path + ": " + std::strerror(written ? errno : write_errno);
    }
    return {};
}

void all_svc()
{
    if (!dbase_queue.is_open()) return;
    display_message("updating service data..");
    for (int c = 0; c < CHANNEL_COUNT; ++c)
        if (frequency[c] != 0 && service[c].load() == nullptr) dbase_queue.write(uint32_t(c));
    os_sleep(100);
    display_message("service data update complete..");
}

ThreadId start_service_search()
{
    ThreadId id = os_start_thread(all_svc);
    search_thread_id = id;
    return id;
}
