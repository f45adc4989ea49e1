// How many riders the world holds: race control's rider slots, and what each rider keeps per
// other slot (the engine sounds).
#pragma once

constexpr int rider_slot_count = 160;
constexpr int no_slot = 160;
