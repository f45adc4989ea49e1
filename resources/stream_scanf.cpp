// stream_scanf: conversions d i o x X f s c [ n %, widths, '*' and the size letters h l L q.
// Characters are looked at through the stream's pushed-back slot, so each passes once.
#include "resources/stream_scanf.h"

#include <cstdarg>
#include <cstdint>

// Reads fields from a stream by a format and stores them through the caller's pointers.
// stream_scanf opens the argument list and scan walks the format, calling the integer and float
// converters and handling text, scansets and counts in its own switch. All of them read through
// peek and take, which share the stream's pushed_back slot: peek shows a character and take uses
// it up. One character is the whole look-ahead, so a field that fails does not give back what it
// took; the character that stopped it stays for the next read.
const int no_width = 1000000;
// Decimal exponents beyond this give infinity or zero anyway; the clamp keeps the
// accumulator from overflowing on hostile input.
const int max_decimal_exponent = 100000;

// Fills the slot if it is empty and shows what it holds. A negative value means both an empty slot
// and the end of the data, so at the end another peek asks stream_getc again.
static int peek(stream* s)
{
    if (s->pushed_back < 0)
        s->pushed_back = stream_getc(s);
    return s->pushed_back;
}

// Must come after a peek: it empties the slot but reads nothing from the stream itself.
static void take(stream* s) { s->pushed_back = -1; }

