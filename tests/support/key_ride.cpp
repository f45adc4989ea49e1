// Riding the tests' race server's race with a key held.
#include "support/key_ride.h"

#include "support/program_run.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>

double ride_holding_key(const std::string& display, const std::vector<std::string>& env,
    const std::string& key, double seconds, int* status)
{
    program_process server;
    int port = start_race_server(&server, {}, 3 * seconds);
    if (port <= 0) {
        *status = -1;
        return -1;
    }
    program_process game = start_program(
        {"--connect", "127.0.0.1:" + std::to_string(port), "--nosound", "--print-orientation"},
        env);
    std::string out;
    // Kept between calls, so each complete line is read once and a half-received one waits for its
    // newline.
    size_t parsed = 0;
    double first_eye[3] = {}, reached = -1;
    auto far_enough = [&](const std::string& s) {
        for (size_t end; (end = s.find('\n', parsed)) != std::string::npos; parsed = end + 1) {
            double eye[3];
            if (sscanf(s.c_str() + parsed, "t=%*f p0=%lf p1=%lf p2=%lf", &eye[0], &eye[1],
                    &eye[2]) != 3)
                continue;
            // The first frame sets the starting point and only then is the key pressed, so the
            // distance holds nothing from before the ride; -1 stays the sign that no frame came.
            if (reached < 0) {
                std::copy(eye, eye + 3, first_eye);
                reached = 0;
                key_action(display, "keydown", key);
            }
            // Horizontal distance only, and the furthest so far, so turning back does not lower
            // it: 24 ft in x and 32 ft in z make 40.
            reached = std::max(reached, std::hypot(eye[0] - first_eye[0], eye[2] - first_eye[2]));
        }
        return reached >= 40;
    };
    read_output_until(&game, &out, far_enough, 2 * seconds);
    key_action(display, "keyup", key);
    *status = interrupt_program(&game, seconds).status;
    // The server goes last, so the game does not lose its connection before it is interrupted.
    kill(server.pid, SIGTERM);
    finish_program(&server, 10);
    return reached;
}
