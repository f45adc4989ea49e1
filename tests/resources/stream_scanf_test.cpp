/*
 * Checks stream_scanf, a scanf over a stream with its own conversions. Where it should behave like
 * the C library, the same format and input go through sscanf and the results are compared;
 * elsewhere tables hold the expected count, value and unread text. That remainder matters because
 * stream_gets, stream_read or the next scan goes on from where a scan stopped. The count has its
 * own rule: text that does not fit a conversion gives the fields stored so far, while a literal
 * that does not match gives -1.
 */
#include "resources/stream_scanf.h"

#include "support/data_folders_fixture.h"
#include "support/log_capture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// A stream over a small file holding text.
struct text_stream {
    stream* s = nullptr;
    // Opens in binary so that line ends reach the scan unchanged. The object owns the stream and
    // closes it in its destructor.
    explicit text_stream(const std::string& text)
    {
        std::string path = temporary_path("scan.txt");
        write_test_file(path, text);
        s = stream_open(path.c_str(), "rb");
    }
    ~text_stream() { stream_close(s); }
    // Reads until stream_getc turns negative, which uses the stream up, so tests call it after
    // their scans.
    std::string rest()
    {
        std::string text;
        for (int c; (c = stream_getc(s)) >= 0;)
            text.push_back((char)c);
        return text;
    }
};

TEST(stream_scanf_test, integers_agree_with_the_c_library)
{
    struct Case {
        const char* format;
        const char* input;
    } cases[] = {
        {"%d", "42"},
        {"%d", "  -17 tail"},
        {"%d", "+8"},
        {"%i", "0x1F"},
        {"%i", "017"},
        {"%i", "-12"},
        {"%o", "777"},
        {"%x", "ff"},
        {"%X", "DEADbeef"},
        {"%d", "2147483647"},
        {"%3d", "12345"},
        {"%d", "\n\t 9"},
        {"%d", "12abc"},
        {"%x", "1f"},
        {"%i", "0"},
        {"%d", "-2147483648"},
    };
    for (const Case& c : cases) {
        // Both results start from -99, so a field that one side stores and the other does not
        // shows as a difference.
        int expected = -99;
        int expected_result = sscanf(c.input, c.format, &expected);
        text_stream t(c.input);
        int value = -99;
        EXPECT_EQ(stream_scanf(t.s, c.format, &value), expected_result)
            << c.format << " " << c.input;
        EXPECT_EQ(value, expected) << c.format << " " << c.input;
    }
}

TEST(stream_scanf_test, integer_forms_of_the_own_conversion)
{
    // Values start at -1, which is what the failing rows expect to find untouched. 4294967297 is
    // 2^32 + 1 and wraps to 1; %3d on -1234 takes "-12", since the sign uses one of the three
    // places.
    struct Case {
        const char* format;
        const char* input;
        int result;
        int value;
        const char* left;
    } cases[] = {
        {"%x", "0x10", 1, 0, "x10"},    // only i reads a 0x prefix
        {"%i", "0x", 0, -1, ""},        // a prefix without digits stays taken
        {"%2i", "0x1F", 0, -1, "1F"},   // the width counts the prefix
        {"%d", "4294967297", 1, 1, ""}, // 32-bit arithmetic wraps
        {"%3d", "-1234", 1, -12, "34"}, // and the sign
        {"%o", "78", 1, 7, "8"},
    };
    for (const Case& c : cases) {
        text_stream t(c.input);
        int value = -1;
        EXPECT_EQ(stream_scanf(t.s, c.format, &value), c.result) << c.format << " on " << c.input;
        EXPECT_EQ(value, c.value) << c.format << " on " << c.input;
        EXPECT_EQ(t.rest(), c.left) << c.format << " on " << c.input;
    }
}

TEST(stream_scanf_test, floats_agree_with_the_c_library)
{
    const char* inputs[] = {"2.5", "-0.125", "1e3", "2.5e-3", "-.5", "+7.", "3.25E2", "0.1",
        "100000", "1.5e+2", "  6.75x", "123456.789"};
    for (const char* input : inputs) {
        float expected_float = 0, value_float = 0;
        double expected_double = 0, value_double = 0;
        sscanf(input, "%f", &expected_float);
        sscanf(input, "%lf", &expected_double);
        // Two streams, since a scan uses up its text. The comparison is exact: float and double
        // must each round as the library does.
        text_stream a(input), b(input);
        EXPECT_EQ(stream_scanf(a.s, "%f", &value_float), 1) << input;
        EXPECT_EQ(stream_scanf(b.s, "%lf", &value_double), 1) << input;
        EXPECT_EQ(value_float, expected_float) << input;
        EXPECT_EQ(value_double, expected_double) << input;
    }
}

