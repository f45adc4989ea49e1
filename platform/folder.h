// Folder creation for writers that must make a file's missing parents.
#pragma once

// Creates the folder and every missing parent; 1 when it exists afterwards, else 0.
int create_folders(const char* path);
