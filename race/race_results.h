// The results file "@results.txt", written when a race's results are final, and the scoring of
// a points series event when its race ends, is abandoned by a restart or the game shuts down.
#pragma once

// Writes the results file from results_list.
void write_race_results();
// Records the places of the race just run when it is the current series' next event, and
// clears the entered series and event whatever the race was.
void update_series_standings();