TEST(stream_scanf_test, texts_and_scansets_agree_with_the_c_library)
{
    // A ] right after the bracket and a - at the end of a set are plain members, so %[a-] reads
    // "a-a-" and stops at b. A field skipped with * is not counted: "skip keep" gives 1.
    struct Case {
        const char* format;
        const char* input;
    } cases[] = {
        {"%s", "  word rest"},
        {"%4s", "abcdefgh"},
        {"%[a-z]", "abc123"},
        {"%[^\n]", "a line\nnext"},
        {"%[]x]", "]x]y"},
        {"%[a-]", "a-a-b"},
        {"%3c", "abcdef"},
        {"%c", " x"},
        {"%[^,],", "one,two"},
        {"%*s %s", "skip keep"},
    };
    for (const Case& c : cases) {
        // Zero-filled because %c stores no terminator; comparing as strings relies on the zeros
        // behind the characters.
        char expected[32] = {0};
        char value[32] = {0};
        int expected_result = sscanf(c.input, c.format, expected);
        text_stream t(c.input);
        EXPECT_EQ(stream_scanf(t.s, c.format, value), expected_result) << c.format;
        EXPECT_STREQ(value, expected) << c.format;
    }
}

TEST(stream_scanf_test, return_counts_follow_the_loaders_rules)
{
    // A literal that does not fit gives -1 even after a stored field: "1;2" against %d,%d stores
    // 1, returns -1 and leaves ";2". Input that ends where a number is due gives -1 before the
    // first field and the count after it. %e and %g are not conversions here: they give 0 and take
    // nothing.
    struct Case {
        const char* format;
        const char* input;
        int result;
        const char* left;
    } cases[] = {
        {"%d %d", "12 x", 1, "x"},
        {"%d", "", -1, ""},
        {"%d %d", "5", 1, ""},
        {"ct03 %d ", "ct04 7", -1, "4 7"},
        {"ct03 %d ", "ct03 7\nnext", 1, "next"},
        {"%d", "+", 0, ""},
        {"%d,%d", "1;2", -1, ";2"},
        {"%e", "1.5", 0, "1.5"},
        {"%g", "1.5", 0, "1.5"},
        {"%f", "e5 x", 0, " x"}, // the exponent is taken even without a mantissa
        {"%f", "-x", 0, "x"},
        {"%d%", "3", 1, ""},
        {"%%%d", "%4", 1, ""},
        {"%%", "x", -1, "x"},
        {"%[abc", "abc", 0, "abc"},
    };
    for (const Case& c : cases) {
        text_stream t(c.input);
        // Two ints serve every row: those with a float or set conversion expect 0, so nothing is
        // stored through a pointer of the wrong type.
        int a = 0, b = 0;
        EXPECT_EQ(stream_scanf(t.s, c.format, &a, &b), c.result) << c.format << " on " << c.input;
        EXPECT_EQ(t.rest(), c.left) << c.format << " on " << c.input;
    }
}

TEST(stream_scanf_test, literal_mismatch_after_stored_fields_returns_minus_one)
{
    const char* format = " [ %f %f %f ] %f %f ";
    float v[5] = {};
    text_stream whole("[ 1 2 3 ] 4 5");
    EXPECT_EQ(stream_scanf(whole.s, format, &v[0], &v[1], &v[2], &v[3], &v[4]), 5);
    EXPECT_EQ(v[4], 5.0f);
    // The text ends where the ] is due. Three numbers are stored by then and sscanf would return
    // 3, but here the missing literal gives -1, so the result does not tell how many fields were
    // written.
    text_stream cut("[ 1 2 3");
    EXPECT_EQ(stream_scanf(cut.s, format, &v[0], &v[1], &v[2], &v[3], &v[4]), -1);
}

TEST(stream_scanf_test, comment_lines_are_recognised_by_a_one_character_set)
{
    char mark[4];
    text_stream comment("# a comment\nnext");
    // The set of width 1 tests for the mark and stores it; the suppressed set then swallows the
    // rest of the line without adding to the count. It stops before the newline, which stays for
    // the next read.
    EXPECT_EQ(stream_scanf(comment.s, " %1[#]%*[^\n]", mark), 1);
    EXPECT_STREQ(mark, "#");
    EXPECT_EQ(comment.rest(), "\nnext");
    text_stream data("tile 4\n");
    // The first character is not in the set, so the scan stops with 0 and the line can still be
    // read as data.
    EXPECT_EQ(stream_scanf(data.s, " %1[#]%*[^\n]", mark), 0);
    EXPECT_EQ(data.rest(), "tile 4\n");
}

