// Bike graphics beyond each bike's own: a texture variant that brings its own plastics (variant
// part models).
#pragma once

// The variant's texture; its part models are the bike's with "-red" before ".qm".
extern const char* const sample_bike_variant;
// The plate colours its picture's text asks for.
extern const unsigned char sample_variant_plate_background[3];
extern const unsigned char sample_variant_plate_digits[3];

// folder is the data folder, without a trailing '/'; the bikes' own models must be written.
// 1 when every file was written.
int write_bike_variants(const char* folder);
