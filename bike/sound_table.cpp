// Reading "SOUNDTABLE" files and their raw 16-bit samples, and the two built-in tables.
#include "bike/sound_table.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/growable_array.h"
#include "platform/memory.h"
#include "resources/angles.h"
#include "resources/console.h"
#include "resources/intern.h"
#include "resources/stream.h"
#include "resources/stream_scanf.h"

// Turns a text table file into a grid of cells, each with a row value, a column value, samples and
// an optional remap list. find_sound_table searches the linked list of loaded tables and reads the
// file on a miss. Cells take their samples from a cache shared between tables, so a table owns its
// remap lists but not its samples, and free_sound_tables releases both. The two built-in tables
// live in static storage, are filled by build_default_sound_tables and are not put on the list.
sound_table* sound_tables = nullptr;
sound_table default_four_stroke_table;
sound_table default_two_stroke_table;

// Bounds on what a file may ask for, so sizes and phases stay within their integers.
constexpr int max_table_cells = 65536;
constexpr int max_remap_entries = 4096;
constexpr int max_sample_count = 1 << 21; // the synthesis keeps sample index x 1024 in 32 bits
constexpr int default_cycle_samples = 1024;

struct cached_samples {
    const char* name; // interned
    float* samples;
    int length;
};

static growable_array sample_cache;
static bool sample_cache_made;

static float four_stroke_samples[2][default_cycle_samples];
static float two_stroke_samples[2][default_cycle_samples];
static sound_table_cell four_stroke_cells[2];
static sound_table_cell two_stroke_cells[2];

// Makes a table of one row and two columns at column values 0 and 1. Each cell is a single cycle
// with no remap list.
static void make_default_table(sound_table* table, const char* name, sound_table_cell* cells,
    float (*samples)[default_cycle_samples])
{
    for (int column = 0; column < 2; ++column)
        cells[column] = {
            samples[column], default_cycle_samples, 1, nullptr, 0, 0.0f, float(column)};
    *table = {nullptr, name, cells, 1, 2};
}

void build_default_sound_tables()
{
    for (int i = 0; i < default_cycle_samples; ++i) {
        // Dividing by 1023, the last index, makes x run from 0 to 1 inclusive.
        float x = float(i) * (1.0f / 1023);
        // The phase offset puts the wave near zero at both ends: |sin| is about 0.5009 at x = 0
        // and again at x = 1, so the cycle repeats without a step.
        float four = static_cast<float>((std::fabs(std::sin(3 * pi * x + 0.5246f)) - 0.5f) * 0.5f);
        float two = 0.0f;
        // The burst fills the first quarter of the cycle. Its factor falls from 1 at x = 0 to 0 at
        // x = 0.25, so it ends without a jump.
        if (x < 0.25f) {
            four += std::sin(16 * pi * x) * (1 - 4 * x);
            two = std::sin(8 * pi * x) * (1 - 4 * x);
        }
        four_stroke_samples[1][i] = four;
        four_stroke_samples[0][i] = four * 0.25f;
        two_stroke_samples[1][i] = two;
        two_stroke_samples[0][i] = two * 0.25f;
    }
    make_default_table(
        &default_four_stroke_table, "default_four_stroke", four_stroke_cells, four_stroke_samples);
    make_default_table(
        &default_two_stroke_table, "default_two_stroke", two_stroke_cells, two_stroke_samples);
}

// Raw signed 16-bit little-endian mono; a trailing odd byte is ignored. False when the file
// cannot be read, is empty or too long, or memory is short.
static bool read_sample_file(const char* name, float** samples, int* length)
{
    stream* s = stream_open(name, "rb");
    if (!s)
        return false;
    std::vector<unsigned char> bytes;
    unsigned char chunk[16384];
    int got;
    // The size test stops the reading soon after the limit is passed, so a huge file is not held
    // in memory before it is refused.
    while ((got = stream_read(s, chunk, sizeof chunk)) > 0 &&
        bytes.size() <= size_t(max_sample_count) * 2)
        bytes.insert(bytes.end(), chunk, chunk + got);
    stream_close(s);
    size_t count = bytes.size() / 2;
    if (count == 0 || count > size_t(max_sample_count))
        return false;
    float* data = static_cast<float*>(std::malloc(count * sizeof(float)));
    if (!data)
        return false;
    // The low byte comes first, and the int16_t cast restores the sign: bytes 00 80 give -32768,
    // stored as -1.0, while FF 7F gives just under 1.
    for (size_t i = 0; i < count; ++i)
        data[i] = float(int16_t(uint16_t(bytes[i * 2] | bytes[i * 2 + 1] << 8))) / 32768.0f;
    *samples = data;
    *length = int(count);
    return true;
}