TEST(stream_scanf_test, look_ahead_is_shared_with_the_other_reads)
{
    text_stream t("abcdefghijklmnopqrst 12\nline two\n99 bytes");
    char word[32];
    // The width cuts the 20 letters after 15, and the next %s goes on with the other 5.
    EXPECT_EQ(stream_scanf(t.s, "%15s", word), 1);
    EXPECT_STREQ(word, "abcdefghijklmno");
    EXPECT_EQ(stream_scanf(t.s, "%s", word), 1);
    EXPECT_STREQ(word, "pqrst");
    int n = 0;
    EXPECT_EQ(stream_scanf(t.s, "%d", &n), 1);
    // The newline after 12 was looked at and is still pending for stream_gets.
    char line[32];
    ASSERT_NE(stream_gets(t.s, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "\n");
    ASSERT_NE(stream_gets(t.s, line, sizeof line), nullptr);
    EXPECT_STREQ(line, "line two\n");
    EXPECT_EQ(stream_scanf(t.s, "%d", &n), 1);
    EXPECT_EQ(n, 99);
    char rest[16] = {};
    // The blank that ended the number 99 was looked at too, and stream_read must still deliver it.
    EXPECT_EQ(stream_read(t.s, rest, 6), 6);
    EXPECT_STREQ(rest, " bytes");
}

TEST(stream_scanf_test, size_letters_choose_the_stored_width)
{
    text_stream t("70000 -3 1.25 2.5 0.1 7 -1");
    int16_t half = 0;
    int32_t full = 0;
    float single = 0;
    double wide = 0;
    long double extended = 0;
    int32_t l_int = 0;
    // A %hd that stored 32 bits into the first element would overwrite the 0x2222 in the second.
    int16_t guard[2] = {0x1111, 0x2222};
    // 'l' on an integer still stores 32 bits, which the compiler's scanf check does not know.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    EXPECT_EQ(stream_scanf(t.s, "%hd %ld %f %lf %Lf %ld %hd", &half, &full, &single, &wide,
                  &extended, &l_int, &guard[0]),
        7);
#pragma GCC diagnostic pop
    // The low 16 bits are kept: 70000 - 65536 = 4464.
    EXPECT_EQ(half, (int16_t)70000);
    EXPECT_EQ(full, -3);
    EXPECT_EQ(single, 1.25f);
    EXPECT_EQ(wide, 2.5);
    // 0.1 has no exact binary form, so a value converted through double would differ where long
    // double is wider.
    EXPECT_EQ(extended, 0.1L);
    EXPECT_EQ(l_int, 7);
    EXPECT_EQ(guard[0], -1);
    EXPECT_EQ(guard[1], 0x2222);
}

TEST(stream_scanf_test, float_forms_of_the_own_conversion)
{
    // Includes forms that sscanf refuses: a lone dot counts as the number 0, and an e without
    // digits is taken but changes nothing. Exponents too large for 32 bits must not wrap:
    // 1e99999999999 overflows to HUGE_VAL and 1e-99999999999 becomes 0.
    struct Case {
        const char* input;
        double value;
        const char* left;
    } cases[] = {
        {".", 0.0, ""},
        {"1e", 1.0, ""},
        {"1e+", 1.0, ""},
        {"-.5", -0.5, ""},
        {"1e99999999999", HUGE_VAL, ""},
        {"1e-99999999999", 0.0, ""},
        {"3.5.2", 3.5, ".2"},
    };
    for (const Case& c : cases) {
        text_stream t(c.input);
        double value = -1;
        EXPECT_EQ(stream_scanf(t.s, "%lf", &value), 1) << c.input;
        EXPECT_EQ(value, c.value) << c.input;
        EXPECT_EQ(t.rest(), c.left) << c.input;
    }
    text_stream wide("123456");
    float value = 0;
    EXPECT_EQ(stream_scanf(wide.s, "%3f", &value), 1);
    EXPECT_EQ(value, 123.0f);
    EXPECT_EQ(wide.rest(), "456");
}

TEST(stream_scanf_test, counts_characters_with_n_and_keeps_short_c_fields)
{
    text_stream t("  ab 123");
    // Exactly two bytes, because %2c must not add a terminating zero.
    char pair[2];
    int before = -1, after = -1, number = 0;
    int16_t half = -1;
    // Two blanks are skipped, so before is 2; ab, a blank and 123 bring the position to 2 + 2 + 1
    // + 3 = 8. The %n fields are not counted, so the result is 2.
    EXPECT_EQ(stream_scanf(t.s, " %n%2c %d%hn%n", &before, pair, &number, &half, &after), 2);
    EXPECT_EQ(before, 2);
    EXPECT_EQ(std::string(pair, 2), "ab");
    EXPECT_EQ(number, 123);
    EXPECT_EQ(half, 8);
    EXPECT_EQ(after, 8);
    text_stream short_input("xy");
    char three[3] = {'-', '-', '-'};
    // The input ends inside the field: the result is -1, yet the two characters read are already
    // stored and the third place is untouched.
    EXPECT_EQ(stream_scanf(short_input.s, "%3c", three), -1);
    EXPECT_EQ(std::string(three, 3), "xy-");
}

} // namespace
