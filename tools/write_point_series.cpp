// Series files as the game reads them: a quoted title, the robot count and skill, the robots'
// numbers (rows of the robot rider table), then per event its name, track, minutes and laps,
// 40 points by finishing place and 40 series points by meeting place (0 first: a heat).
#include "tools/write_point_series.h"

#include "tools/sample_track.h"
#include "tools/tool_files.h"

#include <iterator>
#include <string>
#include <vector>

namespace {

// Points for places 1 to 20, none further back; the tables have 40 places.
const int place_points[] = {25, 22, 20, 18, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1};
const int points_per_table = 40;

struct event_spec {
    const char* name;
    int minutes, laps;
    bool heat; // counted into the next event's meeting
};

std::string points_table(bool empty)
{
    std::string text;
    for (int i = 0; i < points_per_table; i++) {
        int p = !empty && i < int(std::size(place_points)) ? place_points[i] : 0;
        text += std::to_string(p) + (i % 20 == 19 ? "\n" : " ");
    }
    return text;
}

std::string series_text(const char* title, const char* skill, const std::vector<int>& robots,
    const std::vector<event_spec>& events)
{
    std::string text =
        std::string("\"") + title + "\"\n" + std::to_string(robots.size()) + " " + skill + "\n";
    for (int number : robots)
        text += std::to_string(number) + " ";
    text += "\n" + std::to_string(events.size()) + "\n";
    for (const event_spec& e : events) {
        text += std::string("\n\"") + e.name + "\" " + sample_track_folder + " " +
            std::to_string(e.minutes) + " " + std::to_string(e.laps) + "\n";
        text += points_table(false) + points_table(e.heat);
    }
    return text;
}

} // namespace

int write_point_series(const char* folder)
{
    std::string sprint = series_text("Riverside Sprint", "Novice", {21, 34, 47, 62, 88},
        {{"Opening Heat", 0, 2, true}, {"Opening Main", 0, 3, false},
            {"Closing Race", 0, 4, false}});
    std::vector<event_spec> rounds;
    static const char* const round_names[] = {"Round 1", "Round 2", "Round 3", "Round 4", "Round 5",
        "Round 6", "Round 7", "Round 8", "Round 9", "Round 10"};
    // Every third round runs 5 minutes and one lap more.
    for (int r = 0; r < 10; r++)
        rounds.push_back(r % 3 == 2 ? event_spec{round_names[r], 5, 1, false}
                                    : event_spec{round_names[r], 0, 3 + r % 3, false});
    std::string championship = series_text("Riverside Championship", "Amateur",
        {20, 27, 33, 41, 46, 52, 58, 63, 69, 74, 81, 86, 90, 95}, rounds);
    return write_tool_text(path_in(folder, "sprint.series"), sprint) &&
        write_tool_text(path_in(folder, "championship.series"), championship);
}
