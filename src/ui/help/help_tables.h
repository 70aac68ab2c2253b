// SPDX-License-Identifier: GPL-3.0-or-later
// Which help panel belongs to which window and control: the help table
// (one entry per window, each naming its subtable of control ids and its
// extended-help panel) and the keys panel.
#pragma once

#include <vector>

constexpr int HELP_TABLE = 1000;
constexpr int HELP_KEYS_PANEL = 2200;
constexpr int HELP_FIRST_STEPS_PANEL = 2101; // trying the program without a receiver
constexpr int HELP_MAIN_WINDOW = 290;
constexpr int HELP_SPECTRUM_WINDOW = 243;
constexpr int HELP_NOTEBOOK_WINDOW = 320;

struct help_subitem {
    int id;    // control or menu id
    int panel; // help panel
};

struct help_table_entry {
    int window;                             // window id
    int subtable;                           // subtable id
    int extended_panel;                     // extended help of the window
    const std::vector<help_subitem>* items; // the subtable
};

const std::vector<help_table_entry>& help_table();
// The entry of a window id, or null.
const help_table_entry* help_window(int window);
// The panel of control `id` in the subtable of `window`; 0 when none.
int help_panel(int window, int id);
// Every panel the tables and the keys help name, ascending, once each.
std::vector<int> help_panel_ids();
