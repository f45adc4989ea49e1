// Control inputs, set once per tick by the bound controls, the robots and the false-start penalty.
// While a bail runs, throttle, sit/dab, back-up and lean are held at 0 and shifts are ignored.
#pragma once

struct rider_state;

void set_throttle(rider_state* rider, float value);    // 0..1
void set_clutch(rider_state* rider, float value);      // 0..1, 1 = engaged
void set_front_brake(rider_state* rider, float value); // 0..1
void set_rear_brake(rider_state* rider, float value);  // 0..1
void set_steering(rider_state* rider, float value);    // -1..1
void set_sit_dab(rider_state* rider, float value);     // 0..1
void set_back_up(rider_state* rider, float value);     // 0..1
void set_rider_lean(rider_state* rider, float value);  // -1..1, forwards/backwards
// -1, 0 or +1; a gear changes only when the input changes, skipping gears the bike lacks.
void shift_gear(rider_state* rider, int input);