// Finds the samples by file name, reading the file on a miss. Failures are not cached, so a later
// call tries the file again. The cache keeps ownership; the buffers are separate allocations, so
// pointers handed out survive growth of the array.
static bool cached_sample_file(const char* name, const float** samples, int* length)
{
    if (!sample_cache_made) {
        init_growable_array(&sample_cache, sizeof(cached_samples));
        sample_cache_made = true;
    }
    cached_samples* entries = static_cast<cached_samples*>(sample_cache.items);
    for (int i = 0; i < sample_cache.count; ++i) {
        if (std::strcmp(entries[i].name, name) == 0) {
            *samples = entries[i].samples;
            *length = entries[i].length;
            return true;
        }
    }
    cached_samples entry;
    if (!read_sample_file(name, &entry.samples, &entry.length))
        return false;
    entry.name = intern_name(name);
    if (!array_append(&sample_cache, &entry)) {
        std::free(entry.samples);
        return false;
    }
    *samples = entry.samples;
    *length = entry.length;
    return true;
}

static void print_cell_error(int row, int column, const char* text, const char* name)
{
    char line[640];
    std::snprintf(line, sizeof line, "(%d, %d) %s '%.512s'", row, column, text, name);
    console_print(line);
}

// The cells and the name share the table's own block, so the remap lists are the one thing to free
// separately. The samples must stay, since other tables may use them.
static void free_table(sound_table* table)
{
    for (int i = 0; i < table->rows * table->columns; ++i)
        std::free(table->cells[i].remap);
    std::free(table);
}

// Reads the remap list up to -1; false (after its console line) on a token that is not an int.
static bool read_remap(stream* s, sound_table_cell* cell, int row, int column)
{
    std::vector<int> entries;
    int value;
    for (;;) {
        if (stream_scanf(s, "%d", &value) != 1 || entries.size() >= size_t(max_remap_entries)) {
            char line[64];
            std::snprintf(line, sizeof line, "(%d, %d) Bad remap entry", row, column);
            console_print(line);
            return false;
        }
        if (value == -1)
            break;
        entries.push_back(value);
    }
    // An empty list leaves remap null and remap_count 0, as read_sound_table zeroed them.
    if (entries.empty())
        return true;
    cell->remap = static_cast<int*>(xmalloc(entries.size() * sizeof(int)));
    std::memcpy(cell->remap, entries.data(), entries.size() * sizeof(int));
    cell->remap_count = int(entries.size());
    return true;
}

// Reads one cell in file order: remap list, cycle count, sample file name. On failure a remap list
// already allocated stays in the cell for free_table to release.
static bool read_cell(stream* s, sound_table_cell* cell, int row, int column)
{
    if (!read_remap(s, cell, row, column))
        return false;
    float cycles = 0;
    char sample_name[1024] = "";
    if (stream_scanf(s, "%f %1023s", &cycles, sample_name) != 2) {
        print_cell_error(row, column, "Error reading", sample_name);
        return false;
    }
    // The cycle count divides the sample into cycles and the remap entries.
    if (!(cycles >= 1.0f) || cycles > float(max_sample_count) ||
        !cached_sample_file(sample_name, &cell->samples, &cell->sample_length)) {
        print_cell_error(row, column, "Error reading", sample_name);
        return false;
    }
    // The range check above also refuses NaN, so the truncated count fits an int and is at least
    // 1: 2.9 becomes 2.
    cell->cycle_count = int(cycles);
    // Brings each entry into 0 to cycle_count - 1. The unsigned arithmetic keeps negative entries
    // from giving a negative index: with 4 cycles, 5 becomes 1 and -2 becomes 2.
    for (int i = 0; i < cell->remap_count; ++i)
        cell->remap[i] = int(unsigned(cell->remap[i]) % unsigned(cell->cycle_count));
    return true;
}

