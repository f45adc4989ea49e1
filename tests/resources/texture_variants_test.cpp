// Listing the texture variants of a prefix from the file index.
#include "resources/texture_variants.h"

#include "platform/growable_array.h"
#include "support/data_folders_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the array's strings so that whole lists compare with ==. A null entry becomes "(null)",
// because a std::string cannot be built from a null pointer.
std::vector<std::string> texts(const growable_array& array)
{
    std::vector<std::string> out;
    const char* const* items = static_cast<const char* const*>(array.items);
    for (int i = 0; i < array.count; i++)
        out.push_back(items[i] ? items[i] : "(null)");
    return out;
}

} // namespace

TEST(list_texture_variants, lists_png_files_of_the_prefix_with_their_labels)
{
    test_folders folders = use_test_folders();
    // The prefix must start the file name, not the path or a later part of the name, so abike-x
    // and rider-bike-y drop out. So do the _norm and _spec images and the .jpg, while a ".scram"
    // ending is left off the listed name.
    for (const char* name : {"bikes/bike-red.png", "bikes/bike-red_norm.png",
             "bikes/bike-red_spec.png.scram", "bike-blue.png.scram", "bike-green.jpg",
             "bikes/other.png", "abike-x.png", "bike-.png", "rider-bike-y.png"})
        write_test_file(folders.data + name, "x");
    growable_array files = {};
    growable_array labels = {};
    list_texture_variants(&files, &labels, "bike-");
    EXPECT_EQ(texts(files),
        (std::vector<std::string>{
            "(null)", "@bike-.png", "@bike-blue.png", "@bikes/bike-red.png"}));
    EXPECT_EQ(texts(labels), (std::vector<std::string>{"default", "", "blue", "red"}));

    // Called again, the arrays are emptied first.
    list_texture_variants(&files, &labels, "nothing-");
    // The null file labelled "default" is there even when nothing matches.
    EXPECT_EQ(texts(files), (std::vector<std::string>{"(null)"}));
    EXPECT_EQ(texts(labels), (std::vector<std::string>{"default"}));
    free(files.items);
    free(labels.items);
}
