// The time trial: the own bike alone in slot 0 from two gates before the end of the first lap,
// each lap recorded as "lastlap.zrdemo" in the track's folder, the fastest kept as
// "fastlap.zrdemo" and ridden against as a ghost in slot 1.
#pragma once

// Starts an attempt: every rider but the own bike goes, which is put at the attempt's start.
void start_time_trial();
// The world step's two halves of the lap logic: the laps of slots 0 and 1 before the step, and
// after it the ghost's lap time and, when the own bike completed a lap, the next attempt.
void note_time_trial_laps();
void finish_time_trial_step();
