/*
 * Makes damaged copies of a valid file from a seeded generator. A quarter of the requested count
 * are prefixes of the file, and a loop then fills up the list with copies that each get one
 * randomly chosen kind of damage. For text, the places of the numbers are found once in the valid
 * file and serve every later number swap.
 */
#include "support/hostile_bytes.h"

#include <cctype>
#include <cstring>
#include <random>

namespace {

// Not-a-number and infinities, values past float's range or near its ends, and integers at and
// just past the 32-bit limits.
const char* const hostile_numbers[] = {"nan", "-nan", "inf", "-inf", "1e39", "-1e39", "1e300",
    "3.4e38", "-1", "-2147483648", "2147483647", "2147483648", "4294967295", "99999999999999999999",
    "0", "-0", "65536", "1e-45"};

// Start and length of each run of number characters in the text.
std::vector<std::pair<size_t, size_t>> number_spans(const std::string& text)
{
    std::vector<std::pair<size_t, size_t>> spans;
    for (size_t i = 0; i < text.size();) {
        if (isdigit((unsigned char)text[i]) || text[i] == '-' || text[i] == '.') {
            size_t j = i;
            while (j < text.size() && (isdigit((unsigned char)text[j]) || strchr("-.+eE", text[j])))
                j++;
            // A run starts at a digit, minus or point but may go on with signs and exponents: "x
            // -1.5e3 7" gives {2, 6} and {9, 1}. A lone hyphen counts as a run too.
            spans.push_back({i, j - i});
            i = j;
        } else {
            i++;
        }
    }
    return spans;
}

} // namespace

std::vector<std::string> hostile_variants(
    const std::string& valid, uint32_t seed, int count, bool text)
{
    // The standard fixes this generator's sequence, so a failing variant can be made again from
    // its seed. Adding or reordering calls to random() changes the variants that follow.
    std::mt19937 random(seed);
    std::vector<std::string> variants;
    std::vector<std::pair<size_t, size_t>> spans =
        text ? number_spans(valid) : std::vector<std::pair<size_t, size_t>>();
    int truncations = count / 4;
    for (int k = 0; k < truncations && k < (int)valid.size(); k++) {
        // The first twelve cuts keep 0 to 11 bytes, to hit the header checks; later ones fall
        // anywhere short of the full length. With count 100 and a long file that is 12 short cuts
        // and 13 random ones.
        size_t length = k < 12 ? (size_t)k : random() % valid.size();
        variants.push_back(valid.substr(0, length));
    }
    while ((int)variants.size() < count) {
        std::string bytes = valid;
        int kind = random() % (text ? 6 : 4);
        // An empty file can only grow: the other kinds draw positions modulo the size, which would
        // divide by zero.
        if (bytes.empty())
            kind = 3;
        size_t at = bytes.empty() ? 0 : random() % bytes.size();
        if (kind == 0) {
            for (int n = 1 + random() % 4; n > 0; n--)
                bytes[random() % bytes.size()] ^= (char)(1 << (random() % 8));
        } else if (kind == 1) {
            // Overwrites up to 16 bytes, clipped at the end; about one in three gets a random
            // value instead of the fill.
            size_t run = 1 + random() % 16;
            unsigned char fill = random() % 2 ? 0xFF : (unsigned char)random();
            for (size_t i = at; i < at + run && i < bytes.size(); i++)
                bytes[i] = (char)(random() % 3 ? fill : random());
        } else if (kind == 2) {
            size_t run = 1 + random() % 64;
            bytes.insert(at, bytes.substr(at, run));
        } else if (kind == 3) {
            bytes.insert(at, std::string(1 + random() % 8, (char)random()));
        } else if (kind == 5) {
            // One number in eight across the whole text, from the back so offsets hold.
            for (size_t s = spans.size(); s-- > 0;) {
                if (random() % 8 == 0)
                    bytes.replace(spans[s].first, spans[s].second,
                        hostile_numbers[random() %
                            (sizeof hostile_numbers / sizeof *hostile_numbers)]);
            }
        } else if (!spans.empty()) {
            // The spans are offsets in the valid text. A swap of another length shifts what
            // follows, so a later swap may land beside its number; the size check keeps it inside
            // the string.
            for (int n = 1 + random() % 3; n > 0; n--) {
                size_t s = random() % spans.size();
                const char* number =
                    hostile_numbers[random() % (sizeof hostile_numbers / sizeof *hostile_numbers)];
                if (spans[s].first + spans[s].second <= bytes.size())
                    bytes.replace(spans[s].first, spans[s].second, number);
            }
        }
        variants.push_back(bytes);
    }
    return variants;
}
