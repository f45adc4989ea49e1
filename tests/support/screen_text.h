// Reading what the running game shows in its message overlay: a line of text looked for among
// the overlay's lines of a captured screen (capture_screen, program_run.h), by its likeness
// to the same text drawn by the game's own text code.
#pragma once
#include <string>
#include <vector>

#include "support/program_run.h"

// 1 when one of the lines of the statistics overlay on a 1024 x 1024 screen of the game begins
// with this text (the statistics lines and the console lines share the first lines; over an
// open page the console lines stand below its rows).
int overlay_shows(const screen_picture& screen, const std::string& text);
// Screens of the display until one shows every text in its overlay, up to seconds; whether one
// did, that screen in *shown when asked.
bool wait_for_overlay(const std::string& display, const std::vector<std::string>& texts,
    double seconds, screen_picture* shown = nullptr);
