// Where the game's folders are on this system: the user's data folder and the running
// executable's folder; and showing a folder to the player in the desktop's file manager.
#pragma once

#include <string>

// The user's data folder ($XDG_DATA_HOME, else ~/.local/share), without a trailing '/';
// empty when neither can be found.
std::string user_data_base_folder();
// The folder holding the running executable, without a trailing '/'; empty on failure.
std::string executable_folder();
// Opens a folder in the desktop's file manager (xdg-open); 1 when the opener was started.
int show_folder_in_desktop(const char* path);
