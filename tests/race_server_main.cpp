// The tests' race server as a program, for black-box runs of the game: it serves one track on a
// free loopback port, prints "port N" and runs until it is killed or its time (if given) is up.
// It prints "states from slot N" when a client first sends its rider's state: the client races.
// SIGUSR1 stops it after a last chat line to each client, "Server stopping", which a client logs
// as it hears it. It reads the game-data folder (ZR_HOME) alone, never a per-user folder.
//   tarnel_test_server [--track FOLDER] [--password TEXT] [--seconds S] [--hostile SEED]
#include "platform/clock.h"
#include "platform/log.h"
#include "resources/data_folders.h"
#include "support/race_server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

volatile sig_atomic_t stop_asked = 0;
void ask_to_stop(int) { stop_asked = 1; }

double seconds_now()
{
    int s, us;
    get_time(&s, &us);
    return double(s) + double(us) * 1e-6;
}

} // namespace

int main(int argc, char** argv)
{
    log_printf(log_configure_prefix); // no log file of its own unless ZEPL_LOGFILE names one
    test_server_options options;
    double seconds = 0; // no limit
    int hostile_seed = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--track") == 0)
            options.track = argv[i + 1];
        else if (strcmp(argv[i], "--password") == 0)
            options.password = argv[i + 1];
        else if (strcmp(argv[i], "--seconds") == 0)
            seconds = atof(argv[i + 1]);
        else if (strcmp(argv[i], "--hostile") == 0)
            hostile_seed = atoi(argv[i + 1]);
    }
    // Without a home there is no per-user folder: the server serves the game data it is given
    // (ZR_HOME), never a player's edited copy of the track run from the same shell.
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");
    if (!init_data_folders() || !track_hash_of(options.track.c_str(), options.track_hash)) {
        fprintf(stderr, "Can't load track %s\n", options.track.c_str());
        return 1;
    }
    test_race_server server(options);
    if (server.port <= 0) {
        fprintf(stderr, "Can't open a socket\n");
        return 1;
    }
    seed_short_random(&server.hostile_random, uint32_t(hostile_seed));
    signal(SIGUSR1, ask_to_stop);
    printf("port %d\n", server.port);
    fflush(stdout);
    std::set<uint32_t> reported;
    double start = seconds_now();
    for (double now = start; seconds <= 0 || now - start < seconds; now = seconds_now()) {
        server.server_tick = 100 + uint32_t((now - start) * 128);
        if (stop_asked) {
            // Nothing else is in flight mid-race, so the chat leaves at this step.
            for (served_client& client : server.clients)
                server.send_reliable(client, reliable_chat, "Server stopping");
            server.step(now);
            break;
        }
        server.step(now);
        if (hostile_seed)
            for (const served_client& client : server.clients)
                server.send_hostile(client, 10);
        for (const served_client& client : server.clients)
            if (client.has_state && reported.insert(client.slot).second) {
                printf("states from slot %u\n", client.slot);
                fflush(stdout);
            }
        sleep_for(0, 1000);
    }
    return 0;
}
