// The results file "@results.txt" and the points series standings, written when a race's
// results are final.
#pragma once

// Writes the results file from results_list.
void write_race_results();
// Records the places of the race just run when it is the current series' next event.
void update_series_standings();
