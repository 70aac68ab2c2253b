// SPDX-License-Identifier: GPL-3.0-or-later
// Empty tables, a recording window port and a fresh working directory for
// the frequency file tests.
#pragma once

#include "core/freqtext.h"
#include "core/messages.h"
#include "core/state.h"
#include "files/freqfile.h"
#include "support/recorder.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class FreqFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(svc_heap_create());
        init_scan_data(CHANNEL_COUNT);
        init_state_values();
        clear_banks();
        old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir.dir());
    }
    void TearDown() override { std::filesystem::current_path(old_cwd); }

    // Writes `text` to `name` in the working directory and reads it.
    int read(const std::string& text, const std::string& name = "in.frq")
    {
        write_whole_file(name, text);
        return readfile(name.c_str());
    }
    // "title|text" of every message box, in order.
    std::vector<std::string> boxes() const
    {
        std::vector<std::string> out;
        for (const Recorded& r : rec.all())
            if (r.kind == Recorded::Box) out.push_back(r.text);
        return out;
    }

    TempDir dir;
    Recorder rec;
    std::filesystem::path old_cwd;
};
