// The text layout walk, colour codes and glyph batches. Chat lines and rider names come from the
// network, so every number in a sequence saturates instead of overflowing.
#include "resources/text_layout.h"

#include "resources/bitmap_font.h"

#include <climits>
#include <cmath>

// Measures, wraps and colours text and turns it into batches of textured quads for a caller's
// flush function. walk_text moves the pen for both text_width and batch_text, so measured and
// drawn positions agree; text_row_end has its own walk, which also looks for places to break. They
// share main_font, whose advances set the pen's steps, and read_escape_sequence, which keeps
// colour codes from taking up room. For wrapped text, text_row_end finds where a row stops,
// next_text_row where the following one starts, and text_style_at the style in force at a given
// point.
const float text_palette[16][3] = {
    {0, 0, 0},
    {0.75f, 0, 0},
    {0, 0.75f, 0},
    {0.75f, 0.75f, 0},
    {0, 0, 0.75f},
    {0.75f, 0, 0.75f},
    {0, 0.75f, 0.75f},
    {0.75f, 0.75f, 0.75f},
    {0, 0, 0},
    {1, 0, 0},
    {0, 1, 0},
    {1, 1, 0},
    {0, 0, 1},
    {1, 0, 1},
    {0, 1, 1},
    {1, 1, 1},
};

namespace {

constexpr unsigned char escape = 27;
constexpr int max_colour_codes = 64;
constexpr int tab_spaces = 8;

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Up to max_colour_codes numbers separated by ';'; a missing number ends the list.
int read_colour_codes(const unsigned char* p, int codes[max_colour_codes])
{
    // "1;31" gives 1 and 31. "1;;31" stops at the gap and gives just 1; ";31" gives no codes at
    // all, which apply_colour_codes takes as a reset.
    int count = 0;
    while (count < max_colour_codes && is_digit(*p)) {
        int n = 0;
        for (; is_digit(*p); p++) {
            int digit = *p - '0';
            // The test comes before the multiplication, so n * 10 + digit cannot overflow; once at
            // INT_MAX, n stays there.
            n = n > (INT_MAX - digit) / 10 ? INT_MAX : n * 10 + digit;
        }
        codes[count++] = n;
        if (*p != ';')
            break;
        p++;
    }
    return count;
}

void apply_colour_codes(const int* codes, int count, int* style)
{
    if (count == 0)
        *style = text_style_normal;
    for (int i = 0; i < count; i++) {
        int code = codes[i];
        // Read afresh for each code, because a colour replaces the whole style except bold: "1;31"
        // first sets bold, then gives palette number 1 with bold kept. Codes 30 to 37 count while
        // the shadow flag is clear, 40 to 47 while it is set, and codes not tested here change
        // nothing.
        int bold = *style & text_style_bold;
        if (code == 0)
            *style = text_style_normal;
        else if (code == 1)
            *style |= text_style_bold; // twice bold is still bold, never a shadow pass
        else if (code == 22)
            *style &= ~text_style_bold;
        else if (code >= 30 && code <= 37 && !(*style & text_style_shadow))
            *style = (code - 30) | bold;
        else if (code >= 40 && code <= 47 && (*style & text_style_shadow))
            *style = (code - 40) | bold;
    }
}

// Walks the text from the pen (0, 0), calling glyph(byte, x, y) for every glyph; style, when not
// null, follows the colour codes. Returns the pen's x at the end.
template <class Glyph>
float walk_text(const char* text, int* style, Glyph&& glyph)
{
    const float space = main_font.advances[(unsigned char)' '];
    float x = 0, y = 0;
    while (*text) {
        unsigned char c = (unsigned char)*text;
        if (c == escape) {
            text = read_escape_sequence(text, style);
            continue;
        }
        text++;
        if (c == ' ') {
            x += space;
        } else if (c == '\r') {
            x = 0;
        } else if (c == '\n') {
            x = 0;
            // y grows upward and a row is 1 high.
            y -= 1;
        } else if (c == '\t') {
            float stop = tab_spaces * space;
            // Moves to the next multiple of 8 spaces, even from a stop: with a space of 0.25 the
            // stops are 2 apart, so 0.5 goes to 2 and 2 goes to 4.
            if (stop > 0) // a font never loaded has no widths
                x = stop * (std::floor(x / stop) + 1);
        } else {
            // Called before the pen moves, so x is the glyph's left edge. Any colour code before
            // it has already changed the style.
            glyph(c, x, y);
            x += main_font.advances[c];
        }
    }
    return x;
}

// Bold lightens the caller's colour by 0.25 and stops at 1: 0.5 becomes 0.75 and 0.9 becomes 1.
// Alpha comes from the caller in both branches, so palette colours fade with the rest.
void glyph_colour(int style, const float caller[4], float* out)
{
    if (style & text_style_caller_colour) {
        for (int i = 0; i < 3; i++) {
            float c = caller[i];
            if (style & text_style_bold)
                c = c + 0.25f > 1 ? 1 : c + 0.25f;
            out[i] = c;
        }
    } else {
        for (int i = 0; i < 3; i++)
            out[i] = text_palette[style & text_style_palette][i];
    }
    out[3] = caller[3];
}

// Arrays for up to glyph_batch_size quads, with 4 vertices and 6 indices to a glyph. add does not
// check for room, so the batch must be flushed and count set back to 0 once it is full.
struct glyph_batch {
    float vertices[glyph_batch_size * 4 * 3];
    float texture_coordinates[glyph_batch_size * 4 * 2];
    unsigned int indices[glyph_batch_size * 6];
    float colours[glyph_batch_size * 4 * 4];
    int count;

