// The flaggers as the race goes: the start stand's board through the countdown and its walk off
// the track, the lap stand's board by the leader's lap, and the flaggers that wave at the gate a
// fallen rider must pass next. Once per scene, before anything is drawn.
#pragma once

// Online, a remote rider's fall is shown only while its states are this fresh (ticks).
constexpr int flagger_state_age_ticks = 128;

// Nothing changes on a track without timing gates.
void animate_flaggers();
