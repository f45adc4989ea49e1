// The configuration file "@config" in the per-user folder: the player's settings from one run
// to the next, one key=value line per setting record (the bike setup's block among them). Read
// once at start-up, written whole at shutdown.
#pragma once

struct setting_key;

// The configuration's keys in the order they are written, then the two that are only read;
// ended by a null key.
extern const setting_key config_keys[];

// Reads "@config" into the settings; without one every setting keeps its default.
void read_config();
// Writes every setting to "@config", whole or not at all (the old file stays, one line is logged
// and one on standard error names the file and why). 1 when saved.
int write_config();
// Offers one key and value of the configuration to the settings.
void read_config_line(const char* key, const char* value);