// The table from its file, or null after its console lines.
static sound_table* read_sound_table(const char* name)
{
    stream* s = stream_open(name, "rb");
    if (!s)
        return nullptr;
    int rows = 0, columns = 0;
    if (stream_scanf(s, "SOUNDTABLE %d %d", &rows, &columns) != 2) {
        stream_close(s);
        return nullptr;
    }
    // Dividing instead of multiplying avoids integer overflow, and columns is known to be at least
    // 1 by then. With 300 columns, up to 218 rows pass.
    if (rows < 1 || columns < 1 || rows > max_table_cells / columns) {
        print_cell_error(rows, columns, "Error reading", name);
        stream_close(s);
        return nullptr;
    }
    size_t cell_count = size_t(rows) * size_t(columns);
    size_t name_length = std::strlen(name) + 1;
    // One block holds the table, its cells and then the name, which comes last because characters
    // need no alignment.
    char* block = static_cast<char*>(
        xmalloc(sizeof(sound_table) + cell_count * sizeof(sound_table_cell) + name_length));
    sound_table* table = reinterpret_cast<sound_table*>(block);
    table->cells = reinterpret_cast<sound_table_cell*>(block + sizeof(sound_table));
    table->name = block + sizeof(sound_table) + cell_count * sizeof(sound_table_cell);
    std::memcpy(const_cast<char*>(table->name), name, name_length);
    table->rows = rows;
    table->columns = columns;
    table->next = nullptr;
    // Zeroing must come before any cell is read: after a failure free_table visits every cell, and
    // the unread ones need a null remap.
    std::memset(table->cells, 0, cell_count * sizeof(sound_table_cell));

    std::vector<float> row_values(static_cast<size_t>(rows)),
        column_values(static_cast<size_t>(columns));
    bool good = true;
    for (float& value : row_values)
        good = good && stream_scanf(s, "%f", &value) == 1 && std::isfinite(value);
    for (float& value : column_values)
        good = good && stream_scanf(s, "%f", &value) == 1 && std::isfinite(value);
    // Cells follow the two value lists row by row; with 3 columns, row 1 column 2 is cell 5. The
    // first failure ends both loops.
    for (int row = 0; good && row < rows; ++row) {
        for (int column = 0; good && column < columns; ++column) {
            sound_table_cell* cell = &table->cells[row * columns + column];
            cell->row_value = row_values[size_t(row)];
            cell->column_value = column_values[size_t(column)];
            good = read_cell(s, cell, row, column);
        }
    }
    stream_close(s);
    if (!good) {
        // Samples loaded for earlier cells remain in the cache for later tables.
        free_table(table);
        return nullptr;
    }
    return table;
}

// The returned table stays valid until free_sound_tables. A failed name is not remembered, so
// asking again reads the file again.
const sound_table* find_sound_table(const char* name)
{
    for (sound_table* table = sound_tables; table; table = table->next) {
        if (std::strcmp(table->name, name) == 0)
            return table;
    }
    sound_table* table = read_sound_table(name);
    if (!table) {
        char line[600];
        std::snprintf(line, sizeof line, "Error reading '%.512s'", name);
        console_print(line);
        return nullptr;
    }
    table->next = sound_tables;
    sound_tables = table;
    return table;
}

void free_sound_tables()
{
    while (sound_table* table = sound_tables) {
        // The head moves on before the free because next lies inside the block being released.
        sound_tables = table->next;
        free_table(table);
    }
    // If the cache was never made, count is 0 and items is null, so the loop does nothing and the
    // free has no effect.
    cached_samples* entries = static_cast<cached_samples*>(sample_cache.items);
    for (int i = 0; i < sample_cache.count; ++i)
        std::free(entries[i].samples);
    std::free(sample_cache.items);
    sample_cache = {};
    // Clearing the flag makes the next cached_sample_file call set up the array again.
    sample_cache_made = false;
}
