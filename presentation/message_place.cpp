// The messages' place over a page: a grid of whole rows by half-row cells marks what the page
// drew, with the margin, and every clear rectangle whose left edge is the column's or meets the
// page's drawing is tried at each width it holds.
#include "presentation/message_place.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

constexpr float cell = 0.5f; // rows across a cell
constexpr int max_rows = 64;
constexpr int max_columns = 512;
constexpr int max_messages = 64; // each takes a row at least, so no more ever fit

// Clear cells from each cell rightwards, row by row; the column after the last holds 0.
unsigned short clear_run[max_rows][max_columns + 1];
// Whether the cell left of a column is drawn on in some row: where a place's left edge can be.
bool left_edge[max_columns];
// Rows the oldest messages take together, by width in cells, worked out when first asked; at
// most max_rows + 1, which no place holds.
short total_rows[max_columns + 1][max_messages + 1];
bool rows_known[max_columns + 1];

// v, finite or not, as an index from 0 to limit.
int to_index(float v, int limit) { return !(v > 0) ? 0 : v >= float(limit) ? limit : int(v); }

void mark_areas(const message_room& room, const drawn_area* areas, int area_count, float scale,
    int rows, int columns)
{
    for (int j = 0; j < rows; j++) {
        std::fill_n(clear_run[j], columns, 1);
        clear_run[j][columns] = 0;
    }
    const float m = room.margin;
    for (int i = 0; i < area_count; i++) {
        const drawn_area& a = areas[i];
        int j0 = to_index(std::floor(a.y0 * scale - m), rows);
        int j1 = to_index(std::ceil(a.y1 * scale + m), rows);
        int c0 = to_index(std::floor((a.x0 * scale - m - room.left) / cell), columns);
        int c1 = to_index(std::ceil((a.x1 * scale + m - room.left) / cell), columns);
        for (int j = j0; j < j1; j++)
            std::fill(clear_run[j] + c0, clear_run[j] + c1, 0);
    }
    for (int j = 0; j < rows; j++)
        for (int c = columns - 1; c >= 0; c--)
            clear_run[j][c] = clear_run[j][c] ? clear_run[j][c + 1] + 1 : 0;
    for (int c = 0; c < columns; c++) {
        left_edge[c] = c == 0;
        for (int j = 0; j < rows && !left_edge[c]; j++)
            left_edge[c] = clear_run[j][c - 1] == 0 && clear_run[j][c] > 0;
    }
}

const short* rows_at(const message_room& room, int width, int count)
{
    short* total = total_rows[width];
    if (!rows_known[width]) {
        int rows[max_messages];
        room.message_rows(float(width) * cell, rows, count);
        total[0] = 0;
        for (int m = 0; m < count; m++)
            total[m + 1] = short(std::min(total[m] + rows[m], max_rows + 1));
        rows_known[width] = true;
    }
    return total;
}

} // namespace

message_place find_message_place(
    const message_room& room, const drawn_area* areas, int area_count, float scale)
{
    int rows = to_index(std::floor(room.bottom), max_rows);
    int columns = to_index(std::floor((room.right - room.left) / cell), max_columns);
    int count = std::min(room.message_count, max_messages);
    int narrowest = std::max(1, to_index(std::ceil(room.narrowest / cell), max_columns));
    if (count <= 0)
        return {};
    mark_areas(room, areas, area_count, scale, rows, columns);
    std::fill_n(rows_known, columns + 1, false);
    message_place best = {};
    int best_whole = 0, best_partial = 0, best_width = 0;
    // A place width cells wide and height rows high with its top-left cell at (t, c).
    auto consider = [&](int t, int c, int width, int height) {
        if (best_whole == count && width <= best_width)
            return;
        const short* total = rows_at(room, width, count);
        int whole = 0;
        while (whole < count && total[whole + 1] <= height)
            whole++;
        int partial = whole == 0 ? height : 0;
        if (std::tie(whole, partial, width) <= std::tie(best_whole, best_partial, best_width))
            return;
        best_whole = whole;
        best_partial = partial;
        best_width = width;
        best = {room.left + float(c) * cell, float(t), float(width) * cell,
            whole > 0 ? total[whole] : height};
    };
    int first = to_index(std::ceil(room.first_top), rows);
    int preferred = std::max(first, to_index(std::ceil(room.preferred_top), rows));
    for (int i = 0; i < rows - first; i++) {
        int t = preferred + i < rows ? preferred + i : first + preferred + i - rows;
        for (int c = 0; c < columns; c++) {
            if (!left_edge[c])
                continue;
            // Down from t, each width where the rows below would narrow the place.
            int width = clear_run[t][c];
            for (int r = 1; t + r <= rows && width >= narrowest; r++) {
                int next = t + r < rows ? std::min(width, int(clear_run[t + r][c])) : 0;
                if (next < width)
                    consider(t, c, width, r);
                width = next;
            }
        }
    }
    return best;
}
