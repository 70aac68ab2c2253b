// SPDX-License-Identifier: GPL-3.0-or-later
#include "program/recording.h"

#include "core/recording.h"
#include "files/activity_writer.h"
#include "files/audio_recorder.h"

#include <memory>

namespace {

// Window thread.
std::unique_ptr<AudioRecording> program_recording;
// Describes the running recording, and means something only while program_recording is set.
recording_settings running_settings;

} // namespace

void apply_recording_settings()
{
    const recording_settings wanted = profile_recording_settings(host_station_name());
    // Unchanged settings leave a break being recorded alone.
    if (record_audio && program_recording && wanted == running_settings) return;
    // The old recording ends before the new one is made; assigning over it would build the new one
    // while the old still ran.
    stop_recording();
    if (!record_audio) return;
    program_recording = std::make_unique<AudioRecording>(wanted);
    running_settings = wanted;
}

void stop_recording()
{
    program_recording.reset();
}
