// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the program: start-up, the main window's message loop, shutdown.
#pragma once

int run_kestravo(int argc, char** argv);
