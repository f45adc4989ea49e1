// Hexadecimal text: digests in check lists and the data key setting.
#pragma once

// The value of a hexadecimal digit of either case, or -1.
int hex_digit_value(char c);
