// Enciphers data into the ".scram" form that the game reads, with the key from the same
// setting (ZR_DATA_KEY or the built-in default). The salt comes from the data itself, so the
// output is the same on every run.
#pragma once

#include <cstddef>
#include <string>

// The enciphered bytes of a plaintext.
std::string encipher_scram(const void* data, size_t size);
// Writes them to a file; 1 when written whole.
int write_scram_file(const char* path, const void* data, size_t size);