    // Corners (x, y + 1), (x + w, y + 1), (x, y), (x + w, y) with the cell's top and bottom.
    void add(unsigned char c, float x, float y, const float colour[4])
    {
        const float* cell = main_font.glyph_rectangles[c];
        const float w = main_font.advances[c];
        const float corners[4][4] = {{x, y + 1, cell[0], cell[1]}, {x + w, y + 1, cell[2], cell[1]},
            {x, y, cell[0], cell[3]}, {x + w, y, cell[2], cell[3]}};
        for (int k = 0; k < 4; k++) {
            int v = count * 4 + k;
            float* vertex = vertices + v * 3;
            vertex[0] = corners[k][0];
            vertex[1] = corners[k][1];
            vertex[2] = 0;
            texture_coordinates[v * 2] = corners[k][2];
            texture_coordinates[v * 2 + 1] = corners[k][3];
            for (int i = 0; i < 4; i++)
                colours[v * 4 + i] = colour[i];
        }
        const unsigned int n = (unsigned int)count * 4;
        // Two triangles sharing the diagonal from bottom left to top right, both counter-clockwise
        // with y up. The second glyph has n = 4 and gets 6, 5, 4 and 6, 7, 5.
        const unsigned int quad[6] = {n + 2, n + 1, n, n + 2, n + 3, n + 1};
        for (int i = 0; i < 6; i++)
            indices[count * 6 + i] = quad[i];
        count++;
    }
};

} // namespace

// text must point at the escape byte. Returns the place after the sequence, and style may be null
// to skip it without reading codes. Only a sequence that starts with '[' and ends in 'm' changes
// the style.
const char* read_escape_sequence(const char* text, int* style)
{
    const unsigned char* p = (const unsigned char*)text + 1;
    int codes[max_colour_codes];
    int count = -1; // no parameters: the sequence had no '['
    if (*p == '[') {
        // '[' itself lies between '@' and '~', so unless it is stepped over the search below would
        // take it for the final byte.
        p++;
        if (style)
            count = read_colour_codes(p, codes);
    }
    while (*p && !(*p >= '@' && *p <= '~'))
        p++;
    // An unfinished sequence gives the text's closing zero, not the place after it, so the
    // callers' loops end there.
    if (!*p)
        return (const char*)p;
    if (count >= 0 && *p == 'm')
        apply_colour_codes(codes, count, style);
    return (const char*)p + 1;
}

