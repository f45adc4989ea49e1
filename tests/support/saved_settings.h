// Every setting of the configuration file and the bike setup (the records of both tables, the
// numbered gates and server history, the configured track and the Track choice), saved when the
// record is made and put back when it goes. The test programs keep one for each test, so no
// test sees another's settings, whatever the filter, repetition or order.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "race/settings.h"

struct setting_key;

struct saved_settings {
    saved_settings();
    ~saved_settings();
    saved_settings(const saved_settings&) = delete;
    saved_settings& operator=(const saved_settings&) = delete;

  private:
    struct saved_record {
        const setting_key* key;
        std::string bytes; // the record's own bytes, or a text field's text
        int cursor, insert;
    };
    std::vector<saved_record> records;
    std::array<choice_widget, gate_choice_count> gates;
    std::array<std::array<char, server_history_size>, server_history_count> history;
    choice_widget track;
    const char* track_name;
};
