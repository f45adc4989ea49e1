// The results file and the points series. Neither is kept yet: no race writes results or
// standings.
#include "race/race_results.h"

void write_race_results() {}

void update_series_standings() {}