// The pen's final x, so for text with line breaks it is the width of the last row; trailing spaces
// count.
float text_width(const char* text)
{
    return walk_text(text, nullptr, [](unsigned char, float, float) {});
}

// The end lies on the break and not past it. With advances of 1 and a width of 5, "aaa bbb"
// overflows at the third 'b' and ends after "aaa". Colour codes neither add width nor end a word.
const char* text_row_end(const char* text, float width)
{
    const float space = main_font.advances[(unsigned char)' '];
    float x = 0;
    int glyphs = 0;
    bool in_word = false;
    const char* word_end = nullptr;
    const char* p = text;
    while (*p) {
        unsigned char c = (unsigned char)*p;
        if (c == escape) {
            p = read_escape_sequence(p, nullptr);
            continue;
        }
        if (c == '\n')
            return p;
        // Blanks do not overflow a row, however far they move the pen; they only mark the end of
        // the word before them.
        if (c == ' ' || c == '\t' || c == '\r') {
            if (in_word)
                word_end = p;
            in_word = false;
            float stop = tab_spaces * space;
            x = c == ' '    ? x + space
                : c == '\r' ? 0
                : stop > 0  ? stop * (std::floor(x / stop) + 1)
                            : x;
            p++;
            continue;
        }
        float next = x + main_font.advances[c];
        // A word too wide for a row is split at the glyph that does not fit. Requiring a glyph
        // first gives each row at least one, so callers looping over rows move forward even when
        // width is tiny.
        if (next > width && glyphs > 0)
            return word_end ? word_end : p;
        x = next;
        glyphs++;
        in_word = true;
        p++;
    }
    return p;
}

// Drops the blanks at the break but at most one line break, so an empty line stays a row and
// spaces that indent the line after a '\n' are kept.
const char* next_text_row(const char* end)
{
    while (*end == ' ' || *end == '\t' || *end == '\r')
        end++;
    if (*end == '\n')
        end++;
    return end;
}

// Empty text counts as one row, and a final '\n' adds none: "a\n" is 1 row and "a\n\nb" is 3.
int count_text_rows(const char* text, float width)
{
    int rows = 0;
    const char* p = text;
    do {
        p = next_text_row(text_row_end(p, width));
        rows++;
    } while (*p);
    return rows;
}

// Follows the codes from text up to end, starting from the given style. A sequence that begins
// before end is applied whole, even if it runs past it.
int text_style_at(const char* text, const char* end, int style)
{
    for (const char* p = text; p < end && *p;)
        p = (unsigned char)*p == escape ? read_escape_sequence(p, &style) : p + 1;
    return style;
}

// Empty text is blank. A colour code is not, since its escape byte is not among these characters.
int text_is_blank(const char* text)
{
    for (; *text; text++)
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r' && *text != '\v' &&
            *text != '\f')
            return 0;
    return 1;
}

// style is a copy that walk_text updates as it meets codes, and the lambda sees it by reference,
// so each glyph gets the style in force at its place.
void batch_text(
    float r, float g, float b, float a, const char* text, int style, glyph_batch_flush flush)
{
    glyph_batch batch;
    batch.count = 0;
    const float caller[4] = {r, g, b, a};
    walk_text(text, &style, [&](unsigned char c, float x, float y) {
        float colour[4];
        glyph_colour(style, caller, colour);
        batch.add(c, x, y, colour);
        // Flushed as soon as it is full, so the next add has room. The same arrays are then filled
        // again, so flush must have finished with them when it returns.
        if (batch.count == glyph_batch_size) {
            flush(batch.count, batch.vertices, batch.texture_coordinates, batch.indices,
                batch.colours);
            batch.count = 0;
        }
    });
    // The last, partly filled batch. Text without glyphs does not call flush at all.
    if (batch.count > 0)
        flush(batch.count, batch.vertices, batch.texture_coordinates, batch.indices, batch.colours);
}
