// The race figures shown on screen and written to the results file.
#include "race/race_figures.h"

#include "bike/race_clock.h"

#include <cmath>

race_clock split_race_time(double seconds)
{
    if (!std::isfinite(seconds))
        return {0, 0, 0};
    long long ms = (long long)(seconds * 1000);
    long long minutes = ms / 60000;
    return {int(minutes), int(ms / 1000 - minutes * 60), int(ms % 1000)};
}

int leader_laps_completed(const race_order_entry* list, int count)
{
    return count > 0 ? laps_completed(list[0].progress) : 0;
}

namespace {

int time_at_gate(const race_order_entry& entry, int g)
{
    bool listed = entry.slot >= 0 && entry.slot < rider_slot_count && rider_slots[entry.slot];
    return listed ? gate_time(rider_slots[entry.slot], g) : -1;
}

} // namespace

int gap_ticks(const race_order_entry& e, const race_order_entry& r)
{
    long long te = e.last_gate_tick, tr = r.last_gate_tick;
    if (e.progress != r.progress) {
        bool e_ahead = e.progress > r.progress;
        int g = (e_ahead ? r.progress : e.progress) - 1;
        te = time_at_gate(e, g);
        tr = time_at_gate(r, g);
        // The one behind has passed no gate yet, or was first through that gate and has been
        // passed since: it trails by at least the time since the other went through its next
        // gate, which it has yet to reach.
        if (g < 0 || (te > 0 && tr > 0 && (e_ahead ? tr < te : tr > te))) {
            te = e_ahead ? time_at_gate(e, g + 1) : race_tick;
            tr = e_ahead ? race_tick : time_at_gate(r, g + 1);
        }
    }
    return te > 0 && tr > 0 ? int(tr - te) : 0;
}

int listed_gap_ticks(const race_order_entry* list, int count, int i)
{
    if (count < 2 || i < 0 || i >= count)
        return 0;
    return gap_ticks(list[i], list[i == 0 ? 1 : i - 1]);
}
