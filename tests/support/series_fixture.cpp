// Series test files and the folders they load from.
#include "support/series_fixture.h"

#include <cstring>

#include "race/point_series.h"
#include "resources/file_index.h"
#include "terrain/track_loader.h"

namespace {

// Builds series files as text, writes them to a test's data folder and finds the loaded result by
// title. A test describes a series in an outline, turns it into text with series_text, stores it
// with write_series and reads it back through load_titled. SetUp must come first, since it
// provides the folder and the two known tracks.
const char* test_track_folders[] = {"tracks/hills", "tracks/riverside", nullptr};

std::string table_of_40(const std::vector<int>& values)
{
    std::string text;
    // Short lists are padded with zeros: {25, 22} gives "25 22" and 38 zeros. Values past the
    // fortieth are dropped.
    for (int i = 0; i < 40; i++)
        text += std::to_string(i < (int)values.size() ? values[i] : 0) + " ";
    return text + "\n";
}

} // namespace

std::string series_text(const series_outline& outline)
{
    // The count comes from the list itself, so the default outline's second line reads "3 Amateur
    // 21 34 47".
    std::string text = outline.title + "\n" + std::to_string(outline.robots.size()) + " " + outline.skill;
    for (int number : outline.robots)
        text += " " + std::to_string(number);
    text += "\n" + std::to_string(outline.events.size()) + "\n";
    for (const event_outline& e : outline.events)
        text += e.name + " " + e.track + " " + e.length + "\n" + table_of_40(e.points) +
            table_of_40(e.meeting);
    return text;
}

void series_test::SetUp()
{
    folders = use_test_folders();
    track_list = {test_track_folders, test_track_folders, 2};
}

void series_test::TearDown()
{
    // The names are static, so the list is just cleared, with nothing to free.
    track_list = {nullptr, nullptr, 0};
    current_series = current_series_event = -1;
}

void series_test::write_series(const std::string& name, const std::string& text)
{
    write_test_file(folders.data + name + ".series", text);
    reset_file_index(); // list the new file
}

series* series_test::load_titled(const char* title)
{
    load_point_series();
    return titled(title);
}

series* series_test::titled(const char* title)
{
    // With duplicate titles the first one loaded is returned.
    for (int i = 0; i < series_count; i++)
        if (strcmp(series_list[i].title, title) == 0)
            return &series_list[i];
    return nullptr;
}
