// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/pulse_server.h"

#include "support/radiosim.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

// The shell's newline is cut off, so the result can be passed on as a program path. Empty stands
// for "not found".
std::string which(const std::string& tool)
{
    int status;
    std::string path = run_command("command -v " + tool, status);
    while (!path.empty() && path.back() == '\n') path.pop_back();
    return status == 0 ? path : "";
}

// atof skips the blanks after the label: "Maximum amplitude:     0.500" gives 0.5. A missing label
// gives -1, which no real amplitude can be mistaken for.
double number_after(const std::string& text, const std::string& label)
{
    size_t at = text.find(label);
    if (at == std::string::npos) return -1;
    return std::atof(text.c_str() + at + label.size());
}

} // namespace

// socket_ is built from dir_, not from the parameter, which has been moved from by then. This
// relies on dir_ being declared before socket_.
PulseServer::PulseServer(std::string dir) : dir_(std::move(dir)), socket_(dir_ + "/pulse.socket") {}

PulseServer::~PulseServer()
{
    player_.reset();
    kill();
}

std::vector<std::string> PulseServer::env() const
{
    // Its own home, runtime and configuration folders: nothing of the
    // user's desktop server is touched.
    return {"HOME=" + dir_, "XDG_RUNTIME_DIR=" + dir_, "XDG_CONFIG_HOME=" + dir_ + "/config",
            "PULSE_SERVER=" + address()};
}

bool PulseServer::start(std::string& why)
{
    const std::string pulseaudio = which("pulseaudio");
    if (pulseaudio.empty() || which("pactl").empty() || which("paplay").empty() || which("sox").empty()) {
        why = "pulseaudio, pulseaudio-utils or sox is not installed";
        return false;
    }
    std::filesystem::create_directories(dir_ + "/config");
    std::remove(socket_.c_str()); // left by a server killed before
    server_ = std::make_unique<ChildProcess>();
    // -n: no default configuration, so no sound card and no desktop modules;
    // anonymous access on our own socket, as root also (with a warning).
    if (!server_->start(pulseaudio,
                        {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--log-level=error", "-L",
                         "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1", "-L",
                         "module-null-sink sink_name=kestravo_test rate=16000 channels=1"},
                        env(), dir_ + "/pulseaudio.out")) {
        why = "pulseaudio did not start";
        return false;
    }
    // Starts as a failure, so that only a pactl run that succeeded counts as an answer.
    int status = 1;
    bool up = wait_until(
        [&] {
            // The variable in front of the command makes pactl ask this server and not the user's.
            // Only its exit status matters, so its output is thrown away.
            run_command("PULSE_SERVER=" + address() + " pactl info >/dev/null 2>&1", status);
            return status == 0 || server_->wait(0) != -1;
        },
        10000);
    // The wait also ends when wait(0) gives something other than -1, so `up` alone does not prove
    // that the server answered.
    if (!up || status != 0) {
        int status2;
        why = "pulseaudio did not answer: " + run_command("cat " + dir_ + "/pulseaudio.out", status2);
        kill();
        return false;
    }
    return true;
}

void PulseServer::kill()
{
    // The player is a client of the server, so it goes first.
    player_.reset();
    server_.reset(); // SIGKILL and wait
}

bool PulseServer::play_tone(int seconds, std::string& why)
{
    const std::string tone = dir_ + "/tone.wav";
    int status;
    // 16000 Hz and one channel match the null sink, so the tone needs no conversion. At volume 0.5
    // the file's peak is about 0.5.
    std::string out = run_command(
        "sox -n -r 16000 -c 1 -b 16 " + tone + " synth " + std::to_string(seconds) + " sine 440 vol 0.5 2>&1", status);
    if (status != 0) {
        why = "sox could not make a tone: " + out;
        return false;
    }
    // Replaces the player of an earlier call, so the object holds one player at a time. Success
    // below means that paplay was started, not that the tone has ended.
    player_ = std::make_unique<ChildProcess>();
    if (!player_->start(which("paplay"), {"--device=kestravo_test", tone}, env(), dir_ + "/paplay.out")) {
        why = "paplay did not start";
        return false;
    }
    return true;
}

double audio_seconds(const std::string& path)
{
    int status;
    std::string out = run_command("soxi -D '" + path + "' 2>&1", status);
    // -1 marks a failure, since 0 is a possible length.
    return status == 0 ? std::atof(out.c_str()) : -1;
}

double audio_peak(const std::string& path)
{
    int status;
    // sox prints the stat figures on standard error, so that stream has to be captured; -n means
    // no output file is written.
    std::string out = run_command("sox '" + path + "' -n stat 2>&1", status);
    return status == 0 ? number_after(out, "Maximum amplitude:") : -1;
}