// A fixed set, whatever the locale. The negative end of data is not in it, which is what stops
// skip_space there.
static int is_space(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

static void skip_space(stream* s)
{
    while (is_space(peek(s)))
        take(s);
}

// Letters count on from 10 in either case, so 'f' and 'F' give 15. Anything else, the end of the
// data included, gives 99, above the bases used here, so the single test d >= base ends a number.
static int digit_value(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return 99;
}

// Takes a leading '+' or '-' and sets *negative for '-'. Returns the characters taken (0 or 1),
// or -1 when the data has ended.
static int take_sign(stream* s, int* negative)
{
    int c = peek(s);
    *negative = c == '-';
    if (c == '-' || c == '+') {
        take(s);
        return 1;
    }
    return c < 0 ? -1 : 0;
}

// 1 converted, 0 no number, -1 the data ended at the first character. Base 0 takes the base
// from the number's prefix. The width counts sign and prefix.
static int integer_conversion(stream* s, int base, int width, int32_t* value)
{
    int negative;
    // The sign uses up one character of the width. Past a sign the end of the data no longer gives
    // -1: a lone "-" has no digits and gives 0.
    int taken = take_sign(s, &negative);
    if (taken < 0)
        return -1;
    int digits = 0;
    if (base == 0) {
        int c = taken < width ? peek(s) : -1;
        if (c >= '1' && c <= '9') {
            base = 10;
        } else if (c == '0') {
            // The zero is taken before the next character is known, so it counts as a digit at
            // once: "0" alone, or cut off there by the width, is octal zero.
            take(s);
            taken++;
            digits = 1;
            base = 8;
            c = taken < width ? peek(s) : -1;
            if (c == 'x' || c == 'X') {
                take(s);
                taken++;
                // Now the zero belongs to the prefix, so a hex digit must follow; without one the
                // result is 0 and both characters are used up.
                digits = 0;
                base = 16;
            }
        } else {
            return 0;
        }
    }
    // Unsigned, so a number that is too long wraps modulo 2^32 instead of overflowing: 4294967295
    // is stored as -1.
    uint32_t accumulated = 0;
    while (taken < width) {
        int d = digit_value(peek(s));
        // The character that does not fit stays in the slot: with %i, "089" converts to 0 and
        // leaves "89" for the next field.
        if (d >= base)
            break;
        take(s);
        taken++;
        digits++;
        accumulated = accumulated * (uint32_t)base + (uint32_t)d;
    }
    if (!digits)
        return 0;
    *value = (int32_t)(negative ? 0u - accumulated : accumulated);
    return 1;
}

// 10^(2^k) for k = 0..12, the factors of the decimal scaling.
static const long double decimal_powers[13] = {
    1e1L, 1e2L, 1e4L, 1e8L, 1e16L, 1e32L, 1e64L, 1e128L, 1e256L, 1e512L, 1e1024L, 1e2048L, 1e4096L};

// p must not be negative. Whole 4096s come off first, then each set bit brings its factor: 13 is
// 1e8 * 1e4 * 1e1, and 5000 is 1e4096 times the factors for 512, 256, 128 and 8.
static long double power_of_ten(int p)
{
    long double power = 1;
    for (; p > 4095; p -= 4096)
        power *= decimal_powers[12];
    for (int k = 0; k < 12; k++)
        if (p & (1 << k))
            power *= decimal_powers[k];
    return power;
}

// 1 converted, 0 no number, -1 the data ended at the first character; never takes more
// characters than the width.
static int float_conversion(stream* s, int width, long double* value)
{
    int negative;
    int taken = take_sign(s, &negative);
    if (taken < 0)
        return -1;
    // The digits are gathered as one whole number and the point only lowers the exponent: "12.5e1"
    // gives mantissa 125 and exponent -1, the "e1" brings the exponent to 0, and the result is
    // 125.
    long double mantissa = 0;
    int exponent = 0;
    int seen = 0;
    int point = 0;
    for (; taken < width; taken++) {
        int c = peek(s);
        if (c >= '0' && c <= '9') {
            mantissa = mantissa * 10 + (c - '0');
            if (point && exponent > -max_decimal_exponent)
                exponent--;
        } else if (c == '.' && !point) {
            point = 1;
        } else {
            break;
        }
        seen = 1;
        take(s);
    }
    // Once taken, the 'e' cannot go back, so "1e" without digits after it still converts to 1 and
    // the 'e' is used up.
    if (taken < width && (peek(s) == 'e' || peek(s) == 'E')) {
        take(s);
        taken++;
        int exponent_negative = 0;
        int c = taken < width ? peek(s) : -1;
        if (c == '-' || c == '+') {
            exponent_negative = c == '-';
            take(s);
            taken++;
        }
        int written = 0;
        for (; taken < width && peek(s) >= '0' && peek(s) <= '9'; taken++) {
            written = written * 10 + (peek(s) - '0');
            // Clamped after each digit, so the next step reaches 1000009 at most and fits an int.
            if (written > max_decimal_exponent)
                written = max_decimal_exponent;
            take(s);
        }
        exponent += exponent_negative ? -written : written;
    }
    if (!seen)
        return 0;
    // The fraction's digits and the written exponent can add up to twice the limit, so the sum is
    // clamped again. This also holds power_of_ten to 24 rounds of its 4096 loop.
    if (exponent > max_decimal_exponent)
        exponent = max_decimal_exponent;
    if (exponent < -max_decimal_exponent)
        exponent = -max_decimal_exponent;
    long double power = power_of_ten(exponent < 0 ? -exponent : exponent);
    long double result = exponent >= 0 ? mantissa * power : mantissa * (1 / power);
    *value = negative ? -result : result;
    return 1;
}

// Parses the scanset after '['; returns the format position after its ']', or null when
// the format ends inside the set.
static const char* parse_scanset(const char* f, bool member[256])
{
    bool complement = false;
    if (*f == '^') {
        complement = true;
        f++;
    }
    bool set[256] = {};
    const char* first = f;
    // A ']' straight after the '[' or the '^' is a member and not the end, so "[]a]" holds ']' and
    // 'a'.
    for (; *f && (*f != ']' || f == first); f++) {
        unsigned char low = (unsigned char)*f;
        // A '-' makes a range only with a character on both sides; in "[a-]" it stands for itself.
        // A backward range such as "z-a" adds nothing.
        if (f[1] == '-' && f[2] && f[2] != ']') {
            unsigned char high = (unsigned char)f[2];
            // An int counter, because an unsigned char could not pass 255 and a range ending there
            // would loop forever.
            for (int c = low; c <= high; c++)
                set[c] = true;
            f += 2;
        } else {
            set[low] = true;
        }
    }
    if (!*f)
        return nullptr;
    for (int c = 0; c < 256; c++)
        member[c] = set[c] != complement;
    return f + 1;
}

// Pointers are drawn from args in format order and a suppressed field draws none. Fields stored
// before a failure keep their new values.
static int scan(stream* s, const char* format, va_list args)
{
    int stored = 0;
    // position counts the characters fetched; one still in the slot is fetched but not used, so it
    // is left out. %n subtracts this starting point.
    int64_t base = (int64_t)s->position - (s->pushed_back >= 0 ? 1 : 0);
    // The end of the data before a field gives the count so far, or -1 when nothing was stored.
    auto end_of_data = [&]() { return stored > 0 ? stored : -1; };

    for (const char* f = format; *f; f++) {
        if (is_space((unsigned char)*f)) {
            skip_space(s);
            continue;
        }
        if (*f != '%') {
            // The end of the data is a mismatch too, since peek is then negative. A character that
            // differs stays in the slot.
            if (peek(s) != (unsigned char)*f)
                return -1;
            take(s);
            continue;
        }
        int width = 0;
        int suppress = 0;
        int half = 0;
        int precision = 0; // 0 float, 1 double, 2 extended
        // Width, '*' and size letters may come in any order. One 'l' asks for a double, two for a
        // long double; the integer conversions heed only 'h'.
        for (f++;; f++) {
            if (*f >= '0' && *f <= '9') {
                width = width * 10 + (*f - '0');
                // Held here so a long run of digits cannot overflow. A missing width, or 0,
                // becomes the same value below.
                if (width > no_width)
                    width = no_width;
            } else if (*f == '*') {
                suppress = 1;
            } else if (*f == 'h') {
                half = 1;
            } else if (*f == 'l') {
                precision = precision ? 2 : 1;
            } else if (*f == 'L' || *f == 'q') {
                precision = 2;
            } else {
                break;
            }
        }
        if (width == 0)
            width = no_width;
        switch (*f) {
        case 'd':
        case 'i':
        case 'o':
        case 'x':
        case 'X': {
            skip_space(s);
            if (peek(s) < 0)
                return end_of_data();
            int number_base = *f == 'd' ? 10 : *f == 'i' ? 0 : *f == 'o' ? 8 : 16;
            int32_t value;
            int result = integer_conversion(s, number_base, width, &value);
            if (result < 0)
                return end_of_data();
            if (result == 0)
                return stored;
            if (!suppress) {
                if (half)
                    *va_arg(args, int16_t*) = (int16_t)value;
                else
                    *va_arg(args, int32_t*) = value;
                stored++;
            }
            break;
        }
        case 'f': {
            skip_space(s);
            if (peek(s) < 0)
                return end_of_data();
            long double value;
            int result = float_conversion(s, width, &value);
            if (result < 0)
                return end_of_data();
            if (result == 0)
                return stored;
            if (!suppress) {
                if (precision == 0)
                    *va_arg(args, float*) = (float)value;
                else if (precision == 1)
                    *va_arg(args, double*) = (double)value;
                else
                    *va_arg(args, long double*) = value;
                stored++;
            }
            break;
        }
        case 's': {
            skip_space(s);
            if (peek(s) < 0)
                return end_of_data();
            // The buffer needs room for width characters and the closing zero.
            char* out = suppress ? nullptr : va_arg(args, char*);
            int n = 0;
            // The first character is already known to be neither a space nor the end, so it is
            // taken without a test.
            do {
                if (out)
                    out[n] = (char)peek(s);
                take(s);
                n++;
            } while (n < width && peek(s) >= 0 && !is_space(peek(s)));
            if (out) {
                out[n] = 0;
                stored++;
            }
            break;
        }
        case 'c': {
            char* out = suppress ? nullptr : va_arg(args, char*);
            // No spaces are skipped and no closing zero is added. When the data ends part way, the
            // characters read so far are in the buffer but the field is not counted.
            int count = width == no_width ? 1 : width;
            for (int n = 0; n < count; n++) {
                int c = peek(s);
                if (c < 0)
                    return end_of_data();
                if (out)
                    out[n] = (char)c;
                take(s);
            }
            if (out)
                stored++;
            break;
        }
        case '[': {
            bool member[256];
            const char* after = parse_scanset(f + 1, member);
            if (!after)
                return stored;
            // Back onto the ']', because the outer loop's f++ then steps past it.
            f = after - 1;
            if (peek(s) < 0)
                return end_of_data();
            char* out = suppress ? nullptr : va_arg(args, char*);
            int n = 0;
            // Spaces are not skipped first, unlike %s. The end is tested before member is indexed,
            // as peek is negative there.
            while (n < width && peek(s) >= 0 && member[peek(s)]) {
                if (out)
                    out[n] = (char)peek(s);
                take(s);
                n++;
            }
            // An empty match ends the call and leaves the buffer untouched, without even a closing
            // zero.
            if (n == 0)
                return stored;
            if (out) {
                out[n] = 0;
                stored++;
            }
            break;
        }
        case 'n': {
            // After %d has read "12 " from the start, position is 3 and the space is in the slot,
            // so this gives 3 - 1 - 0 = 2. The result is not counted as a stored field.
            int64_t taken = (int64_t)s->position - (s->pushed_back >= 0 ? 1 : 0) - base;
            if (!suppress) {
                if (half)
                    *va_arg(args, int16_t*) = (int16_t)taken;
                else
                    *va_arg(args, int32_t*) = (int32_t)taken;
            }
            break;
        }
        case '%':
            if (peek(s) != '%')
                return -1;
            take(s);
            break;
        // Also reached when the format ends inside a conversion; returning keeps the loop's f++
        // from stepping past the closing zero.
        default:
            return stored;
        }
    }
    return stored;
}

int stream_scanf(stream* s, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = scan(s, format, args);
    va_end(args);
    return result;
}
