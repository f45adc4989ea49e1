// The part models and textures every row of the bike table names.
#pragma once

// folder is the data folder, without a trailing '/'. 1 when every file was written.
int write_bike_assets(const char* folder);
